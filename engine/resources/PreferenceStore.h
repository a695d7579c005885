#pragma once
// The preference store: 32-bit integers, 32-bit floats and texts by key, kept for the player
// between runs.
//
// Reads are answered from memory. Every write goes to disk at once and atomically: the whole store
// is written to a temporary file beside the real one, flushed, and renamed over it, so a crash or a
// killed process leaves either the old or the new file, never a torn one. A missing, truncated or
// corrupt file never stops the game: the store starts from defaults (every key absent), the damaged
// file is kept beside the new one, and one log line says so. A missing key reads as 0, 0.0 or "".
//
// Each key holds one type: a read of a key stored with another type reads as the fallback, the
// same as a missing key, and a write of another type replaces it. A write that cannot reach the
// disk keeps the value in memory and logs once. Main thread only.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace eng {

class PreferenceStore {
public:
    // The store the game uses. Until Open is called it lives in memory only.
    static PreferenceStore& Global();

    // Where the player's store lives unless --prefs says otherwise: "prefs.json" in the
    // platform's per-user data folder.
    static std::filesystem::path DefaultFile();

    // Loads the store from file (created on the first write). Returns false when the file was
    // damaged and has been set aside; the store is then empty and usable.
    bool Open(const std::filesystem::path& file);
    // Forgets any file: reads and writes stay in memory (tests).
    void OpenInMemory();
    const std::filesystem::path& File() const { return m_File; }

    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    bool HasKey(std::string_view key) const;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Holds back the disk writes of the changes made while it lives and writes them once, together,
    // when the outermost batch ends: changes that belong together (a purchase's lower balance and
    // its item) reach the disk whole or not at all. Reads see every change at once.
    class [[nodiscard]] Batch {
    public:
        explicit Batch(PreferenceStore& store) : m_Store(store) { ++m_Store.m_BatchDepth; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PreferenceStore& m_Store;
    };

    // Number of writes that reached the disk, for benchmarks and tests.
    long WriteCount() const { return m_WriteCount; }

private:
    using Value = std::variant<int, float, std::string>;
    void Put(std::string_view key, Value value);
    void Save();

    std::map<std::string, Value, std::less<>> m_Values;
    std::filesystem::path m_File;
    long m_WriteCount = 0;
    bool m_LoggedWriteFailure = false;
    int m_BatchDepth = 0;
    bool m_BatchDirty = false;  // a change waits for the batch to end
};

}  // namespace eng
