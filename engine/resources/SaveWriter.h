#pragma once
// Writes one file on a thread of its own, so that a frame never waits for a disk. Each Submit
// hands over the file's whole new content, or a function that makes it from a snapshot, so that
// turning the state into bytes happens on this thread too. While a write runs, newer submissions
// replace older ones that have not started, so the disk sees the latest state and never a queue of
// stale ones. Every write is atomic (Platform::WriteFileAtomically): a process killed at any moment
// leaves the previous or the newest complete file.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace eng {

class SaveWriter {
public:
    explicit SaveWriter(std::filesystem::path file);
    // Writes what is still pending, then stops the thread.
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // Never waits for the disk. generation names the state, so that the caller learns which of
    // its states reached the disk.
    void Submit(std::string bytes, long generation = 0);
    // makeBytes may refuse: it sets *error (and the file is left as it is).
    void Submit(std::function<std::string(std::string* error)> makeBytes, long generation);
    // Waits until everything submitted so far has been written (or has failed).
    void Flush();

    // Writes that reached the disk.
    long WriteCount() const;
    // The newest failure since the last call, if the last write failed.
    std::optional<std::string> TakeError();

    // How the newest finished write went.
    struct Outcome {
        long generation = 0;
        bool written = false;
        std::string error;  // when not written
        int errorCode = 0;  // errno of the failure
    };
    // The newest write that ended since the last call, if any.
    std::optional<Outcome> TakeOutcome();
    // The newest generation that reached the disk.
    long SavedGeneration() const;
    // A submission is waiting or being written.
    bool Busy() const;

private:
    void Run();

    const std::filesystem::path m_File;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;  // to the thread: work or stop
    std::condition_variable m_Idle;  // to Flush: a write ended
    std::function<std::string(std::string*)> m_Pending;
    long m_PendingGeneration = 0;
    bool m_Writing = false;
    bool m_Stop = false;
    long m_WriteCount = 0;
    long m_SavedGeneration = 0;
    std::optional<std::string> m_Error;
    std::optional<Outcome> m_Outcome;
    std::thread m_Thread;  // last: starts once the rest is ready
};

}  // namespace eng
