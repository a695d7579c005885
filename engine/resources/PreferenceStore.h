#pragma once
// The preference store: 32-bit integers, 32-bit floats and texts by key, kept for the player
// between runs.
//
// Reads and writes are answered from memory at once. The disk follows once a frame: Commit (the
// frame loop calls it at the end of every frame through PreferenceFrameHook) hands the whole
// latest state to a writer thread, which replaces the file atomically (a temporary file of its
// own, flushed, renamed over the old one). So a frame never waits for a disk, a burst of changes
// costs one write, and a process killed at any moment leaves the previous or the newest complete
// file. Flush waits until the disk has everything; it runs at every scene change, on Open and
// Close, and when the store ends.
//
// Nothing the player has is lost:
// - A file that exists but cannot be read is never written over: one log line, and the run plays
//   on without saving. A folder, FIFO or device given as the file is refused the same way (never
//   opened for reading, never renamed). A symbolic link is followed and its target replaced.
// - A file that is not a store at all (truncated, not JSON, another version) is set aside beside
//   it as "<file>.damaged" (or .damaged-1, ...) and the store starts empty. A bad entry (a text
//   where an int belongs) costs that entry alone: the valid keys are kept, a copy of the original
//   is set aside the same way, and one log line names the dropped keys.
// - One process saves to a file at a time: a second one finds it locked, says the save is in use,
//   reads it and plays on without saving.
// A write that cannot reach the disk keeps the value in memory and logs once.
//
// A missing key reads as 0, 0.0 or "". Each key holds one type: a read of a key stored with
// another type reads as the fallback, and a write of another type replaces it. Main thread only.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/Engine.h"

namespace eng {

namespace Platform {
class FileLock;
}
class SaveWriter;

class PreferenceStore {
public:
    PreferenceStore();
    ~PreferenceStore();  // flushes
    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    // The store the game uses. Until Open is called it lives in memory only.
    static PreferenceStore& Global();

    // Where the player's store lives unless --prefs says otherwise: "prefs.json" in the
    // platform's per-user data folder.
    static std::filesystem::path DefaultFile();

    // Flushes and lets go of any previous file, then loads the store from file (created on the
    // first write). Returns false when something was wrong with the file (said in one log line):
    // damaged and set aside, entries dropped, or not saving this run (see IsSaving).
    bool Open(const std::filesystem::path& file);
    // Flushes and lets go of any file: reads and writes stay in memory (tests).
    void OpenInMemory();
    // The path given to Open.
    const std::filesystem::path& File() const { return m_File; }
    // Changes reach the disk: false in memory, and when the file was refused or is in use.
    bool IsSaving() const { return m_Writer != nullptr; }

    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    bool HasKey(std::string_view key) const;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Holds back the changes made while it lives: the commits in between leave them out, so that
    // changes that belong together (a purchase's lower balance and its item) reach the disk whole
    // or not at all. Reads see every change at once.
    class [[nodiscard]] Batch {
    public:
        explicit Batch(PreferenceStore& store) : m_Store(store) { ++m_Store.m_BatchDepth; }
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        PreferenceStore& m_Store;
    };

    // Hands the latest state to the writer if anything changed since the last time; never waits.
    void Commit();
    // Commit, then wait until the disk has it.
    void Flush();

    // Writes that reached the disk, for benchmarks and tests.
    long WriteCount() const;

private:
    using Value = std::variant<int, float, std::string>;
    void Put(std::string_view key, Value value);
    void Close();
    void NoteWriteErrors();

    std::map<std::string, Value, std::less<>> m_Values;
    std::filesystem::path m_File;
    std::unique_ptr<Platform::FileLock> m_Lock;
    std::unique_ptr<SaveWriter> m_Writer;  // null: not saving
    bool m_Dirty = false;
    long m_WritesSeen = 0;
    bool m_LoggedWriteFailure = false;
    int m_BatchDepth = 0;
};

// Ties the global store to the frame loop: a commit at the end of every frame, a flush before a
// scene is built. The app adds one to its engine.
class PreferenceFrameHook final : public EngineSystem {
public:
    void OnFrameEnd() override;
    void OnSceneLoading(Scene& scene) override;
};

}  // namespace eng
