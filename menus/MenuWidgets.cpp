/*
 * Adds two ints in a 64-bit type, where the sum cannot overflow, then clamps it: the largest int
 * plus 1 stays the largest int.
 */
#include "menus/MenuWidgets.h"

#include <limits>

namespace menus {

int SaturatingAdd(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

}  // namespace menus
