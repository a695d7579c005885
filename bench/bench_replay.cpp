// Race replays: are they exact, how big are they, what does recording cost?
//
//   exactness  8 tracks x N fresh seeds x {the driving aid, a hold-gas driver, the keyboard script
//              tests/play/race-keys.play with its pauses and buttons}, and two races that start
//              behind a full-screen advert (tests/play/three-races.play), each raced by the game
//              headless with --record and played back with --replay --headless
//              --exit-after-race: the two summary lines must be the same to the bit. With
//              --display :NN (an X server such as Xvfb) the keyboard race is also played in a
//              window, and so are the menus and two races by keyboard (tests/play/menu-race-keys.play),
//              the second replayed from the last-race file they leave.
//   size       bytes of the controls and the ghost per minute of race, mean and largest.
//   cost       the recorder's own time per frame over a headless race's frame time, in process
//              (1000 m, five opponents, the driving aid), median of several races.
//
//   bench/bench_replay [--seeds N, default 6] [--jobs N, default 4] [--display :NN] [--cost-runs N]
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiSystem.h"
#include "race/GameManagerOffline.h"
#include "race/RaceRecorder.h"
#include "race/RaceRecording.h"
#include "scenes/GameScenes.h"
#include "scenes/LaunchOptions.h"
#include "scenes/RaceSession.h"
#include "state/GameController.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = fs::path(CREST_BINARY).parent_path().parent_path().string();

struct Outcome {
    int exitCode = -1;
    std::string out;
};

Outcome Run(const std::string& command) {
    Outcome o;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 8192> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) o.out += buffer.data();
        const int status = ::pclose(pipe);
        o.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return o;
}

std::string SummaryLine(const std::string& text) {
    std::istringstream in(text);
    std::string line, last;
    while (std::getline(in, line))
        if (line.starts_with("{\"map\"")) last = line;
    return last;
}

struct Case {
    std::string name;     // for the report
    std::string env;      // before the program
    std::string args;     // the live race
    bool fromLastRace = false;  // compare with the summary kept in the last-race file
};

struct Result {
    bool matched = false;
    bool liveFailed = false;
    std::string why;
    double bytesPerMinute = 0.0;
};

Result Check(const Case& c, const fs::path& folder) {
    Result r;
    fs::create_directories(folder);
    const fs::path prefs = folder / "prefs.json";
    const fs::path file = c.fromLastRace ? folder / "replays" / "last-race.crrace" : folder / "race.crrace";
    const std::string record = c.fromLastRace ? "" : " --record '" + file.string() + "'";
    // A race that never ends (a vehicle stuck for good) is the live race's trouble, not the
    // replay's: it is counted apart. 20 minutes of race is far past any finish.
    const Outcome live = Run(c.env + " '" CREST_BINARY "' --prefs '" + prefs.string() + "' --quit-after 1200 " + c.args +
                             record + " 2>/dev/null");
    if (live.exitCode != 0 || (!c.fromLastRace && SummaryLine(live.out).empty())) {
        r.liveFailed = true;
        r.why = live.exitCode != 0 ? "the live race exited " + std::to_string(live.exitCode) : "the live race did not finish";
        return r;
    }
    const DecodedRecording decoded = LoadRecording(file.string());
    if (!decoded.recording) {
        r.why = decoded.error;
        return r;
    }
    const std::string liveLine = c.fromLastRace ? decoded.recording->summary : SummaryLine(live.out);
    const Outcome replay = Run("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" CREST_BINARY "' --headless --exit-after-race --replay '" +
                               file.string() + "' 2>&1");
    const std::string replayLine = SummaryLine(replay.out);
    r.matched = replay.exitCode == 0 && !liveLine.empty() && replayLine == liveLine;
    if (!r.matched) r.why = "replay exit " + std::to_string(replay.exitCode) + "\n  live:   " + liveLine + "\n  replay: " + replay.out;
    const double minutes = decoded.recording->frames * decoded.recording->frameSec / 60.0;
    r.bytesPerMinute = minutes > 0.0 ? static_cast<double>(decoded.recording->InputAndGhostBytes()) / minutes : 0.0;
    return r;
}

// --- cost, in process ------------------------------------------------------------------------

struct CostRun {
    double frameUs = 0.0;
    double recordUs = 0.0;
};

CostRun MeasureCost(int track) {
    eng::PreferenceStore::Global().OpenInMemory();
    GameController::ResetClassStateForTests();
    GameManagerOffline::sVehicles.clear();
    eng::Time::SetTimeScale(1.0f);
    eng::Engine engine;
    eng::InputSystem input{eng::InputSystem::Def{.pollSdl = false}};
    eng::UiSystem ui;
    eng::PhysicsWorld physics;
    engine.AddSystem(&input);
    engine.AddSystem(&ui);
    engine.AddSystem(&physics);
    RegisterGameScenes(engine);
    LaunchOptions::Set("autodrive", "");
    RaceLaunch launch;
    launch.race = track;
    launch.distance = 1000;
    if (std::string why = StartRace(engine, launch); !why.empty()) {
        std::fprintf(stderr, "bench_replay: %s\n", why.c_str());
        std::exit(1);
    }
    const auto start = std::chrono::steady_clock::now();
    int frames = 0;
    double recorded = 0.0;
    while (frames < 60 * 600) {
        engine.RunFrame();
        ++frames;
        const RaceRecorder* recorder = RaceRecorder::Current();
        if (recorder) recorded = recorder->CostSec();
        if (recorder && recorder->IsFinished()) break;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine.RemoveSystem(&physics);
    engine.RemoveSystem(&ui);
    engine.RemoveSystem(&input);
    return {wall / frames * 1e6, recorded / frames * 1e6};
}

}  // namespace

