#include "engine/resources/PreferenceStore.h"

#include <cmath>
#include <limits>
#include <optional>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/platform/Files.h"
#include "engine/platform/Platform.h"
#include "engine/resources/SaveWriter.h"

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

// The entries of one file, or why the file as a whole is not a store.
struct Parsed {
    Values values;
    std::vector<std::string> dropped;  // keys of entries that are not a typed value
    std::string why;                   // not empty: the whole file is unusable
};

// One entry, {"i": 5}, {"f": 41.5} or {"s": "text"}; nullopt for anything else.
std::optional<Values::mapped_type> ReadEntry(const nlohmann::json& entry) {
    if (!entry.is_object() || entry.size() != 1) return std::nullopt;
    // Not a structured binding to *items().begin(): that iterator is a temporary, and the key it
    // hands out dies with it.
    const auto first = entry.begin();
    const std::string& type = first.key();
    const nlohmann::json& v = first.value();
    if (type == "i" && v.is_number_integer() && !v.is_number_unsigned()) {
        const auto wide = v.get<long long>();
        if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max())
            return static_cast<int>(wide);
    } else if (type == "i" && v.is_number_unsigned()) {
        const auto wide = v.get<unsigned long long>();
        if (wide <= static_cast<unsigned long long>(std::numeric_limits<int>::max())) return static_cast<int>(wide);
    } else if (type == "f") {
        if (auto f = ReadFloat(v)) return *f;
    } else if (type == "s" && v.is_string()) {
        return v.get<std::string>();
    }
    return std::nullopt;
}

Parsed Parse(const std::string& bytes) {
    Parsed out;
    const nlohmann::json root = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (root.is_discarded()) {
        out.why = bytes.empty() ? "empty file" : "not valid JSON";
        return out;
    }
    if (!root.is_object() || !root.contains("version") || !root.contains("values")) {
        out.why = "no version and values";
        return out;
    }
    const auto& version = root["version"];
    if (!version.is_number_integer() || version.get<long long>() != kFormatVersion) {
        out.why = "unknown version " + version.dump();
        return out;
    }
    const auto& values = root["values"];
    if (!values.is_object()) {
        out.why = "values is not an object";
        return out;
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (auto value = ReadEntry(it.value()))
            out.values.emplace(it.key(), std::move(*value));
        else
            out.dropped.push_back(it.key());
    }
    return out;
}

std::string Quoted(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) text += (text.empty() ? "'" : ", '") + key + "'";
    return text;
}

}  // namespace

PreferenceStore::PreferenceStore() = default;

PreferenceStore::~PreferenceStore() { Close(); }

PreferenceStore& PreferenceStore::Global() {
    static PreferenceStore store;
    return store;
}

std::filesystem::path PreferenceStore::DefaultFile() { return Platform::UserDataFolder() / "prefs.json"; }

void PreferenceStore::Close() {
    Flush();
    m_Writer.reset();
    m_Lock.reset();
    m_Dirty = false;
    m_WritesSeen = 0;
    m_LoggedWriteFailure = false;
}

