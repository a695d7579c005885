// The ladder of opponent levels, swept headless: tracks x levels x player vehicles x seeds, each
// race run twice with the same draws, once with the driving aid at the pedals and once with a
// driver who only holds the gas (and calls the fuel service when the tank runs dry). Every race
// runs on until all racers are through, or until the slowest has had three times the winner's
// time (at least a minute more), so that slow and stuck opponents show.
//
// Prints one row per track and level:
//   aid      the aid's wins and mean rank            gas   hold-gas mean and worst rank
//   dry      hold-gas races that needed the fuel service
//   slowest  the slowest opponent's time over the winner's (worst race)
//   stalled  opponents that never reached the finish  rear  opponents that stood on their tail
//                                                             (nose up 60 to 120 degrees) for 2 s
// then the same per level over all tracks.
//
//   bench/bench_ladder [--distance M] [--tracks A-B] [--levels A-B] [--vehicles A-B]
//                      [--seeds A-B] [--jobs N] [--races]
// Defaults: 500 m, tracks 0-7, levels 0-5, vehicle 0, seeds 1-6, 2 jobs. --races also prints
// one line per race. Jobs are separate processes (the game's state is per process).
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "engine/ui/UiSystem.h"
#include "race/GameManagerOffline.h"
#include "race/PlayerInfo.h"
#include "scenes/GameScenes.h"
#include "scenes/LaunchOptions.h"
#include "scenes/RaceSession.h"
#include "scenes/VehicleTemplates.h"
#include "state/Catalogue.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

namespace {

// The player and the five opponents that RunRace asks for. It also fixes the length of the
// per-opponent arrays in Result, which cannot grow because they lie in shared memory.
constexpr int kMaxRacers = 6;
constexpr float kRearUpDeg = 60.0f;
constexpr float kRearUpSec = 2.0f;

struct Range {
    int from = 0;
    int to = 0;
};

// One race to run. Members are filled by position in main, so their order here must match the
// braces there.
struct Case {
    int track = 0;
    int level = 0;
    int vehicle = 0;
    int seed = 0;
    bool holdGas = false;
};

// Filled by a job in shared memory; plain data only.
struct Result {
    bool done = false;
    bool playerFinished = false;
    int playerRank = 0;
    float playerTime = 0.0f;
    float playerDistance = 0.0f;
    int refuels = 0;
    int opponents = 0;
    float winnerTime = 0.0f;
    float slowestTime = 0.0f;  // slowest finished opponent
    int stalled = 0;
    int rearing = 0;
    float stalledAt[kMaxRacers] = {};
    int stalledVehicle[kMaxRacers] = {};
    int rearingVehicle[kMaxRacers] = {};
};

// Everything one race needs, built afresh for each: no renderer and no sound, and input that does
// not poll SDL, since the driver options work the pedals.
struct Game {
    eng::Engine engine;
    eng::InputSystem input{eng::InputSystem::Def{.pollSdl = false}};
    eng::UiSystem ui;
    eng::PhysicsWorld physics;  // last, so it ends first and bodies simply let go

    Game() {
        engine.AddSystem(&input);
        engine.AddSystem(&ui);
        engine.AddSystem(&physics);
        RegisterGameScenes(engine);
    }
    // A destructor's body runs before the members are destroyed, so the engine lets go of each
    // system while both still exist.
    ~Game() {
        engine.RemoveSystem(&physics);
        engine.RemoveSystem(&ui);
        engine.RemoveSystem(&input);
    }
};

// Brings an angle into the range from -180 up to but not including 180. A body that has turned
// over keeps counting, so 450 must read as 90. For -270, fmod leaves -90, adding 360 gives 270,
// and taking off 180 gives 90.
float WrapDeg(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0.0f) a += 360.0f;
    return a - 180.0f;
}

