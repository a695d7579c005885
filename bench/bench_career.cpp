// A simulated career: a player who starts from a fresh save, races the newest track they own at
// the opponent level the race setup sets for their engine (the automatic level), 1000 m against
// five opponents, on a fresh random seed each race, and spends coins as a sensible player would:
//   1. the next dearer vehicle, once affordable, if it costs no more than the next track (or every
//      track is owned): a better vehicle before a new track;
//   2. the next track, as soon as it is affordable;
//   3. small change: the next level of a part that costs at most a fifth of the coins, the power
//      turbo first (it wins races), then backup fuel, suspension and the engine last; an engine
//      level that would bring the opponents up a level is bought only in a vehicle dearer than
//      most of the opponents drive, while the player wins at least kWinsToStepUp of its last
//      kRecent races: a few more metres per second are not worth a race that cannot be won.
// No adverts are watched. Many careers run in parallel processes (fresh seeds every run).
//
// Prints, per race number, medians over the careers: coins after the race, coins earned, rank,
// the track raced, and what was bought (the most common purchase at that race, with how many
// careers made it); then the races to unlock each track and each vehicle (median, range), the
// median coins a race earns on each track, and the figures: first purchase within 3 races, every
// track within 60..150 races, later tracks earning more. Last, for each track, the aid's wins
// over fresh seeds at the automatic level with what the median career owned when it unlocked
// the track (target 40..70 %).
//
//   bench/bench_career [--careers N] [--races N] [--jobs N] [--hold-gas] [--check N] [--base SEED]
// Defaults: 12 careers of up to 250 races, 6 jobs, the driving aid, 200 seeds per track check
// (--check 0 skips it).
#include <array>
#include <chrono>
#include <cstring>
#include <map>

#include "bench/rig/RaceRig.h"

