#pragma once
// Configuration values from Resources/config.json (advert unit ids, web addresses, network
// settings), overridable from the command line with Set.

#include <string>
#include <string_view>

namespace eng::Config {

// Reads config.json from the resource root on first use.
std::string GetString(std::string_view key, std::string_view fallback = {});
int GetInt(std::string_view key, int fallback = 0);
void Set(std::string_view key, std::string_view value);
void Reload();

}  // namespace eng::Config
