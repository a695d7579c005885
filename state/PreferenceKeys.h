#pragma once
// Every number the game keeps in the preference store, with what a good value is: the one list
// the readers check the store against. A damaged or hand-edited save can hold anything; a value
// out of its range reads as the nearest good value (or, for an index into a table, the default)
// and is said once per run in the log. The store keeps what it holds until the key is written.

#include <climits>
#include <string>
#include <string_view>

#include "state/Catalogue.h"

namespace PreferenceKeys {

struct IntKey {
    std::string_view key;  // for a family ("part" + n + "Level"), the family's name for the log
    int absent;            // what a missing key (and a stored 0 where 0 means "the first") reads as
    int min;
    int max;
    // What a value out of range reads as: the nearest good one, absent (an index into a table),
    // or max (a flag whose every nonzero value means "on").
    enum class Outside { Nearest, Absent, Max } outside = Outside::Nearest;
};

inline constexpr IntKey kPlayerCoin{"playerCoin", 0, 0, INT_MAX};
inline constexpr IntKey kPlayerAvatar{"playerAvatar", 1, 1, Catalogue::kTotalAvatar};  // 0 reads as 1
inline constexpr IntKey kPlayerColor{"playerColor", 0, 0, Catalogue::kColors - 1, IntKey::Outside::Absent};
inline constexpr IntKey kMapIdx{"mapIdx", 0, 0, Catalogue::kPlayableMaps - 1, IntKey::Outside::Absent};
inline constexpr IntKey kVehicleID{"vehicleID", 0, 0, Catalogue::kVehicles - 1, IntKey::Outside::Absent};
// "part1Level" to "part4Level"; 0 reads as 1.
inline constexpr int kMaxPartLevel = 20;
inline constexpr IntKey kPartLevel{"partNLevel", 1, 1, kMaxPartLevel};
// "lockedMaps_1".."lockedMaps_15", "lockedVehicles_1".."lockedVehicles_12": 1 unlocked, 0
// locked; any other nonzero value has always meant unlocked, and reads as 1.
inline constexpr IntKey kLock{"lock", 0, 0, 1, IntKey::Outside::Max};
// "bestTime_<track>_<distance>": seconds, finite, above 0 and at most a day; anything else (NaN,
// an infinity, a negative time) reads as 0, "no best time yet", so the next finish replaces it.
inline constexpr float kMaxBestTimeSec = 86400.0f;
// Texts: a host address is at most a DNS name long.
inline constexpr std::size_t kMaxHostAddress = 253;

// key's stored int, range-checked by spec (spec.key names the family for the log when key is a
// member of one).
int ReadInt(std::string_view key, const IntKey& spec);
inline int ReadInt(const IntKey& spec) { return ReadInt(spec.key, spec); }
// A stored best time as the game may use it: finite, in (0, kMaxBestTimeSec], or 0.
float ReadBestTime(std::string_view key);
bool IsGoodBestTime(float seconds);

// Forgets which keys were said in the log (tests).
void ResetLogged();

}  // namespace PreferenceKeys
