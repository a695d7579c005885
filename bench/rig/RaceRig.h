#pragma once
// What the progression benches share: one headless race in this process with a given track,
// level, vehicle, part levels, seed and driver, measured from outside as the game runs it; a
// pool of forked jobs that fill a table of results in shared memory; fresh random seeds; and
// small statistics. Header only: every bench/*.cpp is a program of its own.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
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
#include "race/RaceReplays.h"
#include "scenes/GameScenes.h"
#include "scenes/LaunchOptions.h"
#include "scenes/RaceSession.h"
#include "scenes/VehicleTemplates.h"
#include "state/Catalogue.h"
#include "state/GameController.h"
#include "vehicle/VehicleController.h"

namespace rig {

constexpr int kMaxRacers = 6;
// A racer put back by the breakdown service that has not made kUnstuckMetres of progress this
// long after it was released counts as stuck there.
constexpr float kStuckAfterServiceSec = 10.0f;
constexpr float kUnstuckMetres = 4.0f;
constexpr float kRearUpDeg = 60.0f;
constexpr float kRearUpSec = 2.0f;
// The player's time past every kSplitMetres, for where one vehicle gains on another.
constexpr int kSplits = 40;
constexpr float kSplitMetres = 50.0f;

enum class Driver : int { Aid = 0, HoldGas = 1 };

struct Case {
    int track = 0;
    int level = 0;
    int vehicle = 0;
    int distance = 500;
    int enemies = 5;
    int parts[4] = {1, 1, 1, 1};  // engine, suspension, backup fuel, power turbo
    std::uint64_t seed = 1;
    Driver driver = Driver::Aid;
    // Run on after the player's finish until every racer is through (or the slowest has had
    // three times the winner's time), so that slow and stuck opponents show.
    bool untilAll = false;
};

// Plain data: filled by a job in shared memory.
struct Result {
    bool done = false;
    bool playerFinished = false;
    int playerRank = 0;
    float playerTime = 0.0f;
    float playerDistance = 0.0f;
    int coins = 0;         // collected in the race
    int refuels = 0;       // fuel services
    int broken = 0;        // the player's breakdown services
    int backupsUsed = 0;
    int turbosUsed = 0;
    int landings = 0;      // the player's touchdowns after 0.5 s or more in the air
    float airSec = 0.0f;   // the player's time with both wheels up
    float minFuel = 180.0f;
    int opponents = 0;
    float winnerTime = 0.0f;
    float slowestTime = 0.0f;  // slowest finished opponent
    int stalled = 0;           // opponents that never reached the line (untilAll only)
    int stalledVehicle[kMaxRacers] = {};
    float stalledAt[kMaxRacers] = {};
    int rearing = 0;
    int rearingVehicle[kMaxRacers] = {};
    // Racers (player or opponent) stuck after a breakdown service, and the longest time a racer
    // took to make progress after one.
    int stuckAfterService = 0;
    bool playerStuckAfterService = false;
    float worstAfterServiceSec = 0.0f;
    float stuckAt = 0.0f;
    int stuckVehicle = -1;
    // Each opponent: its vehicle, its speed over its template's (the level's draw), its time (0:
    // not finished).
    int opponentVehicle[kMaxRacers] = {};
    float opponentFactor[kMaxRacers] = {};
    float opponentTime[kMaxRacers] = {};
    float splitTime[kSplits] = {};  // 0: not reached
};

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
    ~Game() {
        engine.RemoveSystem(&physics);
        engine.RemoveSystem(&ui);
        engine.RemoveSystem(&input);
    }
};

// The game as a new process has it: an empty store in memory (unless keepStore), class state and
// launch options cleared, and the next race seeded with `seed`; the race recorder otherwise draws
// a seed of its own, and the seed a bench prints would not be the one its race ran on.
inline void FreshGame(std::uint64_t seed, bool keepStore = false) {
    if (!keepStore) {
        eng::PreferenceStore::Global().OpenInMemory();
        eng::PreferenceStore::Global().DeleteAll();
    }
    GameController::ResetClassStateForTests();
    GameManagerOffline::sVehicles.clear();
    LaunchOptions::Clear();
    eng::Time::SetTimeScale(1.0f);
    eng::Random::Seed(seed);
    RaceReplays::FirstSeed(seed);
}

inline float WrapDeg(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0.0f) a += 360.0f;
    return a - 180.0f;
}

// Per racer, followed by pointer in the order first seen (the list is re-sorted every frame).
struct Watch {
    const VehicleController* vehicle = nullptr;
    bool inService = false;
    float releasedAt = -1.0f;  // end of the last service, while progress is awaited
    float releasedX = 0.0f;
    bool stuck = false;
    float rearFor = 0.0f;
    bool reared = false;
};