// Plays one case to its end and returns the figures. A job calls this many times in one process,
// so whatever lives outside Game has to be put back first, or one race would colour the next.
Result RunRace(const Case& c, int distance) {
    eng::PreferenceStore::Global().OpenInMemory();
    eng::PreferenceStore::Global().DeleteAll();
    GameController::ResetClassStateForTests();
    GameManagerOffline::sVehicles.clear();
    LaunchOptions::Clear();
    // Set after Clear and before StartRace, so that a single driver option is in force when the
    // race is built. The seed comes from the case alone, which gives both drivers the same draws.
    LaunchOptions::Set(c.holdGas ? "hold-gas" : "autodrive", "");
    eng::Time::SetTimeScale(1.0f);
    eng::Random::Seed(static_cast<std::uint64_t>(c.seed));

    Result r;
    Game game;
    // A non-empty string is the reason the race did not start. The result then goes back with done
    // still false.
    if (!StartRace(game.engine, {.race = c.track, .distance = distance, .enemies = 5, .level = c.level,
                                 .vehicle = c.vehicle})
             .empty())
        return r;

    std::vector<float> upright(kMaxRacers, 0.0f);
    std::vector<bool> reared(kMaxRacers, false);
    // A vehicle's place in this list is its slot in upright and reared. The pointers are good only
    // while game is alive, which covers all their uses here.
    std::vector<const VehicleController*> seen;
    float winner = -1.0f;
    // A cap of 54,000 frames, 900 s at 60 frames a second, ends a race that nobody finishes.
    // Frames before the start count towards it too.
    constexpr int kMaxFrames = 60 * 900;
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        game.engine.RunFrame();
        if (!GameController::IsRaceStarted()) continue;
        const float now = GameController::RaceTime();
        const auto& racers = GameManagerOffline::sVehicles;
        for (std::size_t i = 0; i < racers.size() && i < kMaxRacers; ++i) {
            const VehicleController* v = racers[i];
            const PlayerInfo* info = v->GetPlayerInfo();
            // Winner stays at -1 until somebody is through; after that the test fails and later
            // finishers cannot change it. The player can be the winner as well as an opponent.
            if (winner < 0.0f && info->IsPlayerFinish()) winner = info->PlayerTime();
        }
        // Per vehicle, by the order first seen (the list is re-sorted every frame).
        for (const VehicleController* v : racers) {
            if (v->gameObject().CompareTag("Player")) continue;
            auto it = std::find(seen.begin(), seen.end(), v);
            if (it == seen.end()) it = seen.insert(seen.end(), v);
            const std::size_t slot = static_cast<std::size_t>(it - seen.begin()) % kMaxRacers;
            const float noseUp = WrapDeg(v->Body()->Rotation());
            // Only a vehicle still touching the ground counts, with its nose between 60 and 120
            // degrees. One lying on its roof, near 180, is past the upper bound and is not taken
            // for rearing.
            const bool rearing = !v->IsVehicleJump() && noseUp > kRearUpDeg && noseUp < 180.0f - kRearUpDeg;
            // Setting LADDER_DEBUG to any value prints the state of a rearing vehicle at most
            // twice per simulated second, as one frame in 30 qualifies.
            if (getenv("LADDER_DEBUG") && rearing && frame % 30 == 0) std::printf("t %.1f %s x %.1f nose %.0f front %d back %d jump %d move %.0f\n", now, v->gameObject().Name().c_str(), v->gameObject().Position().x, noseUp, v->IsFrontWheelJump(), v->IsBackWheelJump(), v->IsVehicleJump(), v->Movement());
            // The time must be unbroken: one frame out of the pose sets it back to 0. Once reared
            // is set it stays set, so a vehicle that tips up several times is counted once.
            upright[slot] = rearing ? upright[slot] + static_cast<float>(eng::Time::kFrameDeltaTime) : 0.0f;
            if (upright[slot] > kRearUpSec) reared[slot] = true;
        }
        if (GameController::IsRaceCompleted()) break;
        // Below 30 s the extra minute is the longer allowance: a winner at 20 s gives the rest
        // until 80 s, not 60. Above that the factor rules, and a winner at 40 s gives them until
        // 120 s.
        if (winner > 0.0f && now > std::max(3.0f * winner, winner + 60.0f)) break;
    }

    r.done = true;
    r.refuels = GameController::TotalRefuel();
    // Still -1 when nobody finished, which Row::Add takes as no ratio to work out.
    r.winnerTime = winner;
    for (const VehicleController* v : GameManagerOffline::sVehicles) {
        const PlayerInfo* info = v->GetPlayerInfo();
        if (v->gameObject().CompareTag("Player") || v->IsTrueLocalPlayer()) {
            r.playerFinished = info->IsPlayerFinish();
            r.playerRank = info->PlayerRank();
            r.playerTime = info->PlayerTime();
            r.playerDistance = info->PlayerDistance();
            continue;
        }
        // An opponent without a finish when the loop ended is counted as stalled, whether stuck or
        // merely too slow, and the distance it reached is kept for the per-race lines.
        ++r.opponents;
        if (info->IsPlayerFinish()) {
            r.slowestTime = std::max(r.slowestTime, info->PlayerTime());
        } else if (r.stalled < kMaxRacers) {
            r.stalledAt[r.stalled] = info->PlayerDistance();
            r.stalledVehicle[r.stalled] = VehicleIdOf(v->gameObject());
            ++r.stalled;
        }
    }
    for (std::size_t i = 0; i < seen.size() && i < kMaxRacers; ++i)
        if (reared[i]) r.rearingVehicle[r.rearing++] = VehicleIdOf(seen[i]->gameObject());
    return r;
}

