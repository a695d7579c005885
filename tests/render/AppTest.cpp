// The real binary: the command line, the screenshot frame and start-up without a display.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "support/RunGame.h"

namespace {

namespace fs = std::filesystem;

using Outcome = GameRun;

// Runs the game binary as a child process and hands back its exit code and printed output, which
// the tests compare with the expected status, messages and picture files. The prefix goes in front
// of the command and can set or unset environment variables for that run. Arguments are written as
// for a shell, so paths are put in double quotes and '' passes an empty value. Exit code 0 stands
// for a good run, 1 for a window that could not be opened and 2 for a refused command line.
Outcome Crestrun(const std::string& args, const std::string& envPrefix = {}) { return RunGame(args, envPrefix); }

TEST(App, ScreenshotIsTheFirstFrameAtOrAfterTheGivenTime) {
    // The process id in the name keeps test processes running side by side from overwriting one
    // another's picture.
    const fs::path shot = fs::temp_directory_path() / ("crest_app_shot_" + std::to_string(getpid()) + ".png");
    struct Case {
        const char* at;
        const char* frame;  // at 60 frames per second
    };
    // Frame n stands at n / 60 seconds, and the time is rounded up to a frame: 0.51 * 60 = 30.6
    // gives frame 31, at 0.517 s. Time 0 gives frame 1, the earliest there is.
    for (const Case& c : {Case{"0", "frame 1 at 0.017 s"}, Case{"0.5", "frame 30 at 0.500 s"},
                          Case{"0.51", "frame 31 at 0.517 s"}, Case{"2", "frame 120 at 2.000 s"}}) {
        SCOPED_TRACE(std::string("--at ") + c.at);
        // Without this, a picture left by the previous case could pass for the one this run should
        // have written.
        fs::remove(shot);
        const Outcome run = Crestrun("--headless --screenshot \"" + shot.string() + "\" --at " + c.at);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(c.frame), std::string::npos) << run.output;
        SDL_Surface* image = IMG_Load(shot.c_str());
        ASSERT_NE(image, nullptr) << IMG_GetError();
        // 1280 by 720 is the size used when no --size is given.
        EXPECT_EQ(image->w, 1280);
        EXPECT_EQ(image->h, 720);
        SDL_FreeSurface(image);
    }
    fs::remove(shot);
}

// Checks one screen wider than the default shape and one narrower, then sizes that must be
// refused.
TEST(App, SizeShapesTheScreenshot) {
    const fs::path shot = fs::temp_directory_path() / ("crest_app_size_" + std::to_string(getpid()) + ".png");
    struct Case {
        const char* size;
        int w, h;
    };
    for (const Case& c : {Case{"1560x720", 1560, 720}, Case{"1024x768", 1024, 768}}) {
        SCOPED_TRACE(c.size);
        fs::remove(shot);
        const Outcome run = Crestrun(std::string("--headless --size ") + c.size + " --screenshot \"" + shot.string() + "\"");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        SDL_Surface* image = IMG_Load(shot.c_str());
        ASSERT_NE(image, nullptr) << IMG_GetError();
        EXPECT_EQ(image->w, c.w);
        EXPECT_EQ(image->h, c.h);
        SDL_FreeSurface(image);
    }
    fs::remove(shot);
    // The list covers a missing part, trailing text, a minus sign and a wrong separator. 100x100
    // and 99999x720 are well formed, so they are refused for their range.
    for (const char* bad : {"1280", "1280x", "x720", "1280x720x", "100x100", "99999x720", "-1280x720", "1280*720"}) {
        SCOPED_TRACE(bad);
        const Outcome run = Crestrun(std::string("--headless --size ") + bad);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("is not a screen size"), std::string::npos) << run.output;
    }
}

