#pragma once
// LobbyColors: the six lobby colours and the host's book of which ones members hold.
//
// A member asking for a colour change moves from its colour (white counts as "before the first")
// to the next index, then on past every index another member holds; the first free one wins. So a
// member that starts white gets blue, then green, and magenta only after black. The book lives on
// the host for the whole run; members return their colour when their object is destroyed.
//
// With as many members as colours no index is free. The change then keeps the member's own
// colour, and a member still white shares the next colour instead, so a change always ends.

#include <array>
#include <vector>

#include "engine/core/Math.h"

class LobbyColors {
public:
    static constexpr int kCount = 6;
    static constexpr std::array<eng::Color, kCount> Colors{
        eng::Color{1, 0, 1, 1},                                  // magenta
        eng::Color{0, 0, 1, 1},                                  // blue
        eng::Color{0, 1, 0, 1},                                  // green
        eng::Color{1, 235.0f / 255.0f, 4.0f / 255.0f, 1},        // yellow
        eng::Color{1, 0, 0, 1},                                  // red
        eng::Color{0, 0, 0, 1},                                  // black
    };

    // Index in Colors, or -1 for any other colour (white).
    static int IndexOf(eng::Color color);

    // The colour a member holding `current` gets when it asks for the next one; the book is
    // updated (its old entry replaced, or a new one added).
    eng::Color ChangeColor(eng::Color current);
    // A member holding `color` leaves: its first entry is freed.
    void Release(eng::Color color);

    const std::vector<int>& InUse() const { return _colorInUse; }
    void Clear() { _colorInUse.clear(); }

private:
    std::vector<int> _colorInUse;
};