// Takes either a pair or a single number: "2-5" gives 2 to 5, and "3" gives 3 to 3. Text that does
// not begin with a number returns false and leaves out as it was, so the default survives.
bool ParseRange(const char* text, Range& out) {
    int a = 0, b = 0;
    if (std::sscanf(text, "%d-%d", &a, &b) == 2 && a <= b) {
        out = {a, b};
        return true;
    }
    if (std::sscanf(text, "%d", &a) == 1) {
        out = {a, a};
        return true;
    }
    return false;
}

// Totals for one printed line. The aid and hold-gas runs of the same cases go into one row: ranks
// are kept apart by driver, while unfinished, slowest, stalled and rearing cover both.
struct Row {
    int races = 0;
    int aidWins = 0;
    int aidRankSum = 0;
    int gasRankSum = 0;
    int gasWorst = 0;
    int gasDry = 0;
    int unfinished = 0;  // player races that never reached the line
    float slowestRatio = 0.0f;
    int stalled = 0;
    int rearing = 0;

    void Add(const Result& r, bool holdGas) {
        if (!r.done) return;
        // Races is raised only by the aid's runs, because each has a hold-gas twin and the pair is
        // one race in the table. Aid ranks of 1, 3 and 1 give 2 wins out of 3 and a mean of 1.67.
        if (holdGas) {
            gasRankSum += r.playerRank;
            gasWorst = std::max(gasWorst, r.playerRank);
            // Counts races in which the service was called, not calls, so three refuels in one
            // race add 1.
            gasDry += r.refuels > 0 ? 1 : 0;
        } else {
            ++races;
            aidRankSum += r.playerRank;
            aidWins += r.playerRank == 1 ? 1 : 0;
        }
        unfinished += r.playerFinished ? 0 : 1;
        if (r.winnerTime > 0.0f && r.slowestTime > 0.0f)
            slowestRatio = std::max(slowestRatio, r.slowestTime / r.winnerTime);
        stalled += r.stalled;
        rearing += r.rearing;
    }
    void Print(const char* label) const {
        // Leaves out a row with no completed aid race, which also keeps the two means below from
        // dividing by zero.
        if (races == 0) return;
        std::printf("%-24s %3d/%-3d %5.2f   %5.2f %3d   %3d   %5.2f   %3d   %3d%s\n", label, aidWins, races,
                    static_cast<double>(aidRankSum) / races, static_cast<double>(gasRankSum) / races, gasWorst,
                    gasDry, static_cast<double>(slowestRatio), stalled, rearing,
                    unfinished ? ("   player DNF " + std::to_string(unfinished)).c_str() : "");
    }
};

void PrintHeader(const char* first) {
    std::printf("%-24s %-7s %-7s %-9s %-5s %-7s %-7s %s\n", first, "aid", "mean", "gas", "dry", "slowest",
                "stalled", "rear");
}

}  // namespace

