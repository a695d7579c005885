/*
 * Answers setting lookups from one process-wide State: a parsed JSON object and a map of
 * overrides. The lookups and Check go through GetState, which parses the file on first use; Load
 * parses at once, and Reload drops the object so that the next lookup parses again. A lookup tries
 * the overrides first, then follows the dotted path through the object, and turns whatever it
 * can't use into the caller's fallback. Check runs the same ReadInt and ReadText as the typed Get,
 * so its messages match what Get does with the file. Nothing here locks the state.
 */
#include "engine/resources/Config.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/resources/JsonRead.h"
#include "engine/resources/Resources.h"

namespace eng::Config {
namespace {

// loaded means that a read was tried, not that it worked: after a failed one, file is an empty
// object and every lookup in it misses.
struct State {
    bool loaded = false;
    nlohmann::json file = nlohmann::json::object();
    // The transparent comparison lets find take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> overrides;
};

// Built on first call. Set, Reload and ClearOverrides come straight here, so none of them causes
// the file to be read.
State& Storage() {
    static State state;
    return state;
}

constexpr const char* kFileName = "config.json";
// A settings file is a few hundred bytes two levels deep.
constexpr std::size_t kMaxBytes = std::size_t{256} << 10;

// Reads the file once; false when it is missing or not an object (logged here, once).
bool ReadFile(State& state) {
    // Set before anything can fail: a missing file is then logged once and not again at each
    // lookup.
    state.loaded = true;
    // Emptied first, so a refusal further down leaves no settings of an earlier read behind.
    state.file = nlohmann::json::object();
    auto refuse = [](const std::string& why) {
        Log::Error(std::string(kFileName) + ": " + why + "; using the built-in settings");
        return false;
    };
    const auto file = Resources::Resolve("config", {".json"});
    if (!file) return refuse("not found in " + Resources::Root().string());
    std::string bytes, why;
    if (!Platform::ReadInputFile(*file, bytes, &why, kMaxBytes)) return refuse(why);
    Json::Parsed parsed = Json::Parse(bytes, {kMaxBytes, 8});
    if (!parsed.why.empty()) return refuse(parsed.why);
    if (!parsed.value.is_object()) return refuse("not an object of settings");
    for (const std::string& key : parsed.duplicates)
        Log::Error(std::string(kFileName) + ": '" + key + "' is given twice; the last one counts");
    // Moved in only after every check has passed; the state never holds a value that is not an
    // object.
    state.file = std::move(parsed.value);
    return true;
}

State& GetState() {
    State& state = Storage();
    if (!state.loaded) ReadFile(state);
    return state;
}

// For "ads.bannerId" this looks for a member with that whole name, then for "ads" and in it
// "bannerId". The result points into root, so it must not be kept across a Reload or Load. An
// empty key can end at root itself, which the readers refuse as an object.
const nlohmann::json* Find(const nlohmann::json& root, std::string_view key) {
    if (auto flat = root.find(std::string(key)); flat != root.end()) return &*flat;
    const nlohmann::json* node = &root;
    while (!key.empty()) {
        const std::size_t dot = key.find('.');
        const std::string part(key.substr(0, dot));
        // A path that runs through a number, text or list counts as absent, not as a value of the
        // wrong kind.
        if (!node->is_object()) return nullptr;
        auto it = node->find(part);
        if (it == node->end()) return nullptr;
        node = &*it;
        // After the last part the key becomes empty, which ends the loop.
        key = dot == std::string_view::npos ? std::string_view{} : key.substr(dot + 1);
    }
    return node;
}

// The whole text must be the number: "12px" stops early, "" and " 7" have no digits at the start,
// and "99999999999" overflows; each gives nullopt.
std::optional<int> ParseInt(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string GetString(std::string_view key, std::string_view fallback) {
    State& state = GetState();
    if (auto it = state.overrides.find(key); it != state.overrides.end()) return it->second;
    const nlohmann::json* value = Find(state.file, key);
    if (!value) return std::string(fallback);
    if (value->is_string()) return value->get<std::string>();
    // dump writes 7777 as "7777" and true as "true". Null, lists and objects go on to the
    // fallback.
    if (value->is_number() || value->is_boolean()) return value->dump();
    return std::string(fallback);
}

int GetInt(std::string_view key, int fallback) {
    State& state = GetState();
    // An override that isn't a number gives the fallback; the file's value is not consulted.
    if (auto it = state.overrides.find(key); it != state.overrides.end()) return ParseInt(it->second).value_or(fallback);
    const nlohmann::json* value = Find(state.file, key);
    if (!value) return fallback;
    // Must come before the signed case, since is_number_integer is true for unsigned numbers too,
    // and one above the range of long long would turn negative there.
    if (value->is_number_unsigned()) {
        const auto wide = value->get<unsigned long long>();
        return wide > static_cast<unsigned long long>(std::numeric_limits<int>::max()) ? fallback : static_cast<int>(wide);
    }
    if (value->is_number_integer()) {
        const auto wide = value->get<long long>();
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) return fallback;
        return static_cast<int>(wide);
    }
    // A fraction such as 7.5 matches none of the cases and reads as the fallback.
    if (value->is_string()) return ParseInt(value->get<std::string>()).value_or(fallback);
    return fallback;
}

namespace {

// The value under path if it is a good one for key, or why not.
std::optional<int> ReadInt(const nlohmann::json& root, const IntKey& key, std::string* why) {
    // An absent key leaves why untouched; Check relies on that to tell it from a bad value.
    const nlohmann::json* v = Find(root, key.path);
    if (!v) return std::nullopt;
    const auto say = [&](const std::string& what) {
        if (why) *why = what;
        return std::nullopt;
    };
    const std::string range = "a whole number from " + std::to_string(key.min) + " to " + std::to_string(key.max);
    // Read wide: 1e300 or 2^40 must be caught before it narrows to an int.
    if (!v->is_number_integer()) return say("must be " + range + " (not " + Json::Brief(*v) + ")");
    // A JSON 0 or 7777 is an unsigned number: it must meet the minimum too.
    const bool inRange = v->is_number_unsigned()
                             ? v->get<unsigned long long>() <= static_cast<unsigned long long>(key.max) &&
                                   static_cast<long long>(v->get<unsigned long long>()) >= key.min
                             : v->get<long long>() >= key.min && v->get<long long>() <= key.max;
    // With a range of 1 to 65535, 0 passes the upper test but fails the lower one, and 70000 fails
    // the upper.
    if (!inRange) return say("must be " + range + " (not " + Json::Brief(*v) + ")");
    return static_cast<int>(v->get<long long>());
}

// Stricter than GetString: a number is not converted to text here but refused.
std::optional<std::string> ReadText(const nlohmann::json& root, const TextKey& key, std::string* why) {
    const nlohmann::json* v = Find(root, key.path);
    if (!v) return std::nullopt;
    const std::string expected = key.expected.empty() ? "a text" : std::string(key.expected);
    if (!v->is_string() || (key.isValid && !key.isValid(v->get_ref<const std::string&>()))) {
        if (why) *why = "must be " + expected + " (not " + Json::Brief(*v) + ")";
        return std::nullopt;
    }
    return v->get<std::string>();
}

// Collects the dotted paths of every value in the file that is not an object; a list of its own
// instead of recursion, so no file can run it out of stack.
void LeafPaths(const nlohmann::json& root, std::vector<std::string>& out) {
    // Each entry is an object still to visit, with the path that leads to it.
    // {"ads":{"bannerId":"x"},"port":1} gives "ads.bannerId" and "port"; a list is one leaf, and
    // an empty object adds nothing.
    std::vector<std::pair<const nlohmann::json*, std::string>> todo{{&root, ""}};
    while (!todo.empty()) {
        // Taken out before pop_back destroys the entry and before new entries can move the
        // vector's storage.
        auto [node, prefix] = std::move(todo.back());
        todo.pop_back();
        for (auto it = node->begin(); it != node->end(); ++it) {
            std::string path = prefix.empty() ? it.key() : prefix + "." + it.key();
            if (it->is_object())
                todo.emplace_back(&*it, std::move(path));
            else
                out.push_back(std::move(path));
        }
    }
    // The stack visits objects last in, first out; sorting makes the order of the messages
    // independent of that.
    std::sort(out.begin(), out.end());
}

}  // namespace

int Get(const IntKey& key) {
    State& state = GetState();
    // An override outside the range reads as the built-in default, even when the file holds a good
    // value.
    if (auto it = state.overrides.find(key.path); it != state.overrides.end()) {
        const std::optional<int> v = ParseInt(it->second);
        return v && *v >= key.min && *v <= key.max ? *v : key.fallback;
    }
    return ReadInt(state.file, key, nullptr).value_or(key.fallback);
}

std::string Get(const TextKey& key) {
    State& state = GetState();
    // An override is returned as given; isValid is applied only to the file's value.
    if (auto it = state.overrides.find(key.path); it != state.overrides.end()) return it->second;
    return ReadText(state.file, key, nullptr).value_or(std::string(key.fallback));
}

// Reads even when the file was read before; overrides stay.
bool Load() { return ReadFile(Storage()); }

std::vector<std::string> Check(const std::vector<IntKey>& ints, const std::vector<TextKey>& texts) {
    const State& state = GetState();
    std::vector<std::string> problems;
    std::vector<std::string> known;
    for (const IntKey& key : ints) {
        known.emplace_back(key.path);
        std::string why;
        // An empty why means the key is absent, which is no problem: the default applies.
        if (!ReadInt(state.file, key, &why) && !why.empty())
            problems.push_back(std::string(kFileName) + ": " + std::string(key.path) + " " + why + "; using " +
                               std::to_string(key.fallback));
    }
    for (const TextKey& key : texts) {
        known.emplace_back(key.path);
        std::string why;
        if (!ReadText(state.file, key, &why) && !why.empty())
            problems.push_back(std::string(kFileName) + ": " + std::string(key.path) + " " + why + "; using \"" +
                               std::string(key.fallback) + "\"");
    }
    std::vector<std::string> paths;
    LeafPaths(state.file, paths);
    for (const std::string& path : paths)
        if (std::find(known.begin(), known.end(), path) == known.end())
            problems.push_back(std::string(kFileName) + ": unknown setting '" + path + "' (ignored)");
    return problems;
}

void Set(std::string_view key, std::string_view value) { Storage().overrides[std::string(key)] = std::string(value); }

void Reload() {
    State& state = Storage();
    state.loaded = false;
    state.file = nlohmann::json::object();
}

void ClearOverrides() { Storage().overrides.clear(); }

}  // namespace eng::Config
