// The ladder of opponent levels, swept headless on fresh random seeds every run (drawn from the
// machine's entropy; --base repeats a run). Each race runs twice with the same draws, once with
// the driving aid at the pedals and once with a driver who only holds the gas (and calls the fuel
// service when the tank runs dry), on until all racers are through or the slowest has had three
// times the winner's time (at least a minute more), so that slow and stuck racers show.
//
// Without --sweep it prints the figures the ladder is tuned to:
//   easy     Easy, Mini Car, no upgrades, tracks 0 and 1: aid wins, hold-gas top 3
//   legend   Legend, Moon Rover, every part at 20, each track: aid wins
//   stuck    every track, vehicle and level: opponents that stalled, and racers (aid, hold-gas or
//            opponent) still stuck 10 s after a breakdown service
// (the win rate at the level a new track is unlocked at is printed by bench_career, which knows
// what a player has bought by then).
//
// With --sweep, one row per track and level (then per level, and per vehicle and level):
//   aid      the aid's wins and mean rank            gas   hold-gas mean and worst rank, top 3
//   dry      hold-gas races that needed the fuel service
//   slowest  the slowest opponent's time over the winner's (worst race)
//   stalled  opponents that never reached the finish  rear  opponents that stood on their tail
//   stuck    racers still stuck 10 s after a breakdown service
//
//   bench/bench_ladder [--seeds N] [--jobs N] [--distance M] [--base SEED]
//   bench/bench_ladder --sweep [--tracks A-B] [--levels A-B] [--vehicles A-B] [--parts E,S,B,T]
//                      [--seeds N] [--jobs N] [--distance M] [--races]
// Defaults: 200 seeds per figure cell (5 per cell of the stuck sweep), --sweep 20 seeds; 500 m;
// 6 jobs. --races also prints one line per race. Jobs are separate processes.
#include <chrono>
#include <cstring>

#include "bench/rig/RaceRig.h"

namespace {

using rig::Case;
using rig::Driver;
using rig::Result;

struct Row {
    int races = 0;
    int aidWins = 0;
    int aidRankSum = 0;
    int gasRaces = 0;
    int gasRankSum = 0;
    int gasWorst = 0;
    int gasTop3 = 0;
    int gasDry = 0;
    int unfinished = 0;
    float slowestRatio = 0.0f;
    int stalled = 0;
    int rearing = 0;
    int stuck = 0;

