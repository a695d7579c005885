#include "net/LobbyColors.h"

#include <algorithm>

int LobbyColors::IndexOf(eng::Color color) {
    for (int i = 0; i < kCount; ++i)
        if (Colors[static_cast<std::size_t>(i)] == color) return i;
    return -1;
}

eng::Color LobbyColors::ChangeColor(eng::Color current) {
    const int own = IndexOf(current);
    const auto oldEntry = std::find(_colorInUse.begin(), _colorInUse.end(), own);
    const bool hasEntry = own >= 0 && oldEntry != _colorInUse.end();

    const int first = (std::max(own, 0) + 1) % kCount;
    int idx = -1;
    // Stepping on past every held index ends at the first free one in cyclic order; trying each
    // index once bounds it when every colour is held.
    for (int step = 0; step < kCount && idx < 0; ++step) {
        const int candidate = (first + step) % kCount;
        if (std::find(_colorInUse.begin(), _colorInUse.end(), candidate) == _colorInUse.end()) idx = candidate;
    }
    if (idx < 0) idx = hasEntry ? own : first;

    if (hasEntry)
        *oldEntry = idx;
    else
        _colorInUse.push_back(idx);
    return Colors[static_cast<std::size_t>(idx)];
}

void LobbyColors::Release(eng::Color color) {
    const int idx = IndexOf(color);
    if (idx < 0) return;
    if (auto it = std::find(_colorInUse.begin(), _colorInUse.end(), idx); it != _colorInUse.end())
        _colorInUse.erase(it);
}