// Resets the store to the given progression (a fresh save otherwise) and runs one race. The
// store is left as the race left it (coins, best time), so a career can read it back; pass
// keepStore to keep what is in the store now instead of starting fresh.
inline Result RunRace(const Case& c, bool keepStore = false) {
    FreshGame(c.seed, keepStore);
    LaunchOptions::Set(c.driver == Driver::HoldGas ? "hold-gas" : "autodrive", "");
    GameController::Part1Level(c.parts[0]);
    GameController::Part2Level(c.parts[1]);
    GameController::Part3Level(c.parts[2]);
    GameController::Part4Level(c.parts[3]);

    Result r;
    Game game;
    if (!StartRace(game.engine, {.race = c.track, .distance = c.distance, .enemies = c.enemies, .level = c.level,
                                 .vehicle = c.vehicle})
             .empty())
        return r;

    std::vector<Watch> watches;
    float winner = -1.0f;
    float playerDone = -1.0f;
    bool wasTurbo = false, wasAir = false;
    float airSince = 0.0f;
    int lastFuel = 180;
    const float dt = static_cast<float>(eng::Time::kFrameDeltaTime);
    constexpr int kMaxFrames = 60 * 900;
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        game.engine.RunFrame();
        if (!GameController::IsRaceStarted()) continue;
        const float now = GameController::RaceTime();
        for (const VehicleController* v : GameManagerOffline::sVehicles) {
            const PlayerInfo* info = v->GetPlayerInfo();
            if (winner < 0.0f && info->IsPlayerFinish()) winner = info->PlayerTime();
            auto it = std::find_if(watches.begin(), watches.end(), [v](const Watch& w) { return w.vehicle == v; });
            if (it == watches.end()) it = watches.insert(watches.end(), Watch{v});
            Watch& w = *it;
            const float x = v->gameObject().Position().x;
            const bool inService = v->gameObject().CompareTag("Untagged");
            if (w.inService && !inService) {
                w.releasedAt = now;
                w.releasedX = x;
            }
            w.inService = inService;
            if (w.releasedAt >= 0.0f && !info->IsPlayerFinish()) {
                if (x > w.releasedX + kUnstuckMetres) {
                    r.worstAfterServiceSec = std::max(r.worstAfterServiceSec, now - w.releasedAt);
                    w.releasedAt = -1.0f;
                } else if (!w.stuck && now - w.releasedAt > kStuckAfterServiceSec) {
                    w.stuck = true;
                    ++r.stuckAfterService;
                    r.worstAfterServiceSec = std::max(r.worstAfterServiceSec, now - w.releasedAt);
                    if (v->IsTrueLocalPlayer()) r.playerStuckAfterService = true;
                    r.stuckAt = x;
                    r.stuckVehicle = VehicleIdOf(v->gameObject());
                }
            }
            if (!v->IsTrueLocalPlayer()) {
                const float noseUp = WrapDeg(v->Body()->Rotation());
                const bool rearing = !v->IsVehicleJump() && noseUp > kRearUpDeg && noseUp < 180.0f - kRearUpDeg;
                w.rearFor = rearing ? w.rearFor + dt : 0.0f;
                if (w.rearFor > kRearUpSec) w.reared = true;
            } else if (!info->IsPlayerFinish()) {
                const int split = static_cast<int>(info->PlayerDistance() / kSplitMetres) - 1;
                for (int k = std::min(split, kSplits - 1); k >= 0 && r.splitTime[k] == 0.0f; --k) r.splitTime[k] = now;
                const bool air = v->IsVehicleJump();
                if (air) r.airSec += dt;
                if (air && !wasAir) airSince = now;
                if (!air && wasAir && now - airSince >= 0.5f) ++r.landings;
                wasAir = air;
            }
        }
        if (!GameController::IsPlayerFinished()) {
            const bool turbo = GameController::IsTurboActivated();
            if (turbo && !wasTurbo) ++r.turbosUsed;
            wasTurbo = turbo;
            const int fuel = GameController::Fuel();
            // A backup adds its 30 units at once; a can adds 150, the service fills the tank.
            if (fuel - lastFuel >= 25 && fuel - lastFuel <= 35 && fuel < GameController::MAX_FUEL()) ++r.backupsUsed;
            lastFuel = fuel;
            r.minFuel = std::min(r.minFuel, static_cast<float>(fuel));
        } else if (playerDone < 0.0f) {
            playerDone = now;
        }
        if (GameController::IsRaceCompleted()) break;
        if (!c.untilAll && playerDone >= 0.0f) break;
        if (winner > 0.0f && now > std::max(3.0f * winner, winner + 60.0f)) break;
    }

    r.done = true;
    r.refuels = GameController::TotalRefuel();
    r.broken = GameController::TotalBroken();
    r.coins = GameController::CoinCollected();
    r.winnerTime = winner;
    for (const VehicleController* v : GameManagerOffline::sVehicles) {
        const PlayerInfo* info = v->GetPlayerInfo();
        if (v->IsTrueLocalPlayer()) {
            r.playerFinished = info->IsPlayerFinish();
            r.playerRank = info->PlayerRank();
            r.playerTime = info->PlayerTime();
            r.playerDistance = info->PlayerDistance();
            if (r.playerFinished)
                for (int k = 0; k < std::min(kSplits, static_cast<int>(c.distance / kSplitMetres)); ++k)
                    if (r.splitTime[k] == 0.0f) r.splitTime[k] = r.playerTime;
            continue;
        }
        if (r.opponents < kMaxRacers) {
            r.opponentVehicle[r.opponents] = VehicleIdOf(v->gameObject());
            r.opponentFactor[r.opponents] = v->speed > 0.0f ? v->EnemySpeed() / v->speed : 0.0f;
            r.opponentTime[r.opponents] = info->IsPlayerFinish() ? info->PlayerTime() : 0.0f;
        }
        ++r.opponents;
        if (info->IsPlayerFinish()) {
            r.slowestTime = std::max(r.slowestTime, info->PlayerTime());
        } else if (c.untilAll && r.stalled < kMaxRacers) {
            r.stalledAt[r.stalled] = info->PlayerDistance();
            r.stalledVehicle[r.stalled] = VehicleIdOf(v->gameObject());
            ++r.stalled;
        }
    }
    for (const Watch& w : watches)
        if (w.reared && r.rearing < kMaxRacers) r.rearingVehicle[r.rearing++] = VehicleIdOf(w.vehicle->gameObject());
    return r;
}

