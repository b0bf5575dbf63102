/*
 * Test support: the leak check of the programs started while it lives sees
 * whole stacks (through libraries without frame pointers) and the suite's
 * suppressions, so that it reports the programs' own leaks and none of
 * the X libraries' (tests/lsan.supp).
 */
#ifndef TALLYROD_EDITRES_LEAK_CHECK_H
#define TALLYROD_EDITRES_LEAK_CHECK_H

#include <cstdlib>
#include <string>

#include "Binaries.h"

class LeakCheck {
public:
    LeakCheck() : whole_("fast_unwind_on_malloc=0")
    {
        const char *options = getenv("LSAN_OPTIONS");
        had_ = options != nullptr;
        saved_ = had_ ? options : "";
        setenv("LSAN_OPTIONS", (saved_ + ":suppressions=" TALLYROD_LSAN_SUPPRESSIONS).c_str(), 1);
    }
    ~LeakCheck()
    {
        if (had_)
            setenv("LSAN_OPTIONS", saved_.c_str(), 1);
        else
            unsetenv("LSAN_OPTIONS");
    }
    LeakCheck(const LeakCheck &) = delete;
    LeakCheck &operator=(const LeakCheck &) = delete;

private:
    AsanOptions whole_;
    std::string saved_;
    bool had_;
};

#endif
