// A whole single-player race as a player's device runs it: 1000 m on a track with five opponents
// and the driving aid at the pedals. Prints
//   - simulated race seconds per wall second, headless without rendering, start to result panel;
//   - the cost of one frame drawn to the 1280x720 offscreen target (mean and 95th percentile over
//     the first 40 s of the race, when the field is still together on screen);
//   - the process's peak memory.
//
// The headless race runs several times (a single 0.1 s run is at the mercy of the scheduler); the
// figure is the median, with the range beside it. "all" runs every track and adds a line over all.
//
//   bench/bench_race [track 0..7 | all, default 0] [--runs N, default 5] [--headless]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiSystem.h"
#include "race/GameManagerOffline.h"
#include "scenes/GameScenes.h"
#include "scenes/LaunchOptions.h"
#include "scenes/RaceSession.h"
#include "state/GameController.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One engine with the game's systems; with a renderer when drawing is measured.
struct Game {
    eng::Engine engine;
    eng::InputSystem input{eng::InputSystem::Def{.pollSdl = false}};
    eng::UiSystem ui;
    std::unique_ptr<eng::Renderer> renderer;
    // Declared last so it ends first: the bodies then simply let go when the scene's objects end.
    eng::PhysicsWorld physics;

    explicit Game(bool draw) {
        engine.AddSystem(&input);
        engine.AddSystem(&ui);
        engine.AddSystem(&physics);
        if (draw) {
            eng::RendererDef def;
            def.backend = eng::RendererDef::Backend::Offscreen;
            eng::Renderer::Created created = eng::Renderer::Create(def);
            if (!created.renderer) {
                std::fprintf(stderr, "bench_race: %s\n", created.error.c_str());
                std::exit(1);
            }
            renderer = std::move(created.renderer);
            renderer->AddPass(&ui);
            engine.AddSystem(renderer.get());
        }
        RegisterGameScenes(engine);
    }
    ~Game() {
        if (renderer) engine.RemoveSystem(renderer.get());
        engine.RemoveSystem(&physics);
        engine.RemoveSystem(&ui);
        engine.RemoveSystem(&input);
    }
};

void FreshState() {
    eng::PreferenceStore::Global().OpenInMemory();
    eng::PreferenceStore::Global().DeleteAll();
    GameController::ResetClassStateForTests();
    GameManagerOffline::sVehicles.clear();
    eng::Time::SetTimeScale(1.0f);
    eng::Random::Seed(2024);
}

bool ResultShown() {
    const eng::GameObject* panel = eng::FindObject("HUD/PanelFinish");
    return panel && panel->ActiveInHierarchy();
}

struct HeadlessRun {
    double simulatedPerWall = 0.0;
    double microsPerFrame = 0.0;
};

// The whole race, start to result panel, with nothing drawn.
HeadlessRun RunHeadless(const RaceLaunch& launch, bool report) {
    constexpr int kMaxFrames = 60 * 600;
    FreshState();
    Game game(false);
    if (std::string why = StartRace(game.engine, launch); !why.empty()) {
        std::fprintf(stderr, "bench_race: %s\n", why.c_str());
        std::exit(1);
    }
    const Clock::time_point start = Clock::now();
    int frames = 0;
    while (!ResultShown() && frames < kMaxFrames) {
        game.engine.RunFrame();
        ++frames;
    }
    const double wall = Seconds(Clock::now() - start);
    if (report) {
        std::printf("track %d, 1000 m, 5 opponents, autodrive: player %s in %.1f s of race time (rank %d)\n",
                    launch.race, ResultShown() ? "finished" : "did NOT finish", GameController::PlayerTime(),
                    GameController::PlayerRank());
    }
    return {frames * eng::Time::kFrameDeltaTime / wall, wall / frames * 1e6};
}

// Median and range of the runs, as one line.
void PrintHeadless(const char* what, std::vector<HeadlessRun> runs) {
    std::sort(runs.begin(), runs.end(),
              [](const HeadlessRun& a, const HeadlessRun& b) { return a.simulatedPerWall < b.simulatedPerWall; });
    const HeadlessRun& median = runs[runs.size() / 2];
    std::printf("%s headless, no rendering: %.0f simulated s per wall s (%.0f to %.0f over %zu runs; %.1f us per "
                "frame)\n",
                what, median.simulatedPerWall, runs.front().simulatedPerWall, runs.back().simulatedPerWall,
                runs.size(), median.microsPerFrame);
}

}  // namespace

int main(int argc, char** argv) {
    int firstTrack = 0;
    int lastTrack = 0;
    int runs = 5;
    bool draw = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--headless") {
            draw = false;
        } else if (arg == "all") {
            firstTrack = 0;
            lastTrack = 7;
        } else {
            firstTrack = lastTrack = std::atoi(arg.c_str());
        }
    }
    eng::Resources::SetRoot(CREST_RESOURCES);
    LaunchOptions::Set("autodrive", "");

    std::vector<HeadlessRun> everyRun;
    for (int track = firstTrack; track <= lastTrack; ++track) {
        const RaceLaunch launch{.race = track, .distance = 1000, .enemies = 5, .level = 0, .vehicle = 0};
        std::vector<HeadlessRun> trackRuns;
        for (int run = 0; run < runs; ++run) trackRuns.push_back(RunHeadless(launch, run == 0));
        const std::string what = "track " + std::to_string(track) + ",";
        PrintHeadless(what.c_str(), trackRuns);
        everyRun.insert(everyRun.end(), trackRuns.begin(), trackRuns.end());
    }
    if (firstTrack != lastTrack) PrintHeadless("all tracks,", everyRun);
    if (!draw) return 0;
    const RaceLaunch launch{.race = firstTrack, .distance = 1000, .enemies = 5, .level = 0, .vehicle = 0};

    // Drawn to the offscreen target: the opening 40 s, the busiest picture of the race.
    {
        FreshState();
        Game game(true);
        if (std::string why = StartRace(game.engine, launch); !why.empty()) return 1;
        std::vector<double> costs;
        for (int i = 0; i < 60 * 40; ++i) {
            const Clock::time_point start = Clock::now();
            game.engine.RunFrame();
            costs.push_back(Seconds(Clock::now() - start) * 1e3);
        }
        // The first frames rasterise every picture once; the steady state is what a player sees.
        costs.erase(costs.begin(), costs.begin() + 60);
        double sum = 0.0;
        for (double c : costs) sum += c;
        std::sort(costs.begin(), costs.end());
        std::printf("rendering to 1280x720 offscreen: %.2f ms per frame mean, %.2f ms at the 95th percentile "
                    "(%.0f frames per second of drawing)\n",
                    sum / costs.size(), costs[costs.size() * 95 / 100], 1e3 * costs.size() / sum);
    }

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %.1f MB\n", usage.ru_maxrss / 1024.0);
    return 0;
}