namespace {

constexpr int kMaxRaces = 400;
constexpr int kTracks = Catalogue::kPlayableMaps;
constexpr int kVehicles = Catalogue::kVehicles;
constexpr int kDistance = 1000;
constexpr int kRecent = 5;
constexpr int kWinsToStepUp = 4;

int AutoLevel(int engine) {
    if (engine < 2) return 0;
    if (engine <= 7) return 1;
    if (engine <= 11) return 2;
    if (engine <= 14) return 3;
    if (engine <= 17) return 4;
    return 5;
}

// The vehicle most opponents drive no better than: the median of the roster's.
int RosterMedianVehicle() {
    std::array<int, Catalogue::kEnemies> v = Catalogue::kEnemyVehicles;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int PartPrice(int level) { return Catalogue::kPartsPrice[static_cast<std::size_t>(std::clamp(level - 1, 0, 19))]; }

// One career in shared memory: plain data.
struct Career {
    int races = 0;
    int coinsAfter[kMaxRaces] = {};
    int earned[kMaxRaces] = {};
    int rank[kMaxRaces] = {};
    int track[kMaxRaces] = {};
    // Purchases after race n: bit field, tracks 0..7 in bits 0..7, vehicles in 8..20, parts 21..24.
    std::uint32_t bought[kMaxRaces] = {};
    int trackAt[kTracks] = {};    // race number after which the track was bought (0: owned)
    int vehicleAt[kVehicles] = {};
    // What the player owned when each track was bought.
    int vehicleWhen[kTracks] = {};
    int partsWhen[kTracks][4] = {};
};

void RunCareer(Career& out, int maxRaces, rig::Driver driver, std::uint64_t seedBase) {
    rig::Seeds seeds(seedBase);
    int coins = 0, vehicle = 0;
    int parts[4] = {1, 1, 1, 1};
    bool tracks[kTracks] = {true}, vehicles[kVehicles] = {true};
    std::fill(out.trackAt, out.trackAt + kTracks, -1);
    std::fill(out.vehicleAt, out.vehicleAt + kVehicles, -1);
    out.trackAt[0] = 0;
    out.vehicleAt[0] = 0;
    for (int n = 0; n < maxRaces; ++n) {
        int newest = 0;
        for (int t = 0; t < kTracks; ++t)
            if (tracks[t]) newest = t;
        rig::Case c{.track = newest, .level = AutoLevel(parts[0]), .vehicle = vehicle, .distance = kDistance,
                    .seed = seeds.Next(), .driver = driver};
        std::copy(parts, parts + 4, c.parts);
        const rig::Result r = rig::RunRace(c);
        coins += r.coins;
        out.earned[n] = r.coins;
        out.rank[n] = r.playerRank;
        out.track[n] = newest;

        std::uint32_t bought = 0;
        int recentWins = 0;
        for (int k = std::max(0, n + 1 - kRecent); k <= n; ++k) recentWins += out.rank[k] == 1 ? 1 : 0;
        const bool stepUp = vehicle > RosterMedianVehicle() && n + 1 >= kRecent && recentWins >= kWinsToStepUp;
        for (bool any = true; any;) {
            any = false;
            const int nextTrack = newest + 1 < kTracks && !tracks[newest + 1] ? newest + 1 : -1;
            const int nextVehicle = vehicle + 1 < kVehicles ? vehicle + 1 : -1;
            if (nextVehicle >= 0 && coins >= Catalogue::kVehiclesPrice[nextVehicle] &&
                (nextTrack < 0 || Catalogue::kVehiclesPrice[nextVehicle] <= Catalogue::kMapsPrice[nextTrack])) {
                coins -= Catalogue::kVehiclesPrice[nextVehicle];
                vehicles[nextVehicle] = true;
                vehicle = nextVehicle;
                out.vehicleAt[nextVehicle] = n + 1;
                bought |= 1u << (8 + nextVehicle);
                any = true;
                continue;
            }
            if (nextTrack >= 0 && coins >= Catalogue::kMapsPrice[nextTrack]) {
                coins -= Catalogue::kMapsPrice[nextTrack];
                tracks[nextTrack] = true;
                out.trackAt[nextTrack] = n + 1;
                out.vehicleWhen[nextTrack] = vehicle;
                std::copy(parts, parts + 4, out.partsWhen[nextTrack]);
                bought |= 1u << nextTrack;
                newest = nextTrack;
                any = true;
                continue;
            }
            // The turbo first (it wins races), the engine last; a step to harder opponents only
            // while winning.
            int part = -1;
            for (int p : {3, 2, 1, 0}) {
                if (parts[p] >= 20 || PartPrice(parts[p]) * 5 > coins) continue;
                if (p == 0 && AutoLevel(parts[0] + 1) != AutoLevel(parts[0]) && !stepUp) continue;
                part = p;
                break;
            }
            if (part >= 0 && PartPrice(parts[part]) * 5 <= coins) {
                coins -= PartPrice(parts[part]);
                ++parts[part];
                bought |= 1u << (21 + part);
                any = true;
            }
        }
        out.bought[n] = bought;
        out.coinsAfter[n] = coins;
        out.races = n + 1;
        bool all = true;
        for (int v = 0; v < kVehicles; ++v) all = all && vehicles[v];
        if (all && tracks[kTracks - 1]) break;
    }
}

std::string PurchaseName(int bit) {
    if (bit < 8) return std::string(Catalogue::MapName(bit));
    if (bit < 21) return std::string(Catalogue::VehicleName(bit - 8));
    static const char* kParts[] = {"engine", "suspension", "backup fuel", "power turbo"};
    return kParts[bit - 21];
}

struct Spread {
    double median = 0.0, lo = 0.0, hi = 0.0;
    int missing = 0;
};

Spread SpreadOf(const std::vector<int>& values) {
    Spread s;
    std::vector<double> v;
    for (int x : values) {
        if (x < 0) ++s.missing;
        else v.push_back(x);
    }
    if (v.empty()) return s;
    s.median = rig::Median(v);
    s.lo = *std::min_element(v.begin(), v.end());
    s.hi = *std::max_element(v.begin(), v.end());
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int careers = 12, maxRaces = 250, jobs = 6, check = 200;
    rig::Driver driver = rig::Driver::Aid;
    unsigned long long base = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        bool ok = true;
        if (arg == "--careers") ok = std::sscanf(value, "%d", &careers) == 1 && careers > 0, ++i;
        else if (arg == "--races") ok = std::sscanf(value, "%d", &maxRaces) == 1 && maxRaces > 0 && maxRaces <= kMaxRaces, ++i;
        else if (arg == "--jobs") ok = std::sscanf(value, "%d", &jobs) == 1 && jobs > 0, ++i;
        else if (arg == "--check") ok = std::sscanf(value, "%d", &check) == 1 && check >= 0, ++i;
        else if (arg == "--base") ok = std::sscanf(value, "%llu", &base) == 1, ++i;
        else if (arg == "--hold-gas") driver = rig::Driver::HoldGas;
        else ok = false;
        if (!ok) {
            std::fprintf(stderr, "bench_career: bad argument '%s' (see the top of the source)\n", arg.c_str());
            return 2;
        }
    }
    eng::Resources::SetRoot(CREST_RESOURCES);
    rig::Seeds seeds(base);
    std::vector<std::uint64_t> careerSeeds;
    for (int k = 0; k < careers; ++k) careerSeeds.push_back(seeds.Next());

    const auto start = std::chrono::steady_clock::now();
    Career* table = rig::SharedTable<Career>(static_cast<std::size_t>(careers));
    rig::ForEachInJobs(static_cast<std::size_t>(careers), jobs, [&](std::size_t k) {
        RunCareer(table[k], maxRaces, driver, careerSeeds[k]);
    });
    const std::vector<Career> all(table, table + careers);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d careers (%s, %d m, up to %d races), seeds from base %llu, in %.0f s on %d jobs\n\n", careers,
                driver == rig::Driver::Aid ? "driving aid" : "hold-gas", kDistance, maxRaces,
                static_cast<unsigned long long>(seeds.Base()), wall, jobs);