// A window on a device without a GPU is drawn by the game's own rasteriser into the window's
// surface (SDL's dummy video driver stands in for the display); a screenshot reads it back.
TEST(App, AWindowDrawnInSoftwareShowsTheRace) {
    const fs::path shot = fs::temp_directory_path() / ("crest_app_soft_" + std::to_string(getpid()) + ".png");
    fs::remove(shot);
    // There is no --headless here, so the run really opens a window. The picture is due at 1
    // second and the run ends at 1.2, which leaves the screenshot time to happen first.
    const Outcome run = Crestrun("--renderer software --race 0 --enemies 2 --autodrive --at 1 --quit-after 1.2 --screenshot \"" +
                                 shot.string() + "\"", "SDL_VIDEODRIVER=dummy");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    SDL_Surface* image = IMG_Load(shot.c_str());
    ASSERT_NE(image, nullptr) << IMG_GetError();
    // The loaded PNG may have another pixel layout; after the conversion, a pixel is three bytes
    // in the order red, green, blue.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(image, SDL_PIXELFORMAT_RGB24, 0);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->w, 1280);
    // The sky at the top is blue, the ground at the bottom is not black: the race was drawn.
    const auto* px = static_cast<const Uint8*>(rgb->pixels);
    // Column 300 of the top row, at three bytes a pixel.
    const Uint8* sky = px + 300 * 3;
    // Row 710 of 720. Rows are stepped by pitch, not by width times three, because SDL may pad
    // them.
    const Uint8* ground = px + 710 * rgb->pitch + 300 * 3;
    // The casts make the failure message print numbers; a Uint8 would be streamed as a character.
    EXPECT_GT(sky[2], sky[0]) << int(sky[0]) << "," << int(sky[1]) << "," << int(sky[2]);
    // A sum above 60 means more than 20 per channel on average, enough to tell ground from a
    // black, undrawn area.
    EXPECT_GT(ground[0] + ground[1] + ground[2], 60);
    SDL_FreeSurface(rgb);
    SDL_FreeSurface(image);
    fs::remove(shot);
}

// The image, font and mixer libraries (and the dozens they bring) load on first use: a headless
// race never maps the image or mixer library (the font library comes when a label is measured),
// and a screenshot (text, art, a PNG) maps the image and font libraries but not the mixer.
TEST(App, LibrariesLoadOnlyWhenFirstUsed) {
    // With LD_DEBUG=files the dynamic loader logs the libraries it opens as "file=" and the name.
    // Matching the beginning of the name leaves the version suffix out of it.
    auto opened = [](const std::string& log, const char* library) {
        return log.find(std::string("file=") + library) != std::string::npos;
    };
    const Outcome race = Crestrun("--headless --race 0 --distance 50 --enemies 1 --autodrive --exit-after-race", "LD_DEBUG=files");
    EXPECT_EQ(race.exitCode, 0);
    // Guards the checks below: with an empty log, the "not opened" expectations would pass without
    // proving anything.
    ASSERT_TRUE(opened(race.output, "libSDL2-2.0")) << "no loader log to read";
    for (const char* lib : {"libSDL2_image", "libSDL2_mixer"}) EXPECT_FALSE(opened(race.output, lib)) << lib;

    const fs::path shot = fs::temp_directory_path() / ("crest_app_lazy_" + std::to_string(getpid()) + ".png");
    const Outcome picture = Crestrun("--headless --screenshot \"" + shot.string() + "\"", "LD_DEBUG=files");
    EXPECT_EQ(picture.exitCode, 0);
    EXPECT_TRUE(fs::exists(shot));
    for (const char* lib : {"libSDL2_image", "libSDL2_ttf"}) EXPECT_TRUE(opened(picture.output, lib)) << lib;
    EXPECT_FALSE(opened(picture.output, "libSDL2_mixer"));
    fs::remove(shot);
}

