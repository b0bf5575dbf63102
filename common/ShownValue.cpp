/* How the programs show a counter value. */
#include "ShownValue.h"

std::string ShownValue(const char *value)
{
    std::string shown(value);
    if (shown.size() > kShownDigits) {
        const std::size_t length = shown.size();
        shown.resize(kShownDigits);
        shown += "...(" + std::to_string(length) + " digits)";
    }
    return shown;
}
