#pragma once
// The lobby's own words: the information panel's messages and buttons, the countdown line, the
// ready button's labels and the connection status with its light.

#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace LobbyTexts {

inline constexpr std::string_view kConnecting = "Connecting...";
inline constexpr std::string_view kCancel = "Cancel";
inline constexpr std::string_view kClose = "Close";
inline constexpr std::string_view kKicked = "Kicked by Server";
inline constexpr std::string_view kHostLost = "Lost the connection to the host";
inline constexpr std::string_view kReconnecting = "Reconnecting...";
inline constexpr std::string_view kHostNotice = "You host: the race starts when everyone is ready";
inline constexpr std::string_view kStart = "START";
inline constexpr std::string_view kWaiting = "...";
inline constexpr std::string_view kReady = "READY";

inline constexpr std::string_view kStatusOffline = "Offline";
inline constexpr std::string_view kStatusHost = "Host";
inline constexpr std::string_view kStatusClient = "Client";
inline constexpr std::string_view kStatusLocalhost = "Localhost";
inline constexpr std::string_view kNoHost = "None";
inline constexpr std::string_view kSearching = "Searching...";

// The layer's time-out error code.
inline constexpr int kTimeoutError = 6;

// "Client error : timeout" for the time-out code, else "Client error : " and the code.
std::string ClientErrorText(int errorCode);
// "Waiting for 1 more player", "Waiting for 2 more players".
std::string WaitingForText(int missing);
// "Match Starting in " and the number.
std::string CountdownText(int seconds);
// The status light: green for "Host" and "Client", red for "Offline", yellow for the rest.
eng::Color StatusLightColor(std::string_view status);

}  // namespace LobbyTexts
