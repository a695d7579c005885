#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it at the end of
// the test; and a log recorder.

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"

namespace crest_test {

class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        m_Path = std::filesystem::temp_directory_path() /
                 ("crest-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }
    std::filesystem::path operator/(std::string_view relative) const { return m_Path / relative; }

    // Writes bytes to relative, creating folders on the way; returns the full path.
    std::filesystem::path Write(std::string_view relative, std::string_view bytes) const {
        const auto path = m_Path / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

private:
    std::filesystem::path m_Path;
};

inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Collects log lines while it lives.
class LogRecorder {
public:
    LogRecorder() {
        eng::Log::SetSink([this](eng::Log::Level level, std::string_view line) {
            (level == eng::Log::Level::Error ? errors : infos).emplace_back(line);
        });
    }
    ~LogRecorder() { eng::Log::SetSink({}); }
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    std::vector<std::string> errors;
    std::vector<std::string> infos;
};

}  // namespace crest_test
