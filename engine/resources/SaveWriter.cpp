/*
 * A one-slot hand-over between callers and a writer thread: Submit overwrites m_Pending, Run takes
 * it and writes with m_Mutex released, and Flush waits until the slot is empty and no write runs.
 */
#include "engine/resources/SaveWriter.h"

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

void SaveWriter::Submit(std::string bytes) {
    {
        std::lock_guard lock(m_Mutex);
        m_Pending = std::move(bytes);
    }
    m_Wake.notify_one();
}

void SaveWriter::Flush() {
    std::unique_lock lock(m_Mutex);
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

void SaveWriter::Run() {
    std::unique_lock lock(m_Mutex);
    for (;;) {
        m_Wake.wait(lock, [this] { return m_Pending || m_Stop; });
        // Stopping still writes what is pending: the destructor is the flush at exit.
        if (!m_Pending) return;
        // Submitting A, then B and C while A is being written, puts A and then C on disk. Moving
        // leaves the optional engaged, so it needs the reset; m_Writing is set before the unlock
        // so that Flush sees no gap between the two.
        const std::string bytes = std::move(*m_Pending);
        m_Pending.reset();
        m_Writing = true;
        lock.unlock();
        std::string error;
        const bool written = Platform::WriteFileAtomically(m_File, bytes, &error);
        lock.lock();
        m_Writing = false;
        if (written) {
            ++m_WriteCount;
            m_Error.reset();
        } else {
            m_Error = std::move(error);
        }
        m_Idle.notify_all();
    }
}

}  // namespace eng
