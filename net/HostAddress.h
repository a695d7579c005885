#pragma once
// Addresses as the lobby handles them: the one a host shows and announces, the one a discovery
// broadcast names, and the one a client keeps for next time.

#include <string>
#include <string_view>
#include <vector>

namespace HostAddress {

inline constexpr std::string_view kLoopback = "127.0.0.1";

// The sender address of a broadcast with every "::ffff:" removed (an IPv4 address in IPv6 form
// becomes the dotted address).
std::string StripMappedPrefix(std::string_view address);
// The last IPv4 address of the device's list, or "127.0.0.1" when it has none.
std::string PickIPv4(const std::vector<std::string>& addresses);
bool IsIPv4(std::string_view address);
// A joined address worth keeping as the stored host: anything but "localhost" and "127.0.0.1".
bool IsWorthStoring(std::string_view joined);

}  // namespace HostAddress
