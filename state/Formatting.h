#pragma once
// Numbers as the game shows them.

#include <string>

// Digits grouped by three with "," ("###,###"): 1234567 -> "1,234,567", -1500 -> "-1,500", and
// zero as "0" (the bare pattern would show nothing). Coin balances and reward amounts.
std::string FormatThousands(long long value);

// A race time in seconds as whole seconds, ":", and the fraction of a second times 60, truncated,
// each at least two digits: 75.5 -> "75:30", 3.25 -> "03:15". Negative times show as "00:00".
// The HUD clock, the rank panel, the result screen and the best-time line all use it.
std::string FormatRaceTime(float seconds);
