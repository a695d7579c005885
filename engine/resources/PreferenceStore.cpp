#include "engine/resources/PreferenceStore.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"

// The file: {"version":1,"values":{"coins":{"i":500},"bestTime":{"f":41.5},"name":{"s":"Player"}}}.
// Each value names its type so an int stays an int. Floats that JSON cannot hold (NaN, infinities)
// are written as the texts "nan", "inf" and "-inf" under "f".

namespace eng {
namespace {

constexpr int kFormatVersion = 1;

using Values = std::map<std::string, std::variant<int, float, std::string>, std::less<>>;

std::optional<float> ReadFloat(const nlohmann::json& v) {
    if (v.is_number()) return static_cast<float>(v.get<double>());
    if (!v.is_string()) return std::nullopt;
    const auto& text = v.get_ref<const std::string&>();
    if (text == "nan") return std::numeric_limits<float>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<float>::infinity();
    if (text == "-inf") return -std::numeric_limits<float>::infinity();
    return std::nullopt;
}

nlohmann::json WriteFloat(float f) {
    if (std::isnan(f)) return "nan";
    if (std::isinf(f)) return f > 0 ? "inf" : "-inf";
    // Through double: 17 significant digits bring the same float back.
    return static_cast<double>(f);
}

// Fills out from the file's bytes; on failure says why and leaves out unspecified.
bool Parse(const std::string& bytes, Values& out, std::string& why) {
    const nlohmann::json root = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        why = bytes.empty() ? "empty file" : "not valid JSON";
        return false;
    }
    if (!root.is_object() || !root.contains("version") || !root.contains("values")) {
        why = "no version and values";
        return false;
    }
    const auto& version = root["version"];
    if (!version.is_number_integer() || version.get<long long>() != kFormatVersion) {
        why = "unknown version " + version.dump();
        return false;
    }
    const auto& values = root["values"];
    if (!values.is_object()) {
        why = "values is not an object";
        return false;
    }
    for (const auto& [key, entry] : values.items()) {
        if (!entry.is_object() || entry.size() != 1) {
            why = "bad entry '" + key + "'";
            return false;
        }
        // Not a structured binding to *items().begin(): that iterator is a temporary, and the
        // key it hands out dies with it.
        const auto first = entry.begin();
        const std::string& type = first.key();
        const nlohmann::json& v = first.value();
        if (type == "i" && v.is_number_integer() && !v.is_number_unsigned() &&
            v.get<long long>() >= std::numeric_limits<int>::min() && v.get<long long>() <= std::numeric_limits<int>::max()) {
            out[key] = static_cast<int>(v.get<long long>());
        } else if (type == "i" && v.is_number_unsigned() &&
                   v.get<unsigned long long>() <= static_cast<unsigned long long>(std::numeric_limits<int>::max())) {
            out[key] = static_cast<int>(v.get<unsigned long long>());
        } else if (auto f = type == "f" ? ReadFloat(v) : std::nullopt) {
            out[key] = *f;
        } else if (type == "s" && v.is_string()) {
            out[key] = v.get<std::string>();
        } else {
            why = "bad entry '" + key + "'";
            return false;
        }
    }
    return true;
}

std::filesystem::path FreeDamagedName(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::path candidate = file;
    candidate += ".damaged";
    for (int n = 1; std::filesystem::exists(candidate, ec) || ec; ++n) {
        candidate = file;
        candidate += ".damaged-" + std::to_string(n);
    }
    return candidate;
}

}  // namespace

PreferenceStore& PreferenceStore::Global() {
    static PreferenceStore store;
    return store;
}

std::filesystem::path PreferenceStore::DefaultFile() { return Platform::UserDataFolder() / "prefs.json"; }

bool PreferenceStore::Open(const std::filesystem::path& file) {
    m_Values.clear();
    m_File = file;
    m_LoggedWriteFailure = false;

    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return true;

    std::ifstream in(file, std::ios::binary);
    if (!in) {
        // Unreadable but present: leave it where it is; the next write replaces it.
        Log::Error("preferences: " + file.string() + ": cannot read; starting from defaults");
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    in.close();

    Values loaded;
    std::string why;
    if (Parse(bytes.str(), loaded, why)) {
        m_Values = std::move(loaded);
        return true;
    }

    const std::filesystem::path damaged = FreeDamagedName(file);
    std::filesystem::rename(file, damaged, ec);
    if (ec)
        Log::Error("preferences: " + file.string() + ": " + why + "; could not set it aside (" + ec.message() +
                   "); starting from defaults");
    else
        Log::Error("preferences: " + file.string() + ": " + why + "; kept as " + damaged.filename().string() +
                   ", starting from defaults");
    return false;
}

void PreferenceStore::OpenInMemory() {
    m_Values.clear();
    m_File.clear();
}

int PreferenceStore::GetInt(std::string_view key, int fallback) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return fallback;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : fallback;
}

float PreferenceStore::GetFloat(std::string_view key, float fallback) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return fallback;
    const float* v = std::get_if<float>(&it->second);
    return v ? *v : fallback;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view fallback) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return std::string(fallback);
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(fallback);
}

bool PreferenceStore::HasKey(std::string_view key) const { return m_Values.find(key) != m_Values.end(); }

void PreferenceStore::SetInt(std::string_view key, int value) {
    Put(key, value);
    Save();
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    Put(key, value);
    Save();
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
    Save();
}

void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return;
    m_Values.erase(it);
    Save();
}

void PreferenceStore::DeleteAll() {
    m_Values.clear();
    Save();
}

void PreferenceStore::Put(std::string_view key, Value value) {
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        m_Values.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
}

PreferenceStore::Batch::~Batch() {
    if (--m_Store.m_BatchDepth == 0 && m_Store.m_BatchDirty) m_Store.Save();
}

void PreferenceStore::Save() {
    if (m_BatchDepth > 0) {
        m_BatchDirty = true;
        return;
    }
    m_BatchDirty = false;
    if (m_File.empty()) return;
    nlohmann::json values = nlohmann::json::object();
    for (const auto& [key, value] : m_Values) {
        if (const int* i = std::get_if<int>(&value))
            values[key] = {{"i", *i}};
        else if (const float* f = std::get_if<float>(&value))
            values[key] = {{"f", WriteFloat(*f)}};
        else
            values[key] = {{"s", std::get<std::string>(value)}};
    }
    const nlohmann::json root = {{"version", kFormatVersion}, {"values", std::move(values)}};
    // Texts typed by a player may not be valid UTF-8; replace bad bytes rather than throw.
    const std::string bytes = root.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n";

    std::string error;
    if (!Platform::WriteFileAtomically(m_File, bytes, &error)) {
        // Keep the value in memory and keep playing; say so once, not on every coin.
        if (!m_LoggedWriteFailure) Log::Error("preferences: " + error);
        m_LoggedWriteFailure = true;
        return;
    }
    m_LoggedWriteFailure = false;
    ++m_WriteCount;
}

}  // namespace eng