    int longest = 0;
    for (const Career& c : all) longest = std::max(longest, c.races);
    std::printf("race  careers  coins  earned  rank  track        bought (careers)\n");
    for (int n = 0; n < longest; ++n) {
        std::vector<double> coins, earned, rank, track;
        std::map<int, int> purchases;
        int running = 0;
        for (const Career& c : all) {
            if (n >= c.races) continue;
            ++running;
            coins.push_back(c.coinsAfter[n]);
            earned.push_back(c.earned[n]);
            rank.push_back(c.rank[n]);
            track.push_back(c.track[n]);
            for (int b = 0; b < 25; ++b)
                if (c.bought[n] & (1u << b)) ++purchases[b];
        }
        std::string bought;
        for (const auto& [bit, count] : purchases)
            bought += (bought.empty() ? "" : ", ") + PurchaseName(bit) + " (" + std::to_string(count) + ")";
        const int t = static_cast<int>(rig::Median(track));
        std::printf("%4d  %7d  %6.0f  %6.0f  %4.1f  %-11s  %s\n", n + 1, running, rig::Median(coins),
                    rig::Median(earned), rig::Median(rank), std::string(Catalogue::MapName(t)).c_str(), bought.c_str());
    }

    std::printf("\nraces to unlock (median, range; careers that never did)\n");
    std::vector<double> trackMedian(kTracks);
    for (int t = 1; t < kTracks; ++t) {
        std::vector<int> at;
        for (const Career& c : all) at.push_back(c.trackAt[t]);
        const Spread s = SpreadOf(at);
        trackMedian[static_cast<std::size_t>(t)] = s.median;
        std::printf("  track   %-13s %6.0f  %4.0f..%-4.0f %s\n", std::string(Catalogue::MapName(t)).c_str(), s.median,
                    s.lo, s.hi, s.missing ? ("never: " + std::to_string(s.missing)).c_str() : "");
    }
    for (int v = 1; v < kVehicles; ++v) {
        std::vector<int> at;
        for (const Career& c : all) at.push_back(c.vehicleAt[v]);
        const Spread s = SpreadOf(at);
        std::printf("  vehicle %-13s %6.0f  %4.0f..%-4.0f %s\n", std::string(Catalogue::VehicleName(v)).c_str(),
                    s.median, s.lo, s.hi, s.missing ? ("never: " + std::to_string(s.missing)).c_str() : "");
    }