bool PreferenceStore::Open(const std::filesystem::path& file) {
    Close();
    m_Values.clear();
    m_File = file;
    const std::string name = "preferences: " + file.string();
    auto refuse = [&](const std::string& why) {
        Log::Error("preferences: " + why + "; this run plays on without saving");
        return false;
    };

    // The file a link names is the one that is read, locked and replaced.
    std::string why;
    const std::filesystem::path target = Platform::ResolveLinks(file, &why);
    if (target.empty()) return refuse(why);
    switch (Platform::KindOf(target, &why)) {
        case Platform::FileKind::Missing:
        case Platform::FileKind::Regular: break;
        case Platform::FileKind::Directory: return refuse(target.string() + " is a folder, not a save file");
        case Platform::FileKind::Special: return refuse(target.string() + " is not a regular file (a FIFO or a device)");
        case Platform::FileKind::Unknown: return refuse(why);
    }

    std::string bytes;
    bool exists = true;
    switch (Platform::ReadWholeFile(target, bytes, &why)) {
        case Platform::ReadStatus::Ok: break;
        case Platform::ReadStatus::Missing: exists = false; break;
        // Someone's save, maybe with other permissions: left exactly as it is.
        case Platform::ReadStatus::Unreadable: return refuse(why + " (the file is left as it is)");
        case Platform::ReadStatus::NotAFile: return refuse(why);
    }
    // Without the lock (another game holds it, or the folder is read-only) the save is read and
    // left as it is.
    std::string noLock;
    std::error_code ec;
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    if (ec)
        noLock = target.parent_path().string() + ": cannot create the folder: " + ec.message();
    else
        switch (Platform::FileLock::TryLock(target, m_Lock, &why)) {
            case Platform::FileLock::Result::Held: break;
            case Platform::FileLock::Result::InUse: noLock = file.string() + " is in use by another Crestrun"; break;
            case Platform::FileLock::Result::Failed: noLock = why; break;
        }

    Parsed parsed = exists ? Parse(bytes) : Parsed{};
    if (!noLock.empty()) {
        m_Values = std::move(parsed.values);
        return refuse(noLock);
    }

    bool clean = true;
    if (!parsed.why.empty()) {
        const std::filesystem::path aside = Platform::SetAside(target, /*keepOriginal=*/false, &why);
        if (aside.empty()) {
            m_Lock.reset();
            return refuse(target.string() + ": " + parsed.why + "; could not set it aside (" + why + ")");
        }
        Log::Error(name + ": " + parsed.why + "; kept as " + aside.filename().string() + ", starting from defaults");
        clean = false;
    } else if (!parsed.dropped.empty()) {
        // The original stays whole beside the cleaned file that replaces it.
        const std::filesystem::path aside = Platform::SetAside(target, /*keepOriginal=*/true, &why);
        if (aside.empty()) {
            m_Values = std::move(parsed.values);
            m_Lock.reset();
            return refuse(target.string() + ": bad entries " + Quoted(parsed.dropped) + "; could not keep a copy (" +
                          why + ")");
        }
        Log::Error(name + ": dropped bad entries " + Quoted(parsed.dropped) + "; the original is kept as " +
                   aside.filename().string());
        m_Values = std::move(parsed.values);
        m_Dirty = true;
        clean = false;
    } else {
        m_Values = std::move(parsed.values);
    }
    // Temporary files of a process killed mid-write; the lock says no writer is left to finish them.
    Platform::RemoveStrayTemporaries(target);
    m_Writer = std::make_unique<SaveWriter>(target);
    Commit();
    return clean;
}

void PreferenceStore::OpenInMemory() {
    Close();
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
}

void PreferenceStore::SetFloat(std::string_view key, float value) {
    Put(key, value);
}

void PreferenceStore::SetString(std::string_view key, std::string_view value) {
    Put(key, std::string(value));
}

void PreferenceStore::DeleteKey(std::string_view key) {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return;
    m_Values.erase(it);
    m_Dirty = true;
}

void PreferenceStore::DeleteAll() {
    m_Values.clear();
    m_Dirty = true;
}

void PreferenceStore::Put(std::string_view key, Value value) {
    auto it = m_Values.find(key);
    if (it == m_Values.end())
        m_Values.emplace(std::string(key), std::move(value));
    else
        it->second = std::move(value);
    m_Dirty = true;
}

PreferenceStore::Batch::~Batch() { --m_Store.m_BatchDepth; }

void PreferenceStore::Commit() {
    if (!m_Writer) {
        m_Dirty = false;
        return;
    }
    NoteWriteErrors();
    // An open batch holds its changes back until it ends and a later commit takes them whole.
    if (!m_Dirty || m_BatchDepth > 0) return;
    m_Dirty = false;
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
    m_Writer->Submit(root.dump(1, '\t', false, nlohmann::json::error_handler_t::replace) + "\n");
}

void PreferenceStore::Flush() {
    Commit();
    if (!m_Writer) return;
    m_Writer->Flush();
    NoteWriteErrors();
}

long PreferenceStore::WriteCount() const { return m_Writer ? m_Writer->WriteCount() : m_WritesSeen; }

// The writer thread only records failures; the log line is written here, on the main thread.
void PreferenceStore::NoteWriteErrors() {
    const long written = m_Writer->WriteCount();
    if (written != m_WritesSeen) m_LoggedWriteFailure = false;
    m_WritesSeen = written;
    if (std::optional<std::string> error = m_Writer->TakeError()) {
        // Keep the value in memory and keep playing; say so once, not on every coin.
        if (!m_LoggedWriteFailure) Log::Error("preferences: " + *error);
        m_LoggedWriteFailure = true;
    }
}

void PreferenceFrameHook::OnFrameEnd() { PreferenceStore::Global().Commit(); }

void PreferenceFrameHook::OnSceneLoading(Scene&) { PreferenceStore::Global().Flush(); }

}  // namespace eng
