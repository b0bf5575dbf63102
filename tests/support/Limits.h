/*
 * Test support: the limits of the widget's resources as the manual pages
 * state them, for each width of size_t.  A test expects the row of the
 * machine it runs on, so that the same suite holds on 32-bit and 64-bit
 * systems and a limit that moved on either would be seen.
 */
#ifndef TALLYROD_TEST_LIMITS_H
#define TALLYROD_TEST_LIMITS_H

#include <cstddef>
#include <cstdint>

namespace limits {

struct Documented {
    int maxBars;
    const char *barsTooLarge; /* the warning for more rails */
    int maxSpaces;
    const char *spacesTooLarge;
};

inline constexpr Documented kSizeT64 = {2147483644, "Number of Bars too large for the counter, use 1..2147483644",
                                 1073741813, "Number of Spaces too large for the layout, use 1..1073741813"};
inline constexpr Documented kSizeT32 = {1073741823, "Number of Bars too large for the counter, use 1..1073741823",
                                 1073741813, "Number of Spaces too large for the layout, use 1..1073741813"};

static_assert(SIZE_MAX == UINT64_MAX || SIZE_MAX == UINT32_MAX, "the manual states limits for 32 and 64 bits");
inline constexpr const Documented &kHere = SIZE_MAX == UINT64_MAX ? kSizeT64 : kSizeT32;

} // namespace limits

#endif
