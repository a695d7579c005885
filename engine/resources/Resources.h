#pragma once
// Content by resource path: "Sprites/Avatar/3_Head", "Tracks/Map_1", "Sounds/SoundBell". Paths are
// relative to the resource root, use "/" and carry no extension; each loader tries the extensions
// of its kind. A path that names nothing gives nothing, never an error.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace eng::Resources {

// The folder that holds Sprites/, Sounds/, Prefabs/... (by default "Resources" beside the program).
void SetRoot(std::filesystem::path root);
const std::filesystem::path& Root();

// The file of the first extension that exists (extensions with the dot: ".svg"), or nothing.
std::optional<std::filesystem::path> Resolve(std::string_view resourcePath,
                                             std::initializer_list<std::string_view> extensions);

// "<root>/<path>.json" parsed; nothing (and one log line) when missing or malformed.
std::optional<nlohmann::json> LoadJson(std::string_view resourcePath);

}  // namespace eng::Resources