int main(int argc, char** argv) {
    eng::Resources::SetRoot(CREST_RESOURCES);
    int seeds = 6, jobs = 4, costRuns = 5;
    std::string display;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--seeds" && i + 1 < argc) seeds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--jobs" && i + 1 < argc) jobs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--cost-runs" && i + 1 < argc) costRuns = std::max(1, std::atoi(argv[++i]));
        else if (a == "--display" && i + 1 < argc) display = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_replay [--seeds N] [--jobs N] [--display :NN] [--cost-runs N]\n");
            return 2;
        }
    }
    std::random_device device;
    std::mt19937 rng(device());
    const std::string headless = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy";
    const std::string keys = kSource + "/tests/play/race-keys.play";
    const int distances[] = {250, 500, 1000};
    std::vector<Case> cases;
    for (int track = 0; track < 8; ++track)
        for (int s = 0; s < seeds; ++s) {
            const std::string seed = std::to_string(rng());
            const std::string race = "--headless --exit-after-race --race " + std::to_string(track) + " --seed " + seed +
                                     " --enemies " + std::to_string(rng() % 6) + " --level " + std::to_string(rng() % 6);
            const std::string vehicle = " --vehicle " + std::to_string(rng() % 13);
            const std::string where = "track " + std::to_string(track) + " seed " + seed;
            cases.push_back({"aid, " + where, headless,
                             race + vehicle + " --autodrive --distance " + std::to_string(distances[rng() % 3])});
            cases.push_back({"hold-gas, " + where, headless,
                             race + vehicle + " --hold-gas --distance " + std::to_string(distances[rng() % 3])});
            // The script cannot call the fuel service: the Mini Car over 200 m does not run dry.
            cases.push_back({"keys, " + where, headless, race + " --distance 200 --play '" + keys + "'"});
        }
    // The third race start of a run shows a full-screen advert, and the race waits behind it.
    for (int track : {2, 5})
        cases.push_back({"behind an advert, track " + std::to_string(track), headless,
                         "--headless --race " + std::to_string(track) + " --distance 250 --hold-gas --seed " +
                             std::to_string(rng()) + " --play '" + kSource + "/tests/play/three-races.play'",
                         true});
    if (!display.empty()) {
        const std::string window = "DISPLAY=" + display + " SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy";
        for (int track : {1, 6}) {
            const std::string seed = std::to_string(rng());
            cases.push_back({"window keys, track " + std::to_string(track) + " seed " + seed, window,
                             "--exit-after-race --race " + std::to_string(track) + " --seed " + seed + " --distance 200 --play '" + keys + "'"});
        }
        cases.push_back({"window, the menus and two races by keyboard (menu-race-keys.play)", window,
                         "--play '" + kSource + "/tests/play/menu-race-keys.play'", true});
    }

    const fs::path root = fs::temp_directory_path() / ("bench-replay-" + std::to_string(::getpid()));
    std::vector<Result> results(cases.size());
    std::atomic<std::size_t> next{0};
    // Headless races side by side; the window races after them one at a time, as a player's
    // screen shows one game (several windows on one X server under load miss their frames).
    const std::size_t headlessCount = static_cast<std::size_t>(
        std::count_if(cases.begin(), cases.end(), [](const Case& c) { return c.env.find("DISPLAY=") == std::string::npos; }));
    std::vector<std::thread> workers;
    for (int j = 0; j < jobs; ++j)
        workers.emplace_back([&] {
            for (std::size_t i; (i = next++) < headlessCount;) results[i] = Check(cases[i], root / std::to_string(i));
        });
    for (std::thread& t : workers) t.join();
    for (std::size_t i = headlessCount; i < cases.size(); ++i) results[i] = Check(cases[i], root / std::to_string(i));
    fs::remove_all(root);

    int matched = 0, replayed = 0, liveFailed = 0;
    double sumSize = 0.0, maxSize = 0.0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (results[i].liveFailed) {
            ++liveFailed;
            std::printf("NOT RACED %s: %s\n", cases[i].name.c_str(), results[i].why.c_str());
            continue;
        }
        ++replayed;
        if (results[i].matched) ++matched;
        else std::printf("MISMATCH %s: %s\n", cases[i].name.c_str(), results[i].why.c_str());
        sumSize += results[i].bytesPerMinute;
        maxSize = std::max(maxSize, results[i].bytesPerMinute);
    }
    std::printf("exactness: %d of %d replays gave the recorded summary line to the bit (%.1f %%)%s\n", matched, replayed,
                replayed ? 100.0 * matched / replayed : 0.0, display.empty() ? " [no window runs: give --display]" : "");
    if (liveFailed) std::printf("  %d live races did not reach their result card and were not replayed\n", liveFailed);
    std::printf("size: controls and ghost %.2f KB per minute of race on average, %.2f KB at most (budget 16)\n",
                replayed ? sumSize / replayed / 1024.0 : 0.0, maxSize / 1024.0);

    std::vector<CostRun> costs;
    for (int i = 0; i < costRuns; ++i) costs.push_back(MeasureCost(i % 8));
    std::sort(costs.begin(), costs.end(), [](const CostRun& a, const CostRun& b) {
        return a.recordUs / a.frameUs < b.recordUs / b.frameUs;
    });
    const CostRun& median = costs[costs.size() / 2];
    std::printf("cost: recording takes %.2f us of a %.1f us headless frame (%.2f %%; %.2f to %.2f %% over %d races)\n",
                median.recordUs, median.frameUs, 100.0 * median.recordUs / median.frameUs,
                100.0 * costs.front().recordUs / costs.front().frameUs, 100.0 * costs.back().recordUs / costs.back().frameUs,
                costRuns);
    return matched == replayed ? 0 : 1;
}
