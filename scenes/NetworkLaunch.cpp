/*
 * Turns command-line flags and config values into network settings, and the run's flags into a
 * hosted or joined session. ConfigureNetwork has to come first, because StartCommandLineNetwork
 * hands network->settings.port to the lobby. That function loads the menu scene and then finds the
 * lobby manager in it by tag; CommandLineJoinFailed looks up the same object later to see how the
 * join went. The flag checks stand apart and answer with an error text, or an empty one for a good
 * value.
 */
#include "scenes/NetworkLaunch.h"

#include "menus/PlayerName.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/network/NetworkDiscovery.h"
#include "engine/resources/Config.h"
#include "net/NetRecords.h"
#include "net/LobbyManager.h"
#include "scenes/LaunchOptions.h"
#include "scenes/LobbyScreens.h"
#include "scenes/RaceSession.h"
#include "state/Catalogue.h"
#include "state/ConfigKeys.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

namespace {

// from_chars stops at the first character that does not fit, so the end pointer has to reach the
// end of the text: "80a" gives nothing rather than 80. Blanks or a plus in front and values beyond
// int give nothing too. A minus is accepted, which leaves negative numbers to the callers' ranges.
std::optional<int> WholeNumber(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

// The upper bound is also the largest value that survives the uint16_t cast in ConfigureNetwork;
// 65536 would turn into 0 there.
std::string CheckPortFlag(std::string_view value) {
    const auto port = WholeNumber(value);
    return port && *port >= 1 && *port <= 65535 ? "" : "'" + std::string(value) + "' is not a port (1..65535)";
}

std::string CheckDiscoveryAddressFlag(std::string_view value) {
    return ConfigKeys::IsDottedIPv4(value) ? "" : "'" + std::string(value) + "' is not an IPv4 address such as 127.255.255.255";
}

// The test takes its bounds from kRejoinGraceSec while the message spells them out, so a new range
// has to be entered in both.
std::string CheckRejoinGraceFlag(std::string_view value) {
    const auto sec = WholeNumber(value);
    return sec && *sec >= ConfigKeys::kRejoinGraceSec.min && *sec <= ConfigKeys::kRejoinGraceSec.max
               ? ""
               : "'" + std::string(value) + "' is not a number of seconds (0..600)";
}

std::string CheckNameFlag(std::string_view value) {
    // Characters, not bytes: 17 "é" are 17 characters.
    std::size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted. "é" is C3 A9: C3 masks
    // to C0 and counts, A9 masks to 80 and does not.
    for (const char c : value) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters == 0 || characters > 32) return "a name has 1 to 32 characters";
    // StartCommandLineNetwork uses the cleaned name, so a name of which nothing is left after
    // cleaning is refused here although its length passed.
    if (menus::CleanPlayerName(value).name.empty()) return "a name needs a letter or a digit, not only blanks or control characters";
    return "";
}

void ConfigureNetwork(eng::NetworkSystem& network) {
    NetRecords::RegisterClasses();
    VehicleController::RegisterNetworkCalls();
    scenes::RegisterLobby();

    using eng::Config::Get;
    int port = Get(ConfigKeys::kPort);
    // A flag that is no whole number leaves the configured port in place.
    if (auto flag = LaunchOptions::Get("port")) port = WholeNumber(*flag).value_or(port);
    network.settings.port = static_cast<std::uint16_t>(port);
    network.settings.maxConnections = Get(ConfigKeys::kMaxPlayers);
    int grace = Get(ConfigKeys::kRejoinGraceSec);
    if (auto flag = LaunchOptions::Get("rejoin-grace")) grace = WholeNumber(*flag).value_or(grace);
    network.settings.rejoinGraceSec = grace;

    eng::DiscoverySettings discovery;
    discovery.broadcastPort = static_cast<std::uint16_t>(Get(ConfigKeys::kBroadcastPort));
    discovery.broadcastKey = static_cast<std::uint32_t>(Get(ConfigKeys::kBroadcastKey));
    discovery.broadcastVersion = static_cast<std::uint16_t>(Get(ConfigKeys::kBroadcastVersion));
    discovery.broadcastSubVersion = static_cast<std::uint16_t>(Get(ConfigKeys::kBroadcastSubVersion));
    discovery.broadcastIntervalMs = Get(ConfigKeys::kBroadcastIntervalMs);
    discovery.broadcastAddress = LaunchOptions::Get("discovery-address").value_or(Get(ConfigKeys::kBroadcastAddress));
    eng::NetworkDiscovery::SetDefaults(discovery);
}

std::string StartCommandLineNetwork(bool endWhenAlone, bool quitWhenHostGone) {
    // The profile name for this run, also for a player who goes on to the lobby by the menus.
    // Cleaned as a typed name is, and never stored.
    if (auto name = LaunchOptions::Get("name")) GameController::PlayerNameForThisRun(menus::CleanPlayerName(*name).name);
    // Of --join the value matters, the address to connect to; of --host only its presence. With
    // neither the result is empty, the same as for a session that started, and only the name above
    // has been applied.
    const auto join = LaunchOptions::Get("join");
    const bool host = LaunchOptions::Has("host");
    if (!host && !join) return {};
    if (host && join) return "--host and --join cannot go together";
    eng::NetworkSystem* network = eng::NetworkSystem::Current();
    if (!network) return "no network";

    // The run's choices, written as the menus would: this device's vehicle and, on the host, the
    // race it will offer.
    if (auto vehicle = LaunchOptions::Vehicle()) {
        GameController::SetVehicleID(*vehicle);
        GameController::VehicleID(*vehicle);
        GameController::SetVehicleName(std::string(Catalogue::VehicleName(*vehicle)));
        GameController::VehicleName(std::string(Catalogue::VehicleName(*vehicle)));
    }
    // Stays empty in a joining run, so the block that sets the race choices below is skipped
    // there.
    const std::optional<RaceLaunch> race = host ? CommandLineRace() : std::nullopt;

    // The multiplayer menu holds the lobby.
    GameController::IsMultiplayer(true);
    // The multiplayer mode is set before the load because the lobby is built into the scene only
    // for a multiplayer menu.
    eng::Engine& engine = eng::Engine::Current();
    if (!engine.LoadSceneNow(GameController::MAIN_SCENE)) return "the menu scene is missing";
    // The menu's first frame sets its own choices (the automatic level among them); the host's
    // come after it, through the online setup as the host's controls would.
    engine.RunFrame(eng::Time::kFrameDeltaTime);
    if (race) {
        GameController::SetMapIdx(race->race);
        GameController::MapDistance(race->distance);
        GameController::TotalEnemies(race->enemies);
        GameController::EnemyLevel(race->level);
    }
    // Works only once the scene above is loaded, since the lobby manager is part of it.
    eng::GameObject* object = eng::FindWithTag("LobbyManager");
    LobbyManager* lobby = object ? object->GetComponent<LobbyManager>() : nullptr;
    if (!lobby) return "the menu scene has no lobby";
    // The settings already include --port, so the flag counts for hosting and joining alike.
    lobby->networkPort = network->settings.port;
    // With --exit-after-race the run does not end for being alone, whatever the caller asked for.
    lobby->endWhenAlone = endWhenAlone && !LaunchOptions::Has("exit-after-race");
    lobby->quitWhenHostGone = quitWhenHostGone;
    lobby->isAutoReady = LaunchOptions::Has("ready");
    // No range is tested at this point; CheckPlayersFlag holds this one to 1..4 and
    // CheckMaxPlayersFlag the next to 1..16.
    if (auto players = LaunchOptions::Get("players")) lobby->minPlayers = std::atoi(players->c_str());
    if (auto most = LaunchOptions::Get("max-players")) lobby->maxPlayers = std::atoi(most->c_str());
    const std::string name = GameController::GetPlayerName();

    eng::TransportResult started;
    if (host) {
        started = lobby->StartHosting();
        if (started) eng::Log::Info("network: hosting on port " + std::to_string(lobby->networkPort) + " as " + name);
    } else {
        lobby->networkAddress = *join;
        started = lobby->StartJoining();
        if (started) eng::Log::Info("network: joining " + *join + ":" + std::to_string(lobby->networkPort) + " as " + name);
    }
    // Success on a joining run means that the attempt has begun. A connection that fails
    // afterwards shows in clientErrors, which CommandLineJoinFailed reads.
    return started ? "" : started.message;
}

// Can be asked at any time: without an engine, or in a scene that has no lobby manager, the answer
// is false, meaning no failure is known.
bool CommandLineJoinFailed() {
    if (!LaunchOptions::Has("join") || !eng::Engine::Exists()) return false;
    eng::GameObject* object = eng::FindWithTag("LobbyManager");
    const LobbyManager* lobby = object ? object->GetComponent<LobbyManager>() : nullptr;
    return lobby && lobby->clientErrors > 0;
}

std::string CheckMaxPlayersFlag(std::string_view value) {
    const auto players = WholeNumber(value);
    return players && *players >= 1 && *players <= 16 ? "" : "'" + std::string(value) + "' is not a number of players (1..16)";
}

std::string CheckPlayersFlag(std::string_view value) {
    const auto players = WholeNumber(value);
    return players && *players >= 1 && *players <= 4 ? "" : "'" + std::string(value) + "' is not a number of players (1..4)";
}
