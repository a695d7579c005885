#pragma once
// The command line: one table of flags. Adding a flag is one row in CommandLine.cpp (name, value
// name, help text and what it writes into Options).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct Options {
    bool headless = false;
    bool realtime = false;
    bool help = false;
    std::string prefsPath;
    double quitAfterSec = -1.0;     // < 0: run until closed
    std::string screenshotPath;
    double screenshotAtSec = -1.0;  // unscaled seconds since start
    std::string scene;              // empty: the first scene of the build order
    std::string playPath;           // --play: a script of timed input
    int width = 1280;               // window and offscreen target, in pixels
    int height = 720;
    bool showFps = false;           // the frame-rate readout from the start
    std::string renderer = "auto";  // window drawing: auto, gpu or software
    long benchFrames = 0;
    std::string recordPath;         // --record: every finished race is saved there too
    std::string replayPath;         // --replay: the race to play back           // > 0: run this many frames unpaced and print their figures
    // Flags the game reads itself (--race, --host ...), by name without dashes, in order given.
    std::vector<std::pair<std::string, std::string>> extra;

    // The value of an extra flag, if given.
    std::optional<std::string> Extra(std::string_view name) const;
};

struct ParseResult {
    Options options;
    std::string error;  // empty when the command line was good
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);
std::string HelpText(std::string_view program);

}  // namespace app
