/*
 * Moves file writing onto one background thread that shares a single pending slot with its
 * callers. Submit fills the slot and wakes the thread; Run empties it, makes the bytes and writes
 * them with the mutex released, then records the result for callers to poll. Because the slot
 * holds one job, a newer submission replaces one that has not started.
 */
#include "engine/resources/SaveWriter.h"

#include <cerrno>
#include <utility>

#include "engine/platform/Files.h"

namespace eng {

SaveWriter::SaveWriter(std::filesystem::path file) : m_File(std::move(file)), m_Thread([this] { Run(); }) {}

SaveWriter::~SaveWriter() {
    {
        std::lock_guard lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_one();
    m_Thread.join();
}

void SaveWriter::Submit(std::string bytes, long generation) {
    // The lambda is mutable so that the text can be moved out instead of copied, which leaves it
    // empty after one call; Run calls each job once.
    Submit([bytes = std::move(bytes)](std::string*) mutable { return std::move(bytes); }, generation);
}

void SaveWriter::Submit(std::function<std::string(std::string*)> makeBytes, long generation) {
    {
        std::lock_guard lock(m_Mutex);
        m_Pending = std::move(makeBytes);
        m_PendingGeneration = generation;
    }
    m_Wake.notify_one();
}

void SaveWriter::Flush() {
    std::unique_lock lock(m_Mutex);
    // Both tests are needed: Run empties the slot before it writes, so an empty slot alone can
    // still mean a write under way.
    m_Idle.wait(lock, [this] { return !m_Pending && !m_Writing; });
}

long SaveWriter::WriteCount() const {
    std::lock_guard lock(m_Mutex);
    return m_WriteCount;
}

std::optional<std::string> SaveWriter::TakeError() {
    std::lock_guard lock(m_Mutex);
    return std::exchange(m_Error, std::nullopt);
}

std::optional<SaveWriter::Outcome> SaveWriter::TakeOutcome() {
    std::lock_guard lock(m_Mutex);
    return std::exchange(m_Outcome, std::nullopt);
}

long SaveWriter::SavedGeneration() const {
    std::lock_guard lock(m_Mutex);
    return m_SavedGeneration;
}

bool SaveWriter::Busy() const {
    std::lock_guard lock(m_Mutex);
    return m_Pending || m_Writing;
}

void SaveWriter::Run() {
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Wake.wait(lock, [this] { return m_Pending || m_Stop; });
        // Stopping still writes what is pending: the destructor is the flush at exit.
        if (!m_Pending) return;
        const std::function<std::string(std::string*)> make = std::exchange(m_Pending, nullptr);
        const long generation = m_PendingGeneration;
        m_Writing = true;
        lock.unlock();
        Outcome outcome{generation, false, {}, 0};
        const std::string bytes = make(&outcome.error);
        if (outcome.error.empty())
            outcome.written = Platform::WriteFileAtomically(m_File, bytes, &outcome.error, &outcome.errorCode);
        else
            outcome.errorCode = EFBIG;
        lock.lock();
        m_Writing = false;
        if (outcome.written) {
            ++m_WriteCount;
            // The saved generation only climbs, so a later write with the default 0 leaves a saved
            // 7 in place.
            if (generation > m_SavedGeneration) m_SavedGeneration = generation;
            m_Error.reset();
        } else {
            m_Error = outcome.error;
        }
        m_Outcome = std::move(outcome);
        m_Idle.notify_all();
    }
}

}  // namespace eng