    void Add(const Result& r, Driver driver) {
        if (!r.done) return;
        if (driver == Driver::HoldGas) {
            ++gasRaces;
            gasRankSum += r.playerRank;
            gasWorst = std::max(gasWorst, r.playerRank);
            gasTop3 += r.playerRank <= 3 ? 1 : 0;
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
        stuck += r.stuckAfterService;
    }
    static double Pct(int n, int of) { return of ? 100.0 * n / of : 0.0; }
    void Print(const std::string& label) const {
        if (races == 0 && gasRaces == 0) return;
        std::printf("%-34s %4d/%-4d %4.0f%% %5.2f   %5.2f %3d %4.0f%%  %4d   %5.2f  %5d %5d %5d%s\n", label.c_str(),
                    aidWins, races, Pct(aidWins, races), races ? double(aidRankSum) / races : 0.0,
                    gasRaces ? double(gasRankSum) / gasRaces : 0.0, gasWorst, Pct(gasTop3, gasRaces), gasDry,
                    double(slowestRatio), stalled, rearing, stuck,
                    unfinished ? ("   player DNF " + std::to_string(unfinished)).c_str() : "");
    }
};

void PrintHeader(const char* first) {
    std::printf("%-34s %-9s %-5s %-7s %-5s %-3s %-5s %-6s %-7s %-5s %-5s %s\n", first, "aid", "wins", "mean", "gas",
                "wst", "top3", "dry", "slowest", "stall", "rear", "stuck");
}

std::string Name(int track, int level) {
    return std::string(Catalogue::MapName(track)) + ", " + std::string(Catalogue::EnemyLevelName(level));
}

bool ParseParts(const char* text, int parts[4]) {
    return std::sscanf(text, "%d,%d,%d,%d", &parts[0], &parts[1], &parts[2], &parts[3]) == 4;
}

}  // namespace

int main(int argc, char** argv) {
    int distance = 500, jobs = 6, seedsPerCell = -1;
    int t0 = 0, t1 = Catalogue::kPlayableMaps - 1, l0 = 0, l1 = 5, v0 = 0, v1 = 0;
    int parts[4] = {1, 1, 1, 1};
    bool sweep = false, perRace = false;
    unsigned long long base = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        bool ok = true;
        if (arg == "--distance") ok = std::sscanf(value, "%d", &distance) == 1, ++i;
        else if (arg == "--jobs") ok = std::sscanf(value, "%d", &jobs) == 1 && jobs > 0, ++i;
        else if (arg == "--seeds") ok = std::sscanf(value, "%d", &seedsPerCell) == 1 && seedsPerCell > 0, ++i;
        else if (arg == "--base") ok = std::sscanf(value, "%llu", &base) == 1, ++i;
        else if (arg == "--tracks") ok = rig::ParseRange(value, t0, t1), ++i;
        else if (arg == "--levels") ok = rig::ParseRange(value, l0, l1) && l0 >= 0 && l1 <= 5, ++i;
        else if (arg == "--vehicles") ok = rig::ParseRange(value, v0, v1), ++i;
        else if (arg == "--parts") ok = ParseParts(value, parts), ++i;
        else if (arg == "--sweep") sweep = true;
        else if (arg == "--races") perRace = true;
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "bench_ladder: bad argument '%s' (see the comment at the top of the source)\n",
                         arg.c_str());
            return 2;
        }
    }
    eng::Resources::SetRoot(CREST_RESOURCES);
    rig::Seeds seeds(base);

    // Each seed is raced by both drivers: the same draws of roster and opponent speeds.
    std::vector<Case> cases;
    auto addPair = [&](Case c, bool untilAll = true) {
        c.seed = seeds.Next();
        c.distance = distance;
        c.untilAll = untilAll;
        c.driver = Driver::Aid;
        cases.push_back(c);
        c.driver = Driver::HoldGas;
        cases.push_back(c);
    };
    // Figure cells: [begin, end) of cases.
    struct Span {
        std::string label;
        std::size_t from = 0, to = 0;
    };
    std::vector<Span> easy, legend;
    std::size_t stuckFrom = 0;
    if (sweep) {
        const int n = seedsPerCell > 0 ? seedsPerCell : 20;
        for (int t = t0; t <= t1; ++t)
            for (int l = l0; l <= l1; ++l)
                for (int v = v0; v <= v1; ++v)
                    for (int s = 0; s < n; ++s) {
                        Case c{.track = t, .level = l, .vehicle = v};
                        std::copy(parts, parts + 4, c.parts);
                        addPair(c);
                    }
    } else {
        const int n = seedsPerCell > 0 ? seedsPerCell : 200;
        for (int t : {0, 1}) {
            Span span{std::string(Catalogue::MapName(t)) + ", Easy, Mini Car", cases.size()};
            for (int s = 0; s < n; ++s) addPair({.track = t, .level = 0, .vehicle = 0}, false);
            span.to = cases.size();
            easy.push_back(span);
        }
        for (int t = 0; t < Catalogue::kPlayableMaps; ++t) {
            Span span{std::string(Catalogue::MapName(t)) + ", Legend, Moon Rover 20", cases.size()};
            for (int s = 0; s < n; ++s)
                addPair({.track = t, .level = 5, .vehicle = Catalogue::kVehicles - 1, .parts = {20, 20, 20, 20}}, false);
            span.to = cases.size();
            legend.push_back(span);
        }
        stuckFrom = cases.size();
        const int m = seedsPerCell > 0 ? std::max(1, seedsPerCell / 40) : 5;
        for (int t = 0; t < Catalogue::kPlayableMaps; ++t)
            for (int v = 0; v < Catalogue::kVehicles; ++v)
                for (int l = 0; l <= 5; ++l)
                    for (int s = 0; s < m; ++s) addPair({.track = t, .level = l, .vehicle = v});
    }

    const auto start = std::chrono::steady_clock::now();
    const std::vector<Result> results = rig::RunAll(cases, jobs);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d m, 5 opponents, fresh seeds from base %llu: %zu races in %.0f s on %d jobs\n\n", distance,
                static_cast<unsigned long long>(seeds.Base()), cases.size(), wall, jobs);

    if (perRace) {
        std::printf("track level vehicle driver    rank finished  time   dist  refuel broken  winner slowest stalled\n");
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            const Result& r = results[i];
            std::printf("%5d %5d %7d %-9s %4d %8s %6.1f %6.0f %6d %6d %7.1f %7.1f %4d", c.track, c.level, c.vehicle,
                        c.driver == Driver::HoldGas ? "hold-gas" : "aid", r.playerRank, r.playerFinished ? "yes" : "no",
                        double(r.playerTime), double(r.playerDistance), r.refuels, r.broken, double(r.winnerTime),
                        double(r.slowestTime), r.stalled);
            for (int k = 0; k < r.stalled; ++k)
                std::printf("  [%s at %.0f m]", std::string(Catalogue::VehicleName(r.stalledVehicle[k])).c_str(),
                            double(r.stalledAt[k]));
            if (r.stuckAfterService)
                std::printf("  {%s stuck at %.0f m}", std::string(Catalogue::VehicleName(r.stuckVehicle)).c_str(),
                            double(r.stuckAt));
            std::printf("\n");
        }
        std::printf("\n");
    }

    if (sweep) {
        PrintHeader("track, level");
        std::vector<Row> byLevel(6);
        for (int t = t0; t <= t1; ++t)
            for (int l = l0; l <= l1; ++l) {
                Row row;
                for (std::size_t i = 0; i < cases.size(); ++i)
                    if (cases[i].track == t && cases[i].level == l) {
                        row.Add(results[i], cases[i].driver);
                        byLevel[static_cast<std::size_t>(l)].Add(results[i], cases[i].driver);
                    }
                row.Print(Name(t, l));
            }
        // How each opponent vehicle drives against the aid: its time times its speed factor over
        // the aid's time (median), the factor it would need to tie the aid where its pace follows
        // its motor speed. Above the level's top factor it never beats the aid; "*" marks the
        // player's own vehicle.
        std::printf("\nfactor an opponent needs to tie the aid (time x factor / aid's time, median), by its vehicle\n");
        std::printf("  %-11s", "");
        for (int ov = 0; ov < Catalogue::kVehicles - 2; ++ov)
            std::printf(" %6.6s", std::string(Catalogue::VehicleName(ov)).c_str());
        std::printf("\n");
        for (int t = t0; t <= t1; ++t) {
            std::printf("  %-11s", std::string(Catalogue::MapName(t)).c_str());
            for (int ov = 0; ov < Catalogue::kVehicles - 2; ++ov) {
                std::vector<double> ratio;
                bool own = false;
                for (std::size_t i = 0; i < cases.size(); ++i) {
                    const Result& r = results[i];
                    if (cases[i].track != t || cases[i].driver != Driver::Aid || !r.playerFinished) continue;
                    own = own || cases[i].vehicle == ov;
                    for (int k = 0; k < std::min(r.opponents, rig::kMaxRacers); ++k)
                        if (r.opponentVehicle[k] == ov && r.opponentTime[k] > 0.0f)
                            ratio.push_back(r.opponentTime[k] * r.opponentFactor[k] / r.playerTime);
                }
                std::printf(" %5.3f%s", rig::Median(ratio), own && v0 == v1 ? "*" : " ");
            }
            std::printf("\n");
        }
        std::printf("\n");
        PrintHeader("level, all tracks");
        for (int l = l0; l <= l1; ++l)
            byLevel[static_cast<std::size_t>(l)].Print(std::string(Catalogue::EnemyLevelName(l)));
        if (v1 > v0) {
            std::printf("\n");
            PrintHeader("vehicle, level");
            for (int v = v0; v <= v1; ++v)
                for (int l = l0; l <= l1; ++l) {
                    Row row;
                    for (std::size_t i = 0; i < cases.size(); ++i)
                        if (cases[i].vehicle == v && cases[i].level == l) row.Add(results[i], cases[i].driver);
                    row.Print(std::string(Catalogue::VehicleName(v)) + ", " +
                              std::string(Catalogue::EnemyLevelName(l)));
                }
        }
        return 0;
    }

    auto rowOf = [&](const Span& span) {
        Row row;
        for (std::size_t i = span.from; i < span.to; ++i) row.Add(results[i], cases[i].driver);
        return row;
    };
    PrintHeader("easy: aid >= 75% wins, gas >= 75% top 3");
    for (const Span& span : easy) rowOf(span).Print(span.label);
    std::printf("\n");
    PrintHeader("legend: aid wins 10..50%");
    Row all;
    for (const Span& span : legend) {
        const Row row = rowOf(span);
        row.Print(span.label);
        all.races += row.races;
        all.aidWins += row.aidWins;
        all.aidRankSum += row.aidRankSum;
    }
    all.Print("all tracks");
    std::printf("\n");

    // Stalls and stuck racers, per track over all vehicles and levels.
    PrintHeader("stuck: no stall, none stuck");
    Row total;
    for (int t = 0; t < Catalogue::kPlayableMaps; ++t) {
        Row row;
        for (std::size_t i = stuckFrom; i < cases.size(); ++i)
            if (cases[i].track == t) {
                row.Add(results[i], cases[i].driver);
                total.Add(results[i], cases[i].driver);
            }
        row.Print(std::string(Catalogue::MapName(t)) + ", all");
    }
    total.Print("all tracks");
    float worst = 0.0f;
    int playerStuck = 0;
    for (std::size_t i = stuckFrom; i < cases.size(); ++i) {
        worst = std::max(worst, results[i].worstAfterServiceSec);
        playerStuck += results[i].playerStuckAfterService ? 1 : 0;
    }
    std::printf("players stuck after a service: %d; longest wait for progress after a service: %.1f s\n", playerStuck,
                double(worst));
    for (std::size_t i = stuckFrom; i < cases.size(); ++i)
        if (results[i].stuckAfterService || results[i].stalled)
            std::printf("  %s, %s, %s, %s: %s%s\n", std::string(Catalogue::MapName(cases[i].track)).c_str(),
                        std::string(Catalogue::EnemyLevelName(cases[i].level)).c_str(),
                        std::string(Catalogue::VehicleName(cases[i].vehicle)).c_str(),
                        cases[i].driver == Driver::HoldGas ? "hold-gas" : "aid",
                        results[i].stuckAfterService
                            ? (std::string(Catalogue::VehicleName(results[i].stuckVehicle)) + " stuck at " +
                               std::to_string(int(results[i].stuckAt)) + " m")
                                  .c_str()
                            : "",
                        results[i].stalled ? (" stalled: " + std::string(Catalogue::VehicleName(
                                                                 results[i].stalledVehicle[0])) +
                                              " at " + std::to_string(int(results[i].stalledAt[0])) + " m")
                                                 .c_str()
                                           : "");
    return 0;
}
