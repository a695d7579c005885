#pragma once
// Player names as the lobby takes them: from this device's profile, and from peers.
//
// A name that arrives from another device can hold any bytes. BoundName keeps the part a player
// could have typed: valid UTF-8 only (an invalid byte is dropped), no control characters,
// surrounding blanks trimmed, at most kMaxNameLength characters. It never adds markup or removes
// '<': wherever a name reaches a rich-text label it goes through eng::EscapeRichText, so it shows
// as typed.

#include <functional>
#include <string>
#include <string_view>

namespace PlayerNames {

inline constexpr int kMaxNameLength = 16;  // characters (code points)

std::string BoundName(std::string_view raw);

// The first of name, name1, name2 ... that isTaken refuses; an empty profile name counts as
// "Player". Gives up after as many tries as could ever be taken and returns the last one tried.
std::string UniqueName(std::string_view profileName, const std::function<bool(const std::string&)>& isTaken);

}  // namespace PlayerNames
