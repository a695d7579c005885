#include "engine/resources/Config.h"

#include <charconv>
#include <limits>
#include <map>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/resources/Resources.h"

namespace eng::Config {
namespace {

struct State {
    bool loaded = false;
    nlohmann::json file = nlohmann::json::object();
    std::map<std::string, std::string, std::less<>> overrides;
};

State& Storage() {
    static State state;
    return state;
}

State& GetState() {
    State& state = Storage();
    if (!state.loaded) {
        state.loaded = true;
        auto json = Resources::LoadJson("config");
        state.file = (json && json->is_object()) ? std::move(*json) : nlohmann::json::object();
    }
    return state;
}

const nlohmann::json* Find(const nlohmann::json& root, std::string_view key) {
    if (auto flat = root.find(std::string(key)); flat != root.end()) return &*flat;
    const nlohmann::json* node = &root;
    while (!key.empty()) {
        const std::size_t dot = key.find('.');
        const std::string part(key.substr(0, dot));
        if (!node->is_object()) return nullptr;
        auto it = node->find(part);
        if (it == node->end()) return nullptr;
        node = &*it;
        key = dot == std::string_view::npos ? std::string_view{} : key.substr(dot + 1);
    }
    return node;
}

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
    if (value->is_number() || value->is_boolean()) return value->dump();
    return std::string(fallback);
}

int GetInt(std::string_view key, int fallback) {
    State& state = GetState();
    if (auto it = state.overrides.find(key); it != state.overrides.end()) return ParseInt(it->second).value_or(fallback);
    const nlohmann::json* value = Find(state.file, key);
    if (!value) return fallback;
    if (value->is_number_unsigned()) {
        const auto wide = value->get<unsigned long long>();
        return wide > static_cast<unsigned long long>(std::numeric_limits<int>::max()) ? fallback : static_cast<int>(wide);
    }
    if (value->is_number_integer()) {
        const auto wide = value->get<long long>();
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) return fallback;
        return static_cast<int>(wide);
    }
    if (value->is_string()) return ParseInt(value->get<std::string>()).value_or(fallback);
    return fallback;
}

void Set(std::string_view key, std::string_view value) { Storage().overrides[std::string(key)] = std::string(value); }

void Reload() {
    State& state = Storage();
    state.loaded = false;
    state.file = nlohmann::json::object();
}

void ClearOverrides() { Storage().overrides.clear(); }

}  // namespace eng::Config
