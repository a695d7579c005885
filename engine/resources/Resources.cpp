/*
 * Turns extensionless resource paths into files under one process-wide root, and parses JSON from
 * them. Both lookups go through Root(), which picks a default on first use unless SetRoot has
 * stored a folder. A missing or malformed file ends as an empty optional, and the JSON loader also
 * logs it.
 */
#include "engine/resources/Resources.h"

#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

namespace eng::Resources {
namespace {

std::filesystem::path& RootStorage() {
    static std::filesystem::path root;
    return root;
}

std::filesystem::path DefaultRoot() {
    std::error_code ec;
    const std::filesystem::path program = Platform::ProgramFolder();
    if (!program.empty() && std::filesystem::is_directory(program / "Resources", ec)) return program / "Resources";
    // Relative, so it is looked up from the working directory.
    return "Resources";
}

}  // namespace

void SetRoot(std::filesystem::path root) { RootStorage() = std::move(root); }

const std::filesystem::path& Root() {
    // An empty path means no root is set, so SetRoot with an empty path brings the default back.
    if (RootStorage().empty()) RootStorage() = DefaultRoot();
    return RootStorage();
}

std::optional<std::filesystem::path> Resolve(std::string_view resourcePath,
                                             std::initializer_list<std::string_view> extensions) {
    if (resourcePath.empty()) return std::nullopt;
    std::error_code ec;
    for (std::string_view extension : extensions) {
        // The extension is appended, not swapped in, so a dot in the name survives: "Map_1.5" with
        // ".json" gives "Map_1.5.json".
        std::filesystem::path candidate = Root() / std::filesystem::path(std::string(resourcePath) + std::string(extension));
        // With ec, a file system error counts as no match instead of throwing.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<nlohmann::json> LoadJson(std::string_view resourcePath) {
    const auto file = Resolve(resourcePath, {".json"});
    if (!file) {
        Log::Error(std::string(resourcePath) + ".json: not found in " + Root().string());
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        Log::Error(file->string() + ": cannot read");
        return std::nullopt;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    try {
        return nlohmann::json::parse(bytes.str(), nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/true);
    } catch (const nlohmann::json::exception& e) {
        Log::Error(file->string() + ": " + e.what());
        return std::nullopt;
    }
}

}  // namespace eng::Resources
