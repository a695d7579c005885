/*
 * Keeps the launch flags as text in one map and answers typed questions about them on demand.
 * Vehicle and CheckVehicle share one parser, so a text that passes the check is one that Vehicle
 * returns.
 */
#include "scenes/LaunchOptions.h"

#include <charconv>
#include <map>

#include "state/Catalogue.h"

namespace LaunchOptions {
namespace {

std::map<std::string, std::string, std::less<>>& Values() {
    // Built on the first call, so it exists whenever a flag is first set or read.
    static std::map<std::string, std::string, std::less<>> values;
    return values;
}

std::optional<int> ParseVehicle(std::string_view text) {
    int v = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be a number in range: "3x" stops before the end, while an empty text and
    // "+3" fail outright.
    if (ec != std::errc{} || end != text.data() + text.size() || v < 0 || v >= Catalogue::kVehicles)
        return std::nullopt;
    return v;
}

}  // namespace

void Set(std::string_view name, std::string value) { Values().insert_or_assign(std::string(name), std::move(value)); }

std::optional<std::string> Get(std::string_view name) {
    const auto it = Values().find(name);
    if (it == Values().end()) return std::nullopt;
    return it->second;
}

bool Has(std::string_view name) { return Values().find(name) != Values().end(); }

void Remove(std::string_view name) {
    if (const auto it = Values().find(name); it != Values().end()) Values().erase(it);
}

void Clear() { Values().clear(); }

std::optional<int> Vehicle() {
    const auto value = Get("vehicle");
    return value ? ParseVehicle(*value) : std::nullopt;
}

bool IsAutodrive() { return Has("autodrive"); }
bool IsHoldGas() { return Has("hold-gas"); }
bool IsReport() { return Has("report"); }

std::string CheckVehicle(std::string_view value) {
    if (ParseVehicle(value)) return {};
    return "'" + std::string(value) + "' is not a vehicle number (0 to " + std::to_string(Catalogue::kVehicles - 1) + ")";
}

}  // namespace LaunchOptions
