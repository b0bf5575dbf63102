/*
 * Lists the programs to test, and handles the sanitizer options they inherit and the reports they
 * print. An AsanOptions must exist before a Program is constructed, because that constructor
 * copies the environment.
 */
#include "Binaries.h"

#include <cstdlib>

std::vector<Binary> Binaries()
{
    std::vector<Binary> all = {{"tallyrod", TALLYROD_BINARY, false}};
#ifdef TALLYRODM_BINARY
    all.push_back({"tallyrodm", TALLYRODM_BINARY, true});
#endif
    return all;
}

std::string BinaryName(const testing::TestParamInfo<Binary> &info) { return info.param.name; }

AsanOptions::AsanOptions(const std::string &added)
{
    const char *options = getenv("ASAN_OPTIONS");
    had_ = options != nullptr;
    saved_ = had_ ? options : "";
    // Appended after the inherited options, so that an added one overrides an earlier setting of
    // the same name.
    setenv("ASAN_OPTIONS", (saved_ + ":" + added).c_str(), 1);
}

AsanOptions::~AsanOptions()
{
    // A variable that was unset is removed again, not left empty.
    if (had_)
        setenv("ASAN_OPTIONS", saved_.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
}

bool HasSanitizerReport(const std::string &err)
{
    /* (A sanitizer's warning that it refused an allocation is no report.) */
    for (const char *mark : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:"})
        if (err.find(mark) != std::string::npos)
            return true;
    return false;
}
