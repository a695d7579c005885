/*
 * Turns a resource path without extension into a file below one root folder shared by the whole
 * process and, for JSON, into a parsed value. LoadJson finds its file through Resolve, which asks
 * Root for the folder on every try, so SetRoot affects the lookups that come after it.
 */
#include "engine/resources/Resources.h"

#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/resources/JsonRead.h"

namespace eng::Resources {
namespace {

// An empty path here means that no root is chosen yet.
std::filesystem::path& RootStorage() {
    static std::filesystem::path root;
    return root;
}

std::filesystem::path DefaultRoot() {
    std::error_code ec;
    const std::filesystem::path program = Platform::ProgramFolder();
    if (!program.empty() && std::filesystem::is_directory(program / "Resources", ec)) return program / "Resources";
    return "Resources";
}

}  // namespace

void SetRoot(std::filesystem::path root) { RootStorage() = std::move(root); }

const std::filesystem::path& Root() {
    // The default is worked out at the first use and then kept; SetRoot with an empty path makes
    // the next call work it out again.
    if (RootStorage().empty()) RootStorage() = DefaultRoot();
    return RootStorage();
}

std::optional<std::filesystem::path> Resolve(std::string_view resourcePath,
                                             std::initializer_list<std::string_view> extensions) {
    if (resourcePath.empty()) return std::nullopt;
    std::error_code ec;
    for (std::string_view extension : extensions) {
        // The extension is added to the text, so a dot in the name survives: "Map_1.5" becomes
        // "Map_1.5.json".
        std::filesystem::path candidate = Root() / std::filesystem::path(std::string(resourcePath) + std::string(extension));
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
    // Regular files only, bounded in size and nesting: content can be replaced by anyone who can
    // write the folder.
    Json::Parsed parsed = Json::ReadFile(*file);
    if (!parsed.why.empty()) {
        Log::Error(parsed.why);
        return std::nullopt;
    }
    // Repeated keys are only logged; the value is still returned.
    for (const std::string& key : parsed.duplicates)
        Log::Error(file->string() + ": '" + key + "' is given twice; the last one counts");
    return std::move(parsed.value);
}

}  // namespace eng::Resources
