#include "state/Formatting.h"

#include <cmath>
#include <cstdio>

std::string FormatThousands(long long value) {
    if (value == 0) return "0";
    // Work on the magnitude as unsigned so the most negative value still has a positive twin.
    unsigned long long magnitude = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                             : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0) out.push_back('-');
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come number a multiple of three: in 1234567
        // that is before i = 1 (6 left) and i = 4 (3 left).
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string FormatRaceTime(float seconds) {
    // Also catches NaN; an infinity has no whole seconds to show.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) seconds = 0.0f;
    const double whole = std::floor(static_cast<double>(seconds));
    const int fraction60 = static_cast<int>((static_cast<double>(seconds) - whole) * 60.0);
    char text[64];
    std::snprintf(text, sizeof text, "%02.0f:%02d", whole, fraction60);
    return text;
}
