/* Test support: names of parameterised tests. */
#ifndef TALLYROD_TEST_TESTNAMES_H
#define TALLYROD_TEST_TESTNAMES_H

#include <cctype>
#include <string>

/* A test name made of the letters and digits of a description. */
inline std::string AlphanumericName(const char *what)
{
    std::string name;
    for (const char *c = what; *c != '\0'; c++)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            name += *c;
    return name;
}

#endif
