#pragma once
// Cleaning of a typed player name before it is stored or shown to other players.
//
// The name is read as UTF-8: bytes that are not valid UTF-8 are dropped, control characters
// (C0, DEL, C1) and invisible format characters (bidirectional overrides, zero-width marks) are
// dropped, every run of white space becomes one blank and the ends are trimmed, and the result is
// cut to kMaxNameLength characters. Markup is left as typed: labels show names as plain text.

#include <string>
#include <string_view>

namespace menus {

inline constexpr int kMaxNameLength = 16;

struct CleanedName {
    std::string name;     // empty: refused
    std::string message;  // what the player is told, empty when the name was taken as typed
};

CleanedName CleanPlayerName(std::string_view typed);

}  // namespace menus