    std::printf("\nmedian coins per race, by track raced\n");
    std::vector<double> perTrack(kTracks, 0.0);
    for (int t = 0; t < kTracks; ++t) {
        std::vector<double> earned;
        for (const Career& c : all)
            for (int n = 0; n < c.races; ++n)
                if (c.track[n] == t) earned.push_back(c.earned[n]);
        perTrack[static_cast<std::size_t>(t)] = rig::Median(earned);
        std::printf("  %-11s %6.0f  (%zu races)\n", std::string(Catalogue::MapName(t)).c_str(), rig::Median(earned),
                    earned.size());
    }

    std::vector<int> firstPurchase;
    for (const Career& c : all) {
        int first = -1;
        for (int n = 0; n < c.races && first < 0; ++n)
            if (c.bought[n]) first = n + 1;
        firstPurchase.push_back(first);
    }
    const Spread first = SpreadOf(firstPurchase);
    bool rising = true;
    for (int t = 1; t < kTracks; ++t) rising = rising && perTrack[static_cast<std::size_t>(t)] > perTrack[static_cast<std::size_t>(t - 1)];
    std::printf("\nfigures\n  first purchase after race %.0f (range %.0f..%.0f): %s\n", first.median, first.lo, first.hi,
                first.hi <= 3 && !first.missing ? "within 3" : "NOT within 3");
    std::printf("  every track unlocked after %.0f races (median): %s\n", trackMedian[kTracks - 1],
                trackMedian[kTracks - 1] >= 60 && trackMedian[kTracks - 1] <= 150 ? "within 60..150" : "NOT within 60..150");
    std::printf("  coins per race rise with the track: %s\n", rising ? "yes" : "NO");

    if (check <= 0) return 0;
    // The aid at each track's unlock, with the median career's vehicle and parts then.
    std::printf("\nat unlock: the aid's wins at the automatic level, %d fresh seeds per track (target 40..70%%)\n",
                check);
    std::vector<rig::Case> cases;
    std::vector<std::string> labels;
    for (int t = 0; t < kTracks; ++t) {
        std::vector<double> vehicleWhen, partsWhen[4];
        for (const Career& c : all) {
            if (c.trackAt[t] < 0) continue;
            vehicleWhen.push_back(c.vehicleWhen[t]);
            for (int p = 0; p < 4; ++p) partsWhen[p].push_back(t == 0 ? 1 : c.partsWhen[t][p]);
        }
        if (vehicleWhen.empty()) continue;
        rig::Case c{.track = t, .vehicle = static_cast<int>(rig::Median(vehicleWhen)), .distance = kDistance};
        for (int p = 0; p < 4; ++p) c.parts[p] = static_cast<int>(rig::Median(partsWhen[p]));
        c.level = AutoLevel(c.parts[0]);
        char label[160];
        std::snprintf(label, sizeof label, "%-11s %-13s %-11s parts %2d %2d %2d %2d", std::string(Catalogue::MapName(t)).c_str(),
                      std::string(Catalogue::VehicleName(c.vehicle)).c_str(),
                      std::string(Catalogue::EnemyLevelName(c.level)).c_str(), c.parts[0], c.parts[1], c.parts[2],
                      c.parts[3]);
        labels.push_back(label);
        for (int s = 0; s < check; ++s) {
            c.seed = seeds.Next();
            cases.push_back(c);
        }
    }
    const std::vector<rig::Result> results = rig::RunAll(cases, jobs);
    for (std::size_t k = 0; k < labels.size(); ++k) {
        int wins = 0, top3 = 0;
        for (int s = 0; s < check; ++s) {
            const rig::Result& r = results[k * static_cast<std::size_t>(check) + static_cast<std::size_t>(s)];
            wins += r.playerRank == 1 ? 1 : 0;
            top3 += r.playerRank <= 3 ? 1 : 0;
        }
        std::printf("  %s  wins %3d/%d %4.0f%%  top 3 %4.0f%%\n", labels[k].c_str(), wins, check, 100.0 * wins / check,
                    100.0 * top3 / check);
    }
    return 0;
}
