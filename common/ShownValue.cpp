/* How the programs show a counter value. */
#include "ShownValue.h"

#include <cstring>

std::string ShownValue(const char *value)
{
    /* Only what is shown is copied: a value may be millions of digits long. */
    const std::size_t length = strlen(value);
    if (length <= kShownDigits)
        return value;
    const std::string suffix = "...(" + std::to_string(length) + " digits)";
    std::string shown;
    shown.reserve(kShownDigits + suffix.size());
    shown.append(value, kShownDigits);
    shown += suffix;
    return shown;
}
