#include "support/RunGame.h"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>

GameRun RunGame(const std::string& args, const std::string& envPrefix, bool withStderr) {
    static int runs = 0;
    const std::filesystem::path prefs = std::filesystem::temp_directory_path() /
                                        ("crest_run_" + std::to_string(::getpid()) + "_" + std::to_string(++runs) + ".json");
    std::filesystem::remove(prefs);
    const std::string command = envPrefix + " '" CREST_BINARY "' --prefs '" + prefs.string() + "' --discovery-address 127.255.255.255 " + args +
                                (withStderr ? " 2>&1" : " 2>/dev/null");
    GameRun run;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) run.output += buffer.data();
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::remove(prefs);
    return run;
}
