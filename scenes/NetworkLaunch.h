#pragma once
// The run's network: settings from Resources/config.json ("network": port, broadcastAddress,
// broadcastPort, broadcastKey, broadcastVersion, broadcastSubVersion, broadcastIntervalMs,
// maxPlayers), overridden by --port and --discovery-address, and the session the command line
// asks for (--host, or --join ADDRESS, with --name).

#include <string>
#include <string_view>

#include "engine/network/NetworkSystem.h"

// Registers the networked classes, calls and templates, and applies the settings to network and
// to the discovery defaults. Once at start, before the first scene.
void ConfigureNetwork(eng::NetworkSystem& network);

// Starts hosting or joining when the command line asks: the multiplayer menu with its lobby, the
// run's name (--name) and vehicle (--vehicle), on the host the race it offers (--race, --distance,
// --enemies, --level) and the players it waits for (--players), and --ready to say ready as soon
// as the lobby shows. An error text, or "". endWhenAlone: the run ends once the other side has
// gone (headless runs without --quit-after or --exit-after-race); quitWhenHostGone: a client
// run ends once its host is gone, in any phase (headless runs).
std::string StartCommandLineNetwork(bool endWhenAlone, bool quitWhenHostGone);
// A --join run whose connection failed (the host's name did not resolve, it never answered): the
// game exits with 1.
bool CommandLineJoinFailed();

// Flag checks: an error text, or "".
std::string CheckPortFlag(std::string_view value);
std::string CheckDiscoveryAddressFlag(std::string_view value);
std::string CheckNameFlag(std::string_view value);
std::string CheckRejoinGraceFlag(std::string_view value);
std::string CheckPlayersFlag(std::string_view value);
std::string CheckMaxPlayersFlag(std::string_view value);