// Runs work(i) for i in [0, count) on `jobs` forked processes; each child writes its results into
// shared memory given by the caller. Returns false when fork fails.
inline bool ForEachInJobs(std::size_t count, int jobs, const std::function<void(std::size_t)>& work) {
    std::vector<pid_t> children;
    // Nothing of the parent's output may sit in a buffer the children would flush again.
    std::fflush(nullptr);
    for (int job = 0; job < jobs; ++job) {
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("fork");
            return false;
        }
        if (pid == 0) {
            for (std::size_t i = static_cast<std::size_t>(job); i < count; i += static_cast<std::size_t>(jobs)) work(i);
            std::fflush(nullptr);
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    return true;
}

template <typename T>
T* SharedTable(std::size_t count) {
    void* p = mmap(nullptr, sizeof(T) * std::max<std::size_t>(count, 1), PROT_READ | PROT_WRITE,
                   MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        std::perror("mmap");
        std::exit(1);
    }
    T* table = static_cast<T*>(p);
    std::fill(table, table + count, T{});
    return table;
}

// Runs every case on `jobs` processes and returns the results in case order.
inline std::vector<Result> RunAll(const std::vector<Case>& cases, int jobs) {
    Result* table = SharedTable<Result>(cases.size());
    ForEachInJobs(cases.size(), jobs, [&](std::size_t i) { table[i] = RunRace(cases[i]); });
    std::vector<Result> out(table, table + cases.size());
    munmap(table, sizeof(Result) * std::max<std::size_t>(cases.size(), 1));
    return out;
}

// Seeds nobody chose: drawn from the machine's entropy on every run, unless a base is given
// (to repeat a run exactly).
class Seeds {
public:
    explicit Seeds(std::uint64_t base = 0) : m_Base(base) {
        if (m_Base == 0) {
            std::random_device device;
            m_Base = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        }
        m_Next = m_Base;
    }
    std::uint64_t Base() const { return m_Base; }
    std::uint64_t Next() {
        // splitmix64: well spread, never 0 in practice.
        std::uint64_t z = (m_Next += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return (z ^ (z >> 31)) | 1u;
    }

private:
    std::uint64_t m_Base = 0;
    std::uint64_t m_Next = 0;
};

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

inline double Mean(const std::vector<double>& v) {
    if (v.empty()) return 0.0;
    double s = 0.0;
    for (double x : v) s += x;
    return s / static_cast<double>(v.size());
}

inline bool ParseRange(const char* text, int& from, int& to) {
    int a = 0, b = 0;
    if (std::sscanf(text, "%d-%d", &a, &b) == 2 && a <= b) {
        from = a;
        to = b;
        return true;
    }
    if (std::sscanf(text, "%d", &a) == 1) {
        from = to = a;
        return true;
    }
    return false;
}

}  // namespace rig
