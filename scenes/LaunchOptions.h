#pragma once
// The command line values the game reads itself (--vehicle, --autodrive, --report, ...). The
// app's flag table hands each one over as it is parsed, before the first scene is built; scenes
// read them while they build. A flag without a value is stored as the empty text.

#include <optional>
#include <string>
#include <string_view>

namespace LaunchOptions {

void Set(std::string_view name, std::string value);
std::optional<std::string> Get(std::string_view name);
bool Has(std::string_view name);
void Remove(std::string_view name);
// Forgets every value (tests).
void Clear();

// --vehicle V: the player's vehicle number, 0..12.
std::optional<int> Vehicle();
// --autodrive: a driving aid presses the player's pedals.
bool IsAutodrive();
// --hold-gas: a driver that only holds the gas (and calls the fuel service), as a new player.
bool IsHoldGas();
// --report: one JSON line about the player's vehicle when the program exits.
bool IsReport();

// The flag value check for --vehicle: an error text, or empty when value names a vehicle.
std::string CheckVehicle(std::string_view value);

}  // namespace LaunchOptions
