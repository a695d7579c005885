/*
 * Loads the configuration and logs each problem found when it is checked against the two key
 * lists, whose text keys may carry one of the predicates here.
 */
#include "state/ConfigKeys.h"

#include <charconv>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace ConfigKeys {

bool IsWebAddress(std::string_view text) { return eng::Platform::IsWebAddress(text); }

bool IsDottedIPv4(std::string_view text) {
    int parts = 0;
    while (true) {
        const auto dot = text.find('.');
        const std::string_view part = text.substr(0, dot);
        int value = 0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
        // The end test rejects "12a", where from_chars succeeds after reading only 12.
        if (part.empty() || part.size() > 3 || error != std::errc{} || end != part.data() + part.size() || value > 255)
            return false;
        ++parts;
        if (dot == std::string_view::npos) break;
        // After a trailing dot, as in "1.2.3.", this leaves empty text, so the next pass fails on
        // an empty part.
        text.remove_prefix(dot + 1);
    }
    return parts == 4;
}

bool IsBroadcastTarget(std::string_view text) { return text.empty() || IsDottedIPv4(text); }

// A new IntKey constant must also be added here, or LoadAndCheck won't pass it to Check.
std::vector<IntKey> IntKeys() {
    return {kAdLoadDelayMs, kAdClipSec, kAdNoFill, kPort, kBroadcastPort, kBroadcastKey,
            kBroadcastVersion, kBroadcastSubVersion, kBroadcastIntervalMs, kMaxPlayers, kRejoinGraceSec};
}

std::vector<TextKey> TextKeys() {
    return {kBannerId, kInterstitialId, kRewardedId, kStoreLink,       kSocialLink,
            kWebsiteLink, kPrivacyLink, kDeveloperCode, kBroadcastAddress};
}

void LoadAndCheck() {
    if (!eng::Config::Load()) return;
    for (const std::string& problem : eng::Config::Check(IntKeys(), TextKeys())) eng::Log::Error(problem);
}

}  // namespace ConfigKeys
