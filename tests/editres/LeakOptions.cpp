/*
 * Test support, for a process that answers editres itself: its leak check
 * (in a sanitizer build) sees whole stacks, through libraries without frame
 * pointers, and takes the suite's suppressions, so that it reports the
 * process's own leaks and none of the X libraries' (tests/lsan.supp).
 * Options in the environment still come after these.
 */
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }

extern "C" const char *__lsan_default_options() { return "suppressions=" TALLYROD_LSAN_SUPPRESSIONS; }
