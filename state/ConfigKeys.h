#pragma once
// Every setting of Resources/config.json, with its built-in default and what a good value is: the
// one list the game checks the file against at start. Read one with eng::Config::Get(key):
//   const int port = eng::Config::Get(ConfigKeys::kPort);
// A damaged or missing file, or a damaged value, reads as the default shown here. The developer
// code has no built-in value: without a good file the developer panel stays shut.

#include <string>
#include <vector>

#include "engine/resources/Config.h"

namespace ConfigKeys {

using eng::Config::IntKey;
using eng::Config::TextKey;

bool IsWebAddress(std::string_view text);
// Four dotted numbers 0..255, such as 127.255.255.255.
bool IsDottedIPv4(std::string_view text);
// Where discovery broadcasts go: an IPv4 address, or empty for each interface's own subnet.
bool IsBroadcastTarget(std::string_view text);

// Adverts (the demo network's unit ids and behaviour).
inline constexpr TextKey kBannerId{"ads.bannerId", "crestrun-demo-banner"};
inline constexpr TextKey kInterstitialId{"ads.interstitialId", "crestrun-demo-interstitial"};
inline constexpr TextKey kRewardedId{"ads.rewardedId", "crestrun-demo-rewarded"};
inline constexpr IntKey kAdLoadDelayMs{"ads.loadDelayMs", 1500, 0, 60000};
inline constexpr IntKey kAdClipSec{"ads.clipSec", 5, 1, 60};
inline constexpr IntKey kAdNoFill{"ads.noFill", 0, 0, 1};

// Links of the settings panel, and the developer code.
inline constexpr TextKey kStoreLink{"links.store", "https://example.com/crestrun/store", IsWebAddress, "an http or https address"};
inline constexpr TextKey kSocialLink{"links.social", "https://example.com/crestrun/social", IsWebAddress, "an http or https address"};
inline constexpr TextKey kWebsiteLink{"links.website", "https://example.com/crestrun/", IsWebAddress, "an http or https address"};
inline constexpr TextKey kPrivacyLink{"links.privacyPolicy", "https://example.com/crestrun/privacy", IsWebAddress,
                                      "an http or https address"};
inline constexpr TextKey kDeveloperCode{"links.developerCode", ""};

// The local network game.
inline constexpr IntKey kPort{"network.port", 7777, 1, 65535};
inline constexpr TextKey kBroadcastAddress{"network.broadcastAddress", "127.255.255.255", IsBroadcastTarget,
                                           "an IPv4 address, or \"\" for each interface's own subnet"};
inline constexpr IntKey kBroadcastPort{"network.broadcastPort", 47777, 1, 65535};
inline constexpr IntKey kBroadcastKey{"network.broadcastKey", 7777, 0, 2147483647};
inline constexpr IntKey kBroadcastVersion{"network.broadcastVersion", 1, 0, 65535};
inline constexpr IntKey kBroadcastSubVersion{"network.broadcastSubVersion", 1, 0, 65535};
inline constexpr IntKey kBroadcastIntervalMs{"network.broadcastIntervalMs", 1000, 100, 60000};
inline constexpr IntKey kMaxPlayers{"network.maxPlayers", 5, 1, 16};
// Seconds a player whose connection dropped keeps a place in the lobby or the race (0: none).
inline constexpr IntKey kRejoinGraceSec{"network.rejoinGraceSec", 60, 0, 600};

std::vector<IntKey> IntKeys();
std::vector<TextKey> TextKeys();

// Reads config.json and logs, one line each, what is wrong with it: the game's start.
void LoadAndCheck();

}  // namespace ConfigKeys
