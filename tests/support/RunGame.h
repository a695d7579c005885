#pragma once
// Runs the built game as a player would start it, with a throwaway preference file so that a
// player's real saves are never touched.

#include <string>

struct GameRun {
    int exitCode = -1;
    std::string output;  // stdout, and stderr unless dropped
};

// args go to the game as they are (pass --headless where wanted); envPrefix goes before the
// program, e.g. "SDL_VIDEODRIVER=offscreen".
GameRun RunGame(const std::string& args, const std::string& envPrefix = {}, bool withStderr = true);

// A sanitizer's report in a game's output (the sanitized tree's games print one and stop).
bool HasSanitizerReport(const std::string& text);
