// The garage as a player meets it: every vehicle on every track, driven by the driving aid with
// no opponents, and what a vehicle buys over the cheaper ones.
//
// Prints the race time of each vehicle on each track (mean over the seeds), the mean over the
// tracks and its gain over the Mini Car, whether each vehicle is faster on average than every
// cheaper one, and per vehicle its best track: the track where it gains most over the best of
// the cheaper vehicles ("best buy" when it is the fastest of all vehicles up to its price there).
// Then the same for the parts: the Mini Car with one part at a time raised to a level.
//
//   bench/bench_garage [--distance M] [--tracks A-B] [--vehicles A-B] [--seeds N] [--jobs N]
//                      [--parts L] [--splits] [--base SEED]
// Defaults: 1000 m, tracks 0-7, vehicles 0-12, 3 fresh seeds per cell, 6 jobs; --parts L also
// measures each part at levels 1, L/2 and L (L 0: skipped, the default); --splits prints, per
// track, each vehicle's time over every 50 m (where on the track one vehicle gains on another).
#include <cstring>

#include "bench/rig/RaceRig.h"

namespace {

struct Cell {
    double time = 0.0;  // mean over finished races
    int finished = 0;
    int races = 0;
    double broken = 0.0, refuels = 0.0, air = 0.0;
    int stuck = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int distance = 1000, jobs = 6, seedsPerCell = 3, partsLevel = 0;
    int t0 = 0, t1 = Catalogue::kPlayableMaps - 1, v0 = 0, v1 = Catalogue::kVehicles - 1;
    bool splits = false;
    unsigned long long base = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        bool ok = true;
        if (arg == "--distance") ok = std::sscanf(value, "%d", &distance) == 1, ++i;
        else if (arg == "--jobs") ok = std::sscanf(value, "%d", &jobs) == 1 && jobs > 0, ++i;
        else if (arg == "--seeds") ok = std::sscanf(value, "%d", &seedsPerCell) == 1 && seedsPerCell > 0, ++i;
        else if (arg == "--parts") ok = std::sscanf(value, "%d", &partsLevel) == 1, ++i;
        else if (arg == "--base") ok = std::sscanf(value, "%llu", &base) == 1, ++i;
        else if (arg == "--tracks") ok = rig::ParseRange(value, t0, t1), ++i;
        else if (arg == "--vehicles") ok = rig::ParseRange(value, v0, v1), ++i;
        else if (arg == "--splits") splits = true;
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "bench_garage: bad argument '%s' (see the top of the source)\n", arg.c_str());
            return 2;
        }
    }
    eng::Resources::SetRoot(CREST_RESOURCES);
    rig::Seeds seeds(base);

    std::vector<rig::Case> cases;
    for (int v = v0; v <= v1; ++v)
        for (int t = t0; t <= t1; ++t)
            for (int s = 0; s < seedsPerCell; ++s)
                cases.push_back({.track = t, .vehicle = v, .distance = distance, .enemies = 0, .seed = seeds.Next()});
    // Parts: the Mini Car with one part raised at a time.
    const int partLevels[] = {1, std::max(1, partsLevel / 2), partsLevel};
    const std::size_t partsFrom = cases.size();
    if (partsLevel > 0)
        for (int part = 0; part < 4; ++part)
            for (int level : partLevels)
                for (int t = t0; t <= t1; ++t)
                    for (int s = 0; s < seedsPerCell; ++s) {
                        rig::Case c{.track = t, .vehicle = 0, .distance = distance, .enemies = 0, .seed = seeds.Next()};
                        c.parts[part] = level;
                        cases.push_back(c);
                    }

    const auto start = std::chrono::steady_clock::now();
    const std::vector<rig::Result> results = rig::RunAll(cases, jobs);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d m, aid, no opponents, %d seeds per cell from base %llu: %zu races in %.0f s on %d jobs\n\n",
                distance, seedsPerCell, static_cast<unsigned long long>(seeds.Base()), cases.size(), wall, jobs);

    const int nt = t1 - t0 + 1, nv = v1 - v0 + 1;
    std::vector<std::vector<Cell>> cells(static_cast<std::size_t>(nv), std::vector<Cell>(static_cast<std::size_t>(nt)));
    for (std::size_t i = 0; i < partsFrom; ++i) {
        const rig::Case& c = cases[i];
        const rig::Result& r = results[i];
        Cell& cell = cells[static_cast<std::size_t>(c.vehicle - v0)][static_cast<std::size_t>(c.track - t0)];
        ++cell.races;
        cell.broken += r.broken;
        cell.refuels += r.refuels;
        cell.air += r.airSec;
        cell.stuck += r.stuckAfterService;
        if (r.playerFinished) {
            cell.time += r.playerTime;
            ++cell.finished;
        }
    }
    // An unfinished race counts as the longest race time the rig allows, so it can only hurt.
    auto timeOf = [](const Cell& c) {
        const double unfinished = c.races - c.finished;
        return c.races ? (c.time + unfinished * 900.0) / c.races : 0.0;
    };

    std::printf("%-14s %7s", "vehicle", "price");
    for (int t = t0; t <= t1; ++t) std::printf(" %10.10s", std::string(Catalogue::MapName(t)).c_str());
    std::printf("   mean   gain  brk/race fuel/race  stuck\n");
    std::vector<double> means(static_cast<std::size_t>(nv));
    for (int v = v0; v <= v1; ++v) {
        const auto& row = cells[static_cast<std::size_t>(v - v0)];
        std::printf("%-14s %7d", std::string(Catalogue::VehicleName(v)).c_str(), Catalogue::kVehiclesPrice[v]);
        double sum = 0.0, broken = 0.0, refuels = 0.0;
        int races = 0, stuck = 0;
        for (const Cell& c : row) {
            std::printf(" %10.1f", timeOf(c));
            sum += timeOf(c);
            broken += c.broken;
            refuels += c.refuels;
            races += c.races;
            stuck += c.stuck;
        }
        means[static_cast<std::size_t>(v - v0)] = sum / nt;
        const double mini = means[0];
        std::printf(" %6.1f %5.0f%% %9.2f %9.2f %6d\n", sum / nt,
                    v == v0 ? 0.0 : 100.0 * (mini / means[static_cast<std::size_t>(v - v0)] - 1.0),
                    races ? broken / races : 0.0, races ? refuels / races : 0.0, stuck);
    }

    std::printf("\n%-14s %-11s %-12s %-8s %s\n", "vehicle", "faster than", "best track", "gain", "best buy on");
    int ordered = 0;
    for (int v = v0; v <= v1; ++v) {
        const std::size_t iv = static_cast<std::size_t>(v - v0);
        bool fasterThanCheaper = true;
        for (int u = v0; u < v; ++u) fasterThanCheaper = fasterThanCheaper && means[iv] < means[static_cast<std::size_t>(u - v0)];
        ordered += fasterThanCheaper ? 1 : 0;
        int bestTrack = t0;
        double bestGain = -1e9;
        std::string bestBuy;
        for (int t = t0; t <= t1; ++t) {
            const std::size_t it = static_cast<std::size_t>(t - t0);
            double cheaperBest = 1e9;
            for (int u = v0; u < v; ++u) cheaperBest = std::min(cheaperBest, timeOf(cells[static_cast<std::size_t>(u - v0)][it]));
            const double mine = timeOf(cells[iv][it]);
            const double gain = v == v0 ? 0.0 : cheaperBest / mine - 1.0;
            if (gain > bestGain) {
                bestGain = gain;
                bestTrack = t;
            }
            if (v == v0 || mine < cheaperBest) bestBuy += (bestBuy.empty() ? "" : ", ") + std::string(Catalogue::MapName(t));
        }
        std::printf("%-14s %-11s %-12s %+6.1f%%  %s\n", std::string(Catalogue::VehicleName(v)).c_str(),
                    v == v0 ? "-" : (fasterThanCheaper ? "all cheaper" : "NO"),
                    std::string(Catalogue::MapName(bestTrack)).c_str(), 100.0 * bestGain,
                    bestBuy.empty() ? "none" : bestBuy.c_str());
    }
    std::printf("\n%d of %d vehicles faster on average than every cheaper one; dearest %.0f%% faster than the first\n",
                ordered - 1, nv - 1, 100.0 * (means[0] / means.back() - 1.0));

    if (splits) {
        const int n = std::min(rig::kSplits, static_cast<int>(distance / rig::kSplitMetres));
        std::printf("\nseconds over each %.0f m (mean over the seeds; finished races)\n", double(rig::kSplitMetres));
        for (int t = t0; t <= t1; ++t) {
            std::printf("%-14s", std::string(Catalogue::MapName(t)).c_str());
            for (int k = 0; k < n; ++k) std::printf(" %4.0f", double(rig::kSplitMetres) * (k + 1));
            std::printf("\n");
            for (int v = v0; v <= v1; ++v) {
                std::printf("%-14s", std::string(Catalogue::VehicleName(v)).c_str());
                for (int k = 0; k < n; ++k) {
                    std::vector<double> span;
                    for (std::size_t i = 0; i < partsFrom; ++i) {
                        const rig::Result& r = results[i];
                        if (cases[i].track != t || cases[i].vehicle != v || !r.playerFinished) continue;
                        span.push_back(r.splitTime[k] - (k ? r.splitTime[k - 1] : 0.0f));
                    }
                    std::printf(" %4.1f", rig::Mean(span));
                }
                std::printf("\n");
            }
        }
    }

    if (partsLevel > 0) {
        static const char* kPartNames[] = {"engine", "suspension", "backup fuel", "power turbo"};
        std::printf("\nMini Car, one part raised: mean time over the tracks, breakdowns, fuel services, backups and "
                    "turbos used, air time per race\n");
        std::size_t i = partsFrom;
        for (int part = 0; part < 4; ++part)
            for (int level : partLevels) {
                std::vector<double> time, broken, refuels, backups, turbos, air, landings;
                for (int t = t0; t <= t1; ++t)
                    for (int s = 0; s < seedsPerCell; ++s, ++i) {
                        const rig::Result& r = results[i];
                        time.push_back(r.playerFinished ? r.playerTime : 900.0);
                        broken.push_back(r.broken);
                        refuels.push_back(r.refuels);
                        backups.push_back(r.backupsUsed);
                        turbos.push_back(r.turbosUsed);
                        air.push_back(r.airSec);
                        landings.push_back(r.landings);
                    }
                std::printf("%-12s %2d  time %6.1f  broken %.2f  refuels %.2f  backups %.2f  turbos %.2f  air %.1f s  "
                            "landings %.1f\n",
                            kPartNames[part], level, rig::Mean(time), rig::Mean(broken), rig::Mean(refuels),
                            rig::Mean(backups), rig::Mean(turbos), rig::Mean(air), rig::Mean(landings));
            }
    }
    return 0;
}
