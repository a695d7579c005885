#include "support/RunGame.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The sanitized tree's game binary reports to stderr and exits with this code (tools/setup.sh).
constexpr int kSanitizerExitCode = 86;

}  // namespace

bool HasSanitizerReport(const std::string& text) {
    return text.find("Sanitizer") != std::string::npos || text.find("runtime error:") != std::string::npos;
}

GameRun RunGame(const std::string& args, const std::string& envPrefix, bool withStderr) {
    static int runs = 0;
    const std::string stem = "crest_run_" + std::to_string(::getpid()) + "_" + std::to_string(++runs);
    // A folder of its own: the game keeps its replays and ghosts beside the preference file.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / stem;
    const std::filesystem::path prefs = folder / "prefs.json";
    const std::filesystem::path errors = std::filesystem::temp_directory_path() / (stem + ".err");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // Dropped stderr still goes to a file, so that a sanitizer's report in the child is never lost.
    // Discovery broadcasts stay on this machine.
    const std::string command = envPrefix + " '" CREST_BINARY "' --prefs '" + prefs.string() +
                                "' --discovery-address 127.255.255.255 " + args +
                                (withStderr ? " 2>&1" : " 2>'" + errors.string() + "'");
    GameRun run;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) run.output += buffer.data();
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string stderrText = run.output;
    if (!withStderr) {
        std::ostringstream bytes;
        bytes << std::ifstream(errors).rdbuf();
        stderrText = bytes.str();
    }
    if (HasSanitizerReport(stderrText) || run.exitCode == kSanitizerExitCode)
        ADD_FAILURE() << "the game reported a fault (exit " << run.exitCode << ") for: " << args << "\n" << stderrText;
    std::filesystem::remove_all(folder);
    std::filesystem::remove(errors);
    return run;
}
