/*
 * Cleans up, checks and picks the address texts the lobby works with.
 */
#include "net/HostAddress.h"

namespace HostAddress {

std::string StripMappedPrefix(std::string_view address) {
    static constexpr std::string_view kPrefix = "::ffff:";
    std::string out(address);
    // Searches again from the same position, since the erase moves the following text there.
    for (std::size_t at = out.find(kPrefix); at != std::string::npos; at = out.find(kPrefix, at))
        out.erase(at, kPrefix.size());
    return out;
}

bool IsIPv4(std::string_view address) {
    int parts = 0;
    std::size_t i = 0;
    // Running once more at the end of the text makes a trailing dot fail: "1.2.3." reaches a part
    // with no digits.
    while (i <= address.size()) {
        std::size_t digits = 0;
        int value = 0;
        // Reading stops at four digits, enough to reject the part while keeping value below 10000.
        while (i < address.size() && address[i] >= '0' && address[i] <= '9' && digits < 4) {
            value = value * 10 + (address[i] - '0');
            ++i, ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        ++parts;
        if (i == address.size()) break;
        if (address[i] != '.') return false;
        ++i;
    }
    return parts == 4;
}

std::string PickIPv4(const std::vector<std::string>& addresses) {
    for (auto it = addresses.rbegin(); it != addresses.rend(); ++it)
        if (IsIPv4(*it)) return *it;
    return std::string(kLoopback);
}

bool IsWorthStoring(std::string_view joined) { return !joined.empty() && joined != "localhost" && joined != kLoopback; }

}  // namespace HostAddress