// Pairs each faulty command line with a part of the message it must print. The cases cover unknown
// options, missing, empty or malformed values, options that need another one, and options that
// exclude each other.
TEST(App, BadCommandLinesExitWithCodeTwoAndSayWhy) {
    struct Case {
        const char* args;
        const char* message;
    };
    // Some cases leave out --headless and still expect code 2, so the command line must be refused
    // before a missing display could end the run with code 1.
    for (const Case& c : {Case{"--bogus", "unknown option '--bogus'"}, Case{"--headless --quit-after", "needs a value"},
                          Case{"--quit-after -1", "not a number of seconds"}, Case{"--quit-after 1x", "not a number"},
                          Case{"--headless=yes", "takes no value"}, Case{"--at 2", "--at needs --screenshot"},
                          Case{"--headless --scene NoSuchScene", "unknown scene 'NoSuchScene'"},
                          Case{"--headless --bench-frames 0", "not a number of frames"},
                          Case{"--headless --renderer vulkan", "'vulkan' is not auto, gpu or software"},
                          Case{"--headless --scene NoSuchScene", "Map_8, Bench)"},
                          Case{"--headless --exit-after-race --quit-after 30", "--exit-after-race needs --race N, --replay FILE, --host or --join"},
                          Case{"--headless --screenshot x.png --at 3 --quit-after 2", "--at 3 is after --quit-after 2"},
                          Case{"--headless --distance 750", "--distance needs --race N"},
                          Case{"--headless --enemies 2", "--enemies needs --race N"},
                          Case{"--headless --level 3", "--level needs --race N"},
                          Case{"--headless --race 1 --scene MainScene", "--scene and --race cannot be used together"},
                          Case{"--headless --scene ''", "--scene needs a value (NAME), not an empty text"},
                          Case{"--headless --scene=", "--scene needs a value"},
                          Case{"--headless --prefs ''", "--prefs needs a value (PATH), not an empty text"},
                          Case{"--headless --screenshot ''", "--screenshot needs a value"},
                          Case{"--headless --replay x.crrace --race 1", "--race cannot go with it"},
                          Case{"--headless --replay x.crrace --autodrive", "--autodrive cannot go with it"},
                          Case{"--headless --replay x.crrace --record y.crrace", "--replay and --record cannot"},
                          Case{"--headless --host --record y.crrace", "--record keeps single-player races"},
                          Case{"--headless --replay /nonexistent/race.crrace", "/nonexistent/race.crrace: no such file"}}) {
        SCOPED_TRACE(c.args);
        const Outcome run = Crestrun(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

TEST(App, BenchFramesRunsARaceAndPrintsItsFiguresAsOneLine) {
    // Standard error is left out, so that log lines there cannot come before the figures and break
    // the check on how the output begins.
    const Outcome run = RunGame("--headless --bench-frames 120 --enemies 2", {}, /*withStderr=*/false);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Searching backwards from position 0 can match at the very start alone, so this tests for a
    // prefix. The measured values differ between machines, which is why the names are checked and
    // not the numbers.
    EXPECT_EQ(run.output.rfind("{\"frames\":120,\"fps\":", 0), 0u) << run.output;
    for (const char* field : {"\"frame_ms_median\":", "\"frame_ms_p95\":", "\"frame_ms_p99\":", "\"cpu_ms_per_frame\":",
                              "\"peak_rss_mib\":"})
        EXPECT_NE(run.output.find(field), std::string::npos) << field << " in " << run.output;
}

// FirstScene is given by name and no race is started, so the time limit is what ends this run.
TEST(App, QuitAfterEndsAHeadlessRunCleanly) {
    const Outcome run = Crestrun("--headless --quit-after 0.5 --scene FirstScene");
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST(App, WithoutADisplayTheGameSaysToRunHeadless) {
    // Unsetting both display variables hides the display of the machine running the test;
    // unsetting SDL_VIDEODRIVER keeps an inherited dummy driver from letting the window open after
    // all.
    const Outcome run = Crestrun("--quit-after 0.1", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("cannot open a window ("), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("run with --headless to play without one"), std::string::npos) << run.output;
}

}  // namespace
