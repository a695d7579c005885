/*
 * Turns the argument list into Options by looking each flag up in one table and running that row's
 * apply function. Arguments are handled left to right and the first error stops the parse; after
 * the loop come the defaults that depend on several flags, then the checks on combinations.
 * Several rows also write outside Options while parsing (launch options, config, the random
 * generator, the replay recorder), so those effects have already happened when a later argument or
 * check fails. The help text is built from the same table.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

#include "engine/core/Random.h"
#include "engine/platform/Files.h"
#include "engine/resources/Config.h"
#include "scenes/LaunchOptions.h"
#include "scenes/NetworkLaunch.h"
#include "race/RaceReplays.h"
#include "scenes/RaceSession.h"

namespace app {
namespace {

using Apply = std::function<std::string(Options&, const std::string&)>;  // returns an error, or ""

// One row of the table. The three texts are views, so they must refer to storage that outlives the
// table, as string literals do. apply receives an empty text for a flag without a value, and
// whatever non-empty text it returns becomes the error message.
struct Flag {
    std::string_view name;       // without the leading "--"
    std::string_view valueName;  // empty: the flag takes no value
    std::string_view help;
    Apply apply;
};

// The whole text must be a number: "1.5" passes, while "1.5s" stops at the 's' and is refused. The
// empty text needs its own test because strtod then stops on the terminator, which looks like a
// complete parse; "inf" and "nan" do parse and are caught by isfinite. out keeps its old value on
// failure.
std::string Seconds(const std::string& text, double& out) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(v) || v < 0.0)
        return "'" + text + "' is not a number of seconds (0 or more)";
    out = v;
    return {};
}

// "1560x720": a screen shape to look at. Phones run from 4:3 to beyond 20:9; anything this side of
// 8K that still holds the HUD's reference frame in its shorter side is fair.
std::string ScreenSize(const std::string& text, int& width, int& height) {
    int w = 0, h = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto [x, wError] = std::from_chars(begin, end, w);
    // For "1560x720" the first parse stops at the 'x' with w = 1560. Testing x against end first
    // matters for a bare "1560", where there is no character left to read.
    if (wError == std::errc{} && x != end && (*x == 'x' || *x == 'X')) {
        const auto [last, hError] = std::from_chars(x + 1, end, h);
        // The second parse must reach the end, so "1560x720px" is refused. Both results are
        // written together only after both ranges hold, so a refused size leaves the defaults in
        // place.
        if (hError == std::errc{} && last == end && w >= 320 && w <= 7680 && h >= 240 && h <= 4320) {
            width = w;
            height = h;
            return {};
        }
    }
    return "'" + text + "' is not a screen size (WIDTHxHEIGHT in pixels, 320x240 to 7680x4320)";
}

// Values the game reads itself, kept by name: {"race", "N", "...", Keep("race")}.
[[maybe_unused]] Apply Keep(std::string name) {
    return [name](Options& o, const std::string& v) {
        o.extra.emplace_back(name, v);
        return std::string{};
    };
}

// Values the game reads itself, also handed to the game's launch options as they are parsed:
// {"vehicle", "V", "...", Game("vehicle", LaunchOptions::CheckVehicle)}. check returns an error.
Apply Game(std::string name, std::string (*check)(std::string_view) = nullptr) {
    // The name and the check are captured by value because the returned function lives on in the
    // table after this call ends.
    return [name, check](Options& o, const std::string& v) {
        // Runs before either store, so a refused value reaches neither extra nor the launch
        // options. Rows without a check, such as "join", take the text as it is.
        if (check)
            if (std::string why = check(v); !why.empty()) return why;
        o.extra.emplace_back(name, v);
        LaunchOptions::Set(name, v);
        return std::string{};
    };
}

// The generator behind opponent speeds and the roster start, so that a run can be repeated.
std::string SeedRandom(Options&, const std::string& text) {
    std::uint64_t seed = 0;
    // Parsing into an unsigned type refuses a minus sign, and a number too large for 64 bits comes
    // back as an error instead of wrapping. Comparing end with the end of the text refuses
    // trailing characters such as "12abc".
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return "'" + text + "' is not a seed (a whole number, 0 or more)";
    eng::Random::Seed(seed);
    // The recorder is given the same seed as the generator, so the two calls must stay in step.
    RaceReplays::FirstSeed(seed);
    return {};
}

std::string BenchFrames(Options& o, const std::string& text) {
    long frames = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frames);
    // Zero is refused because benchFrames = 0 in Options means that no benchmark was asked for.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || frames < 1 || frames > 10000000)
        return "'" + text + "' is not a number of frames (1 or more)";
    o.benchFrames = frames;
    // Set in the launch options only, not in o.extra, so CheckCombinations does not see it as an
    // --autodrive the user typed.
    LaunchOptions::Set("autodrive", "");
    return {};
}

// One row per flag.
const std::vector<Flag>& Flags() {
    // Built once, on the first call, and never changed afterwards, so ParseCommandLine can hold a
    // pointer to a row. The order of the rows is the order of the help text.
    static const std::vector<Flag> flags = {
        {"headless", "", "no window and no audio device; frames run as fast as possible",
         [](Options& o, const std::string&) { o.headless = true; return std::string{}; }},
        {"realtime", "", "with --headless: frames follow the wall clock (60 per second)",
         [](Options& o, const std::string&) { o.realtime = true; return std::string{}; }},
        {"prefs", "PATH", "preference file to use (default: the user data folder's prefs.json)",
         [](Options& o, const std::string& v) { o.prefsPath = v; return std::string{}; }},
        {"quit-after", "SECONDS", "exit (code 0) once this much unscaled time has run",
         [](Options& o, const std::string& v) { return Seconds(v, o.quitAfterSec); }},
        {"screenshot", "PATH", "save the frame shown at --at to PATH (PNG)",
         [](Options& o, const std::string& v) { o.screenshotPath = v; return std::string{}; }},
        {"at", "SECONDS", "unscaled time of the --screenshot frame (default 0: the first frame)",
         [](Options& o, const std::string& v) { return Seconds(v, o.screenshotAtSec); }},
        {"size", "WxH", "window and offscreen size in pixels (default 1280x720), to see other screen shapes",
         [](Options& o, const std::string& v) { return ScreenSize(v, o.width, o.height); }},
        {"scene", "NAME", "start in this scene instead of the first one",
         [](Options& o, const std::string& v) { o.scene = v; return std::string{}; }},
        {"play", "FILE", "play a script of timed input on the real scenes (see tests/play/example.play)",
         [](Options& o, const std::string& v) { o.playPath = v; return std::string{}; }},
        {"vehicle", "V", "the player's vehicle, 0..12 (for --scene Bench and races)",
         Game("vehicle", LaunchOptions::CheckVehicle)},
        {"autodrive", "", "a driving aid presses the player's pedals", Game("autodrive")},
        {"hold-gas", "", "a driver that only holds the gas (and calls the fuel service), as a new player",
         Game("hold-gas")},
        {"report", "", "at exit, print one JSON line about the player's vehicle", Game("report")},
        {"race", "N", "skip the menus: a single-player race on track N (0..7)", Game("race", CheckRaceFlag)},
        {"distance", "M", "race distance in metres for --race (50..1000; default 500)",
         Game("distance", CheckDistanceFlag)},
        {"enemies", "K", "opponents for --race (0..5; default 5)", Game("enemies", CheckEnemiesFlag)},
        {"level", "L", "opponent level for --race (0..5; default 0)", Game("level", CheckLevelFlag)},
        {"exit-after-race", "", "when the result panel opens, print the race as one JSON line and exit 0",
         Game("exit-after-race")},
        {"ads-no-fill", "", "the demo ad network fills no request: no banner, full-screen or rewarded advert",
         [](Options&, const std::string&) { eng::Config::Set("ads.noFill", "1"); return std::string{}; }},
        {"ads-delay", "SECONDS", "how long the demo ad network takes to load an advert (default 1.5)",
         [](Options&, const std::string& v) {
             double sec = 0.0;
             if (std::string why = Seconds(v, sec); !why.empty()) return why;
             // Checked before the conversion to milliseconds, which keeps the result at 60000 or
             // less and well inside an int. A value of 1.5 is stored as "1500"; rounding keeps a
             // product that falls just under a whole number from losing a millisecond.
             if (sec > 60.0) return "'" + v + "' is more than 60 seconds";
             eng::Config::Set("ads.loadDelayMs", std::to_string(static_cast<int>(std::lround(sec * 1000.0))));
             return std::string{};
         }},
        {"host", "", "host a multiplayer game at once", Game("host")},
        {"join", "ADDRESS", "join the multiplayer game hosted at ADDRESS at once", Game("join")},
        {"name", "NAME", "the profile name for this run, not stored (1..32 characters, cleaned as a typed name)", Game("name", CheckNameFlag)},
        {"net-stats", "", "multiplayer benchmarks: log the first race frame and the host's bytes per client",
         Game("net-stats")},
        {"ready", "", "multiplayer: say ready as soon as the lobby shows", Game("ready")},
        {"players", "N", "host: start the countdown once N players (1..4) are ready (default 1)",
         Game("players", CheckPlayersFlag)},
        {"max-players", "N", "host: lobby places (1..16; default 4: more than five share the six colours)",
         Game("max-players", CheckMaxPlayersFlag)},
        {"rejoin-grace", "SEC", "how long a player whose connection dropped keeps a place (0..600; default: config.json, 60)",
         Game("rejoin-grace", CheckRejoinGraceFlag)},
        {"port", "N", "the game port to host on or join (default: config.json, 7777)", Game("port", CheckPortFlag)},
        {"discovery-address", "ADDR", "send LAN discovery broadcasts to ADDR (default: each interface's subnet)",
         Game("discovery-address", CheckDiscoveryAddressFlag)},
        {"record", "FILE", "save the race (its controls, the player's run and its result) to FILE as well",
         [](Options& o, const std::string& v) {
             // The path is kept in Options for the combination checks, and also handed to the
             // recorder straight away.
             o.recordPath = v;
             RaceReplays::RecordTo(v);
             return std::string{};
         }},
        {"replay", "FILE", "play a recorded race back exactly (with --headless --exit-after-race: its summary line)",
         [](Options& o, const std::string& v) { o.replayPath = v; return std::string{}; }},
        {"seed", "N", "seed the random numbers (opponent speeds, roster) so that a run repeats", SeedRandom},
        {"renderer", "WHICH", "where a window is drawn: auto (the GPU where there is one), gpu or software",
         [](Options& o, const std::string& v) {
             // The comparison is exact, so "GPU" in capitals is refused.
             if (v != "auto" && v != "gpu" && v != "software") return "'" + v + "' is not auto, gpu or software";
             o.renderer = v;
             return std::string{};
         }},
        {"fps", "", "show frames per second and the frame time in the top left corner",
         [](Options& o, const std::string&) { o.showFps = true; return std::string{}; }},
        {"bench-frames", "N", "run N frames as fast as they draw (a race with --autodrive unless --race or --scene "
                              "says otherwise) and print their figures as one JSON line",
         BenchFrames},
        {"help", "", "show this help",
         [](Options& o, const std::string&) { o.help = true; return std::string{}; }},
    };
    return flags;
}

// Formats seconds for messages without padding zeros: 3.0 becomes "3" and 2.5 stays "2.5", where
// std::to_string would give "3.000000".
std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Flags that only mean something together with another one: alone they would be ignored, or
// leave a headless run that never ends.
std::string CheckCombinations(const Options& o) {
    // Only the presence of a flag counts here, not its value or its place on the command line. The
    // first rule that fails supplies the message, so the order of the rules decides what the user
    // reads when several are broken.
    const bool race = o.Extra("race").has_value();
    const bool joins = o.Extra("join").has_value();
    const bool networked = joins || o.Extra("host").has_value();
    for (const char* needsRace : {"distance", "enemies", "level"})
        if (!race && o.Extra(needsRace)) return "--" + std::string(needsRace) + " needs --race N";
    // A client races the host's choice: its own race setup would be ignored.
    if (joins && race) return "--race goes with --host: a client races the host's track";
    const bool replay = !o.replayPath.empty();
    if (replay) {
        // A replay is refused alongside anything that would set up or drive a race of its own.
        // "vehicle" is not in this list, but the vehicle rule below refuses it too, since a replay
        // is none of the cases it accepts.
        for (const char* setup : {"race", "host", "join", "autodrive", "hold-gas"})
            if (o.Extra(setup)) return "--replay plays the race it holds: --" + std::string(setup) + " cannot go with it";
        if (!o.playPath.empty()) return "--replay plays the race it holds: --play cannot go with it";
        if (!o.recordPath.empty()) return "--replay and --record cannot be used together";
        if (!o.scene.empty()) return "--scene and --replay cannot be used together";
    }
    if (!race && !networked && !replay && o.Extra("exit-after-race"))
        return "--exit-after-race needs --race N, --replay FILE, --host or --join";
    if (networked && !o.recordPath.empty()) return "--record keeps single-player races: not with --host or --join";
    for (const char* needsLobby : {"ready", "players", "max-players"})
        if (!networked && o.Extra(needsLobby)) return "--" + std::string(needsLobby) + " needs --host or --join";
    if (joins && (o.Extra("players") || o.Extra("max-players"))) return "--players and --max-players go with --host";
    // The vehicle is chosen for a race, the test strip or a multiplayer game; anywhere else the
    // menus' own choice would win without a word.
    if (o.Extra("vehicle") && !race && !networked && o.scene != "Bench")
        return "--vehicle needs --race N, --scene Bench, --host or --join";
    // The track that ParseCommandLine adds for a benchmark cannot trip this rule, because it is
    // added only when no scene was given.
    if (race && !o.scene.empty()) return "--scene and --race cannot be used together (--race starts on its track)";
    if (o.Extra("host") && o.Extra("join")) return "--host and --join cannot be used together";
    // A negative quitAfterSec means no time limit, so there is nothing to compare. With a limit,
    // --at 5 --quit-after 3 is refused, while equal times pass.
    if (!o.screenshotPath.empty() && o.quitAfterSec >= 0.0 && o.screenshotAtSec > o.quitAfterSec)
        return "--at " + Number(o.screenshotAtSec) + " is after --quit-after " + Number(o.quitAfterSec) +
               ": the run would end before the screenshot";
    // Writing a picture into a FIFO waits for a reader for ever (and in a call no signal ends).
    if (!o.screenshotPath.empty()) {
        std::string why;
        // A path that does not exist yet or an ordinary file is accepted. The other kinds end the
        // check with their own message, and why is used only for the unknown kind.
        switch (eng::Platform::KindOf(o.screenshotPath, &why)) {
            case eng::Platform::FileKind::Missing:
            case eng::Platform::FileKind::Regular: break;
            case eng::Platform::FileKind::Directory: return "--screenshot " + o.screenshotPath + " is a folder";
            case eng::Platform::FileKind::Special:
                return "--screenshot " + o.screenshotPath + " is not a regular file (a FIFO, a device or a socket)";
            case eng::Platform::FileKind::Unknown: return "--screenshot: " + why;
        }
    }
    return {};
}

}  // namespace

// Searches from the back, so the last use of a repeated flag wins: --race 2 --race 5 gives "5". A
// flag without a value is stored with an empty text, so test has_value() to learn whether it was
// given, not whether the text is empty.
std::optional<std::string> Options::Extra(std::string_view name) const {
    for (auto it = extra.rbegin(); it != extra.rend(); ++it)
        if (it->first == name) return it->second;
    return std::nullopt;
}

// args must hold only what follows the program name, since a first entry without dashes is
// reported as an unexpected argument. On failure the options hold whatever was parsed up to that
// point, so read error before using them.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    Options& o = result.options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (arg == "-h") arg = "--help";
        if (!arg.starts_with("--")) {
            result.error = "unexpected argument '" + arg + "'";
            return result;
        }
        std::string name = arg.substr(2);
        std::optional<std::string> value;
        // Splits at the first '=' only, so a value may contain more of them: "--prefs=a=b" gives
        // the path "a=b". The value is copied before name is cut short, as the cut would drop it.
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const Flag* flag = nullptr;
        for (const Flag& f : Flags())
            if (f.name == name) flag = &f;
        if (!flag) {
            result.error = "unknown option '--" + name + "'";
            return result;
        }
        if (flag->valueName.empty()) {
            // The optional is set even for "--fps=", so that form is refused as well as "--fps=1".
            if (value) {
                result.error = "--" + name + " takes no value";
                return result;
            }
            value = "";
        } else if (!value) {
            if (i + 1 >= args.size()) {
                result.error = "--" + name + " needs a value (" + std::string(flag->valueName) + ")";
                return result;
            }
            // Advancing i uses up the next argument, so the loop does not read it as a flag. It is
            // taken as it stands, even when it begins with dashes.
            value = args[++i];
        }
        // An empty value would quietly mean "none": --prefs "" the player's own save, --scene ""
        // the title, --screenshot "" no picture.
        if (!flag->valueName.empty() && value->empty()) {
            result.error = "--" + name + " needs a value (" + std::string(flag->valueName) + "), not an empty text";
            return result;
        }
        // Every path to here has filled value. Rows take effect in the order given, so a repeated
        // flag that writes a plain field of Options overwrites the earlier value.
        if (std::string why = flag->apply(o, *value); !why.empty()) {
            result.error = "--" + name + ": " + why;
            return result;
        }
    }
    // The default of -1 marks --at as not given, so an explicit --at 0 without a picture path is
    // still reported.
    if (o.screenshotAtSec >= 0.0 && o.screenshotPath.empty()) {
        result.error = "--at needs --screenshot PATH";
        return result;
    }
    if (!o.screenshotPath.empty() && o.screenshotAtSec < 0.0) o.screenshotAtSec = 0.0;
    // The frame benchmark measures a race unless told what else to run.
    if (o.benchFrames > 0 && o.scene.empty() && !o.Extra("race")) {
        // Stored in both places, as a typed --race would be, and before the combination checks. So
        // --bench-frames 600 --distance 300 passes as a race on track 0, while adding --join is
        // refused as if --race had been typed.
        o.extra.emplace_back("race", "0");
        LaunchOptions::Set("race", "0");
    }
    // Runs for --help as well, so help can be true while error is not empty.
    result.error = CheckCombinations(o);
    return result;
}

std::string HelpText(std::string_view program) {
    std::string text = "usage: " + std::string(program) + " [options]\n\noptions:\n";
    for (const Flag& f : Flags()) {
        std::string left = "  --" + std::string(f.name);
        if (!f.valueName.empty()) left += " " + std::string(f.valueName);
        // Help texts start at column 24: "  --at SECONDS" has 14 characters and is padded with 10
        // spaces. A longer left side, such as the 26 characters of "  --discovery-address ADDR",
        // gets two spaces instead, because resizing it would cut the text.
        if (left.size() < 24) left.resize(24, ' ');
        else left += "  ";
        text += left + std::string(f.help) + "\n";
    }
    return text;
}

}  // namespace app
