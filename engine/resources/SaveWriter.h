#pragma once
// Writes one file on a thread of its own, so that a frame never waits for a disk. Each Submit
// hands over the file's whole new content; while a write runs, newer submissions replace older
// ones that have not started, so the disk sees the latest state and never a queue of stale ones.
// Every write is atomic (Platform::WriteFileAtomically): a process killed at any moment leaves the
// previous or the newest complete file.

#include <condition_variable>
#include <filesystem>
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

    // Never waits for the disk.
    void Submit(std::string bytes);
    // Waits until everything submitted so far has been written (or has failed).
    void Flush();

    // Writes that reached the disk.
    long WriteCount() const;
    // The newest failure since the last call, if the last write failed.
    std::optional<std::string> TakeError();

private:
    void Run();

    const std::filesystem::path m_File;
    mutable std::mutex m_Mutex;
    std::condition_variable m_Wake;  // to the thread: work or stop
    std::condition_variable m_Idle;  // to Flush: a write ended
    std::optional<std::string> m_Pending;
    bool m_Writing = false;
    bool m_Stop = false;
    long m_WriteCount = 0;
    std::optional<std::string> m_Error;
    std::thread m_Thread;  // last: starts once the rest is ready
};

}  // namespace eng
