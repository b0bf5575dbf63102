/* How the programs show a counter value. */
#ifndef TALLYROD_SHOWNVALUE_H
#define TALLYROD_SHOWNVALUE_H

#include <cstddef>
#include <string>

/*
 * A counter text as the programs show it.  The server takes only so much in
 * one property or label, so a value of more than kShownDigits digits shows
 * its leading digits and its length: "123...(1000002 digits)".
 */
constexpr std::size_t kShownDigits = 60000;
std::string ShownValue(const char *value);

#endif
