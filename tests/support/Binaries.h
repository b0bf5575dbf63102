/* The programs under test, and what runs them with the sanitizers. */
#ifndef TALLYROD_TEST_BINARIES_H
#define TALLYROD_TEST_BINARIES_H

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct Binary {
    std::string name; /* "tallyrod" or "tallyrodm": also the argv[0] given */
    std::string path;
    bool motif;
};
/* Test parameters print as the program's name. */
inline void PrintTo(const Binary &binary, std::ostream *out) { *out << binary.name; }
/* tallyrod, and tallyrodm when it is built. */
std::vector<Binary> Binaries();
/* For test names. */
std::string BinaryName(const testing::TestParamInfo<Binary> &info);

/* Adds options to ASAN_OPTIONS for the programs started during its life. */
class AsanOptions {
public:
    explicit AsanOptions(const std::string &added);
    ~AsanOptions();
    AsanOptions(const AsanOptions &) = delete;
    AsanOptions &operator=(const AsanOptions &) = delete;

private:
    std::string saved_;
    bool had_;
};

/* Whether a program's standard error holds a report of a sanitizer (its leak check at exit among them). */
bool HasSanitizerReport(const std::string &err);

#endif
