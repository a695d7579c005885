#include "state/ConfigKeys.h"

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace ConfigKeys {

bool IsWebAddress(std::string_view text) { return eng::Platform::IsWebAddress(text); }

std::vector<IntKey> IntKeys() {
    return {kAdLoadDelayMs, kAdClipSec, kAdNoFill, kPort, kBroadcastPort, kBroadcastKey,
            kBroadcastVersion, kBroadcastSubVersion, kBroadcastIntervalMs, kMaxPlayers};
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
