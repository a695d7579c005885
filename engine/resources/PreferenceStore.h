#pragma once
// The preference store: 32-bit integers, 32-bit floats and texts by key, kept for the player
// between runs.
//
// Reads and writes are answered from memory at once. The disk follows once a frame: Commit (the
// frame loop calls it at the end of every frame through PreferenceFrameHook) hands a snapshot of
// the state to a writer thread, which turns it into bytes and replaces the file atomically (a
// temporary file of its own, flushed, renamed over the old one). So a frame never waits for a disk
// or for the serializing, a burst of changes costs one write, and a process killed at any moment
// leaves the previous or the newest complete file. Flush waits until the disk has everything; it
// runs at every scene change, on Open and Close, and when the store ends.
//
// Nothing the player has is lost:
// - A change counts as saved only once a write that holds it succeeded. A failed write (a full
//   disk) is tried again, after 0.5 s, then 1, 2 and every 4 s, and every change since stays
//   unsaved meanwhile; SaveProblem has the text the screen shows the player until a write works.
// - A purchase or reward goes through a Change: written at once, and undone in memory when the
//   write fails, so that the screen never shows what the disk does not have.
// - At exit FlushAtExit keeps trying for a bounded time and names in the log what it could not save.
// - A file that exists but cannot be read is never written over: one log line, and the run plays
//   on without saving. A folder, FIFO or device given as the file is refused the same way (never
//   opened for reading, never renamed). A symbolic link is followed and its target replaced.
// - A save of a newer game (a later "version") is read as far as this game understands it and
//   never written over: the run plays on without saving and says why.
// - A damaged file keeps every entry that can still be read, before and after the damage (a
//   file cut short, a stray byte, bytes that are not UTF-8, NaN, a key given twice, a nesting
//   bomb); a copy of the original is set aside beside it as "<file>.damaged" (or .damaged-1, ...)
//   and one log line says what was lost. When nothing can be read, the last good copy the store
//   keeps ("<file>.last-good", refreshed whenever a clean file is opened) takes its place.
// - A file larger than SaveFormat::kMaxFileBytes is not a save this game wrote: set aside
//   unread, and the last good copy is used.
// - One process saves to a file at a time (hard links to it included): a second one finds it
//   locked, says the save is in use, reads it and plays on without saving.
//
// A missing key reads as 0, 0.0 or "". Each key holds one type: a read of a key stored with
// another type reads as the fallback, and a write of another type replaces it. The stored values
// are what the file said: the code that reads a key checks its range (state/PreferenceKeys.h).
// Main thread only.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

    // A purchase or a reward: a Batch that is written at once when it is kept, and undone when
    // that write fails (or when it is never kept), every key it changed back as it was.
    class [[nodiscard]] Change {
    public:
        explicit Change(PreferenceStore& store);
        ~Change();  // not kept: undone
        Change(const Change&) = delete;
        Change& operator=(const Change&) = delete;
        // Writes the change and waits for the disk: true when it is there (or the store is not
        // saving to a disk at all). false: it was undone; SaveProblem says why.
        bool Keep();

    private:
        void Undo();
        PreferenceStore& m_Store;
        bool m_Outer;
        bool m_Done = false;
    };

    // Hands the latest state to the writer if anything is unsaved and no retry is waiting; never
    // waits.
    void Commit();
    // Commit (a retry too), then wait until the disk has it. true when every change is saved.
    bool Flush();
    // The last chance at exit: Flush, and retry for up to maxSec while writes fail. What is still
    // unsaved then is named in one log line. true when every change is saved.
    bool FlushAtExit(double maxSec = 3.0);

    // A run that only needs the save at its end (headless): the disk is written at Close,
    // FlushAtExit and by a kept Change, not after every frame or scene.
    void WriteAtEndOnly(bool atEnd) { m_WriteAtEnd = atEnd; }

    // What the player should be told while changes are not reaching the disk, e.g. "Your
    // progress can't be saved: the storage is full"; empty while all is well.
    std::string SaveProblem() const;
    // Keys changed since the newest write that reached the disk (or that no write holds yet).
    std::vector<std::string> UnsavedKeys() const;

    // Writes that reached the disk, for benchmarks and tests.
    long WriteCount() const;

private:
    using Value = std::variant<int, float, std::string>;
    void Put(std::string_view key, Value value);
    void Touch(const std::string& key);
    void Close();
    bool Refuse(const std::string& why, std::string playerText);
    void Poll();
    void Submit(bool retryNow);
    bool WriteNow();
    void SayWhatIsLost();

    std::map<std::string, Value, std::less<>> m_Values;
    std::filesystem::path m_File;
    std::unique_ptr<Platform::FileLock> m_Lock;
    std::unique_ptr<SaveWriter> m_Writer;  // null: not saving
    std::string m_NotSavingText;           // why a file given to Open is not saved, for the player

    // Every change has a generation; the writer says which one the disk has.
    long m_Generation = 0;
    long m_SubmittedGeneration = 0;
    long m_SavedGeneration = 0;
    std::map<std::string, long, std::less<>> m_ChangedAt;  // unsaved keys and their generation

    bool m_Failing = false;  // the newest write failed
    int m_FailureCode = 0;
    std::chrono::steady_clock::duration m_Backoff{};
    std::chrono::steady_clock::time_point m_RetryAt{};
    long m_WritesSeen = 0;
    bool m_WriteAtEnd = false;

    int m_BatchDepth = 0;
    // The first value each key had when the open Change began (nullopt: it had none), and the
    // generation it was unsaved from (0: it was saved).
    struct Before {
        std::optional<Value> value;
        long changedAt = 0;
    };
    std::optional<std::map<std::string, Before, std::less<>>> m_Journal;
};

// Ties the global store to the frame loop: a commit at the end of every frame, a flush before a
// scene is built. The app adds one to its engine.
class PreferenceFrameHook final : public EngineSystem {
public:
    void OnFrameEnd() override;
    void OnSceneLoading(Scene& scene) override;
};

}  // namespace eng
