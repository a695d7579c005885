/*
 * Reads numbers from the global preference store and turns an out-of-range one into a usable
 * value, without writing it back. Both readers report such a value through SayOnce. They share one
 * set of logged keys, so a key is reported once until ResetLogged empties it.
 */
#include "state/PreferenceKeys.h"

#include <cmath>
#include <set>

#include "engine/core/Log.h"
#include "engine/resources/PreferenceStore.h"

namespace PreferenceKeys {
namespace {

std::set<std::string, std::less<>>& Logged() {
    static std::set<std::string, std::less<>> keys;
    return keys;
}

// Readers run every frame: one line per key and run.
void SayOnce(std::string_view key, const std::string& text) {
    if (Logged().count(key)) return;
    Logged().emplace(key);
    eng::Log::Error("preferences: " + std::string(key) + " " + text);
}

}  // namespace

int ReadInt(std::string_view key, const IntKey& spec) {
    const eng::PreferenceStore& store = eng::PreferenceStore::Global();
    const int stored = store.GetInt(key, 0);
    // Comes before the range check so that no log line is written: under kPartLevel (1 to 20) a
    // stored 0 returns 1 silently, while -3 is logged and then read as 1.
    if (stored == 0 && spec.min > 0) return spec.absent;  // a missing key, or "the first"
    if (stored >= spec.min && stored <= spec.max) return stored;
    // A part level of 25 becomes 20 (Nearest); a lock holding 7 or -1 becomes 1 (Max).
    const int read = spec.outside == IntKey::Outside::Absent ? spec.absent
                     : spec.outside == IntKey::Outside::Max  ? spec.max
                     : stored < spec.min                     ? spec.min
                                                             : spec.max;
    SayOnce(key, "must be from " + std::to_string(spec.min) + " to " + std::to_string(spec.max) + " (not " +
                     std::to_string(stored) + "); reading it as " + std::to_string(read));
    return read;
}

bool IsGoodBestTime(float seconds) { return std::isfinite(seconds) && seconds > 0.0f && seconds <= kMaxBestTimeSec; }

float ReadBestTime(std::string_view key) {
    const float stored = eng::PreferenceStore::Global().GetFloat(key, 0.0f);
    // Zero needs its own test because IsGoodBestTime rejects it; without that, every missing time
    // would be logged.
    if (stored == 0.0f || IsGoodBestTime(stored)) return stored;
    char text[48];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(stored));
    SayOnce(key, "must be a time from 0 to " + std::to_string(static_cast<int>(kMaxBestTimeSec)) + " s (not " + text +
                     "); reading it as no best time");
    return 0.0f;
}

void ResetLogged() { Logged().clear(); }

}  // namespace PreferenceKeys
