/*
 * Builds the lobby's message strings and picks the status light's colour from the arguments and
 * the header's constants alone.
 */
#include "net/LobbyTexts.h"

namespace LobbyTexts {

std::string ClientErrorText(int errorCode) {
    return "Client error : " + (errorCode == kTimeoutError ? std::string("timeout") : std::to_string(errorCode));
}

std::string WaitingForText(int missing) {
    // Only 1 is singular; 0 gives "0 more players".
    return "Waiting for " + std::to_string(missing) + " more player" + (missing == 1 ? "" : "s");
}

std::string CountdownText(int seconds) { return "Match Starting in " + std::to_string(seconds); }

eng::Color StatusLightColor(std::string_view status) {
    // Matches are exact: "host" would turn yellow.
    if (status == kStatusHost || status == kStatusClient) return {0, 1, 0, 1};
    if (status == kStatusOffline) return {1, 0, 0, 1};
    return {1, 0.92f, 0.016f, 1};
}

}  // namespace LobbyTexts