int main(int argc, char** argv) {
    int distance = 500, jobs = 2;
    Range tracks{0, Catalogue::kPlayableMaps - 1}, levels{0, 5}, vehicles{0, 0}, seeds{1, 6};
    bool perRace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option at the end of the line gets an empty value, which fails to parse and is
        // reported as a bad argument. In the chain below the comma steps past the value after ok
        // has been assigned.
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        bool ok = true;
        if (arg == "--distance") ok = std::sscanf(value, "%d", &distance) == 1, ++i;
        else if (arg == "--jobs") ok = std::sscanf(value, "%d", &jobs) == 1 && jobs > 0, ++i;
        else if (arg == "--tracks") ok = ParseRange(value, tracks), ++i;
        else if (arg == "--levels") ok = ParseRange(value, levels), ++i;
        else if (arg == "--vehicles") ok = ParseRange(value, vehicles), ++i;
        else if (arg == "--seeds") ok = ParseRange(value, seeds), ++i;
        else if (arg == "--races") perRace = true;
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "bench_ladder: bad argument '%s' (see the comment at the top of the source)\n",
                         arg.c_str());
            return 2;
        }
    }
    eng::Resources::SetRoot(CREST_RESOURCES);

    // The full product of the ranges, with the two drivers of a case side by side. The defaults
    // give 8 tracks x 6 levels x 1 vehicle x 6 seeds x 2 drivers, or 576 races.
    std::vector<Case> cases;
    for (int t = tracks.from; t <= tracks.to; ++t)
        for (int l = levels.from; l <= levels.to; ++l)
            for (int v = vehicles.from; v <= vehicles.to; ++v)
                for (int s = seeds.from; s <= seeds.to; ++s)
                    for (bool holdGas : {false, true}) cases.push_back({t, l, v, s, holdGas});

    // Each job fills its share of a table in shared memory.
    const std::size_t bytes = sizeof(Result) * cases.size();
    // The mapping has to be shared: in ordinary memory each forked job would write to its own copy
    // and the parent would see none of the results.
    void* shared = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::perror("bench_ladder: mmap");
        return 1;
    }
    Result* results = static_cast<Result*>(shared);
    // Every entry gets its defaults before the first fork, so one that no job fills reads as not
    // done.
    std::fill(results, results + cases.size(), Result{});

    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (int job = 0; job < jobs; ++job) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("bench_ladder: fork");
            return 1;
        }
        if (pid == 0) {
            // Jobs take turns through the list, so no two write the same entry and no lock is
            // needed. With 3 jobs, job 1 runs cases 1, 4, 7 and so on.
            for (std::size_t i = static_cast<std::size_t>(job); i < cases.size(); i += static_cast<std::size_t>(jobs))
                results[i] = RunRace(cases[i], distance);
            // _exit skips the usual flushing of output, so it is done by hand; a plain return
            // would send the child on into the parent's report.
            std::fflush(nullptr);
            _exit(0);
        }
        children.push_back(pid);
    }
    // The table may be read only after all jobs have ended. Exit statuses are not looked at: a job
    // that died shows as entries that are not done.
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("%d m, 5 opponents, seeds %d-%d, vehicles %d-%d: %zu races in %.0f s on %d jobs\n\n", distance,
                seeds.from, seeds.to, vehicles.from, vehicles.to, cases.size(), wall, jobs);
    if (perRace) {
        std::printf("track level vehicle seed driver    rank finished  time   dist  refuel  winner slowest stalled\n");
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const Result& r = results[i];
            std::printf("%5d %5d %7d %4d %-9s %4d %8s %6.1f %6.0f %6d %7.1f %7.1f %4d", c.track, c.level, c.vehicle,
                        c.seed, c.holdGas ? "hold-gas" : "aid", r.playerRank, r.playerFinished ? "yes" : "no",
                        static_cast<double>(r.playerTime), static_cast<double>(r.playerDistance), r.refuels,
                        static_cast<double>(r.winnerTime), static_cast<double>(r.slowestTime), r.stalled);
            for (int k = 0; k < r.stalled; ++k)
                std::printf("  [%s at %.0f m]", std::string(Catalogue::VehicleName(r.stalledVehicle[k])).c_str(),
                            static_cast<double>(r.stalledAt[k]));
            for (int k = 0; k < r.rearing; ++k)
                std::printf("  (%s reared)", std::string(Catalogue::VehicleName(r.rearingVehicle[k])).c_str());
            std::printf("\n");
        }
        std::printf("\n");
    }

    PrintHeader("track, level");
    std::vector<Row> byLevel(6);
    for (int t = tracks.from; t <= tracks.to; ++t) {
        for (int l = levels.from; l <= levels.to; ++l) {
            Row row;
            // Each row picks its cases by comparing fields, so it does not depend on how the list
            // is ordered. The same pass fills the per-level totals, which is why they are printed
            // afterwards.
            for (std::size_t i = 0; i < cases.size(); ++i)
                if (cases[i].track == t && cases[i].level == l) {
                    row.Add(results[i], cases[i].holdGas);
                    byLevel[static_cast<std::size_t>(l)].Add(results[i], cases[i].holdGas);
                }
            const std::string label =
                std::string(Catalogue::MapName(t)) + ", " + std::string(Catalogue::EnemyLevelName(l));
            row.Print(label.c_str());
        }
    }
    std::printf("\n");
    PrintHeader("level, all tracks");
    for (int l = levels.from; l <= levels.to; ++l)
        byLevel[static_cast<std::size_t>(l)].Print(std::string(Catalogue::EnemyLevelName(l)).c_str());
    // With a single vehicle this table would only repeat the level totals, so it appears for two
    // or more. Its rows are gathered anew from the same results, over all tracks.
    if (vehicles.to > vehicles.from) {
        std::printf("\n");
        PrintHeader("vehicle, level");
        for (int v = vehicles.from; v <= vehicles.to; ++v)
            for (int l = levels.from; l <= levels.to; ++l) {
                Row row;
                for (std::size_t i = 0; i < cases.size(); ++i)
                    if (cases[i].vehicle == v && cases[i].level == l) row.Add(results[i], cases[i].holdGas);
                const std::string label =
                    std::string(Catalogue::VehicleName(v)) + ", " + std::string(Catalogue::EnemyLevelName(l));
                row.Print(label.c_str());
            }
    }
    munmap(shared, bytes);
    return 0;
}
