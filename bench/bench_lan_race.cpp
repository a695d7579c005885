// Six-racer LAN races (a host and two clients, three opponents) of three game processes on the
// delayed, lossy test network of tests/support/netlab.sh: each client's link 50 +- 20 ms each
// way, 3 % of the packets lost each way. Headless on the wall clock; every run draws its own
// track, vehicles and (for an outage run) the moment of the cut, and the game draws its own
// opponent speeds, so no two runs are alike. Prints, per run and over all runs:
//   - whether every device lists the same racers in the same order with the same times;
//   - the largest move of a vehicle another device simulates between two drawn frames, and the
//     worst one beyond what its speed allowed in that frame;
//   - the spread of the three devices' race start moments (wall clock);
//   - the bytes per second each client received on the wire during the race (ENet, UDP and IP
//     headers in);
//   - outage runs: Bo's link is cut for 25 s in the middle of a 500 m race; how soon after the
//     link returns he is back in the game, and whether he finishes with his own time, the one
//     every device lists.
//
//   bench_lan_race [RACES [OUTAGES [AT_ONCE]]]   (default 20 20 4; needs root for the namespaces,
//                                                 nftables, vde-switch and vde-wirefilter)
//   CREST_GAME=PATH   runs that game binary (a copy of another build beside its Resources)
//   CREST_KEEP_BENCH=1   keeps every run's logs
//   CREST_LAN_LOSS=N     N % loss each way instead of 3 (the figures are for 3)

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;

// A move this far beyond what the speed allowed in a frame is counted as a jump.
constexpr double kJumpMetres = 0.1;

const fs::path kNetlab = fs::path(__FILE__).parent_path().parent_path() / "tests" / "support" / "netlab.sh";

std::string Slurp(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<double> Numbers(const std::string& log, const std::string& before) {
    std::vector<double> out;
    for (auto at = log.find(before); at != std::string::npos; at = log.find(before, at + 1))
        out.push_back(std::atof(log.c_str() + at + before.size()));
    return out;
}

nlohmann::json Summary(const std::string& log) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.front() == '{') return nlohmann::json::parse(line, nullptr, false);
    return {};
}

// The game to run: this build's, or CREST_GAME (a copy of another build, with its Resources).
std::string GameBinary() {
    const char* other = std::getenv("CREST_GAME");
    return other && *other ? other : CREST_BINARY;
}

// The loss on each client's link, each way: 3 %, or CREST_LAN_LOSS (to look at the rejoin's tail).
int LossPercent() {
    const char* loss = std::getenv("CREST_LAN_LOSS");
    return loss && *loss ? std::clamp(std::atoi(loss), 0, 50) : 3;
}

struct Run {
    int number = 0;
    bool outage = false;
    fs::path dir;
    int map = 0, vehicleBo = 0, vehicleCy = 0;
    double cutAfterSec = 0.0;
};

struct Result {
    bool finished = false;  // every device printed its summary
    bool agree = false;     // same racers, order and times everywhere
    double startSpreadMs = -1.0;  // the moments the race clocks read 0
    double frameSpreadMs = -1.0;  // the first frames that drew the race under way
    double largestMove = 0.0, worstMoved = 0.0, worstAllowed = 0.0;
    double worstError = 0.0, meanError = 0.0, worstDelayMs = 0.0;  // drawn off the placements
    std::vector<double> download;  // bytes/s per client
    std::vector<std::pair<std::string, double>> jumps;  // cause, metres beyond what speed allowed
    double backSec = -1.0;         // outage: link back -> in the game
    double reachedSec = -1.0;      // outage: link back -> a connection to the host again
    // outage, by the devices' own log lines: link back -> Bo's attempt connected, the host saw
    // a connection, the host took Bo's hello, Bo had his Session
    double stepConnected = -1.0, stepHostConnected = -1.0, stepHello = -1.0, stepBack = -1.0;
    bool ownTime = false;          // outage: Bo finished with the time everybody lists
};

void Write(const Run& run) {
    std::ofstream s(run.dir / "race.sh");
    s << "set -u\nOUT='" << run.dir.string() << "'\nsource '" << kNetlab.string() << "'\nlab_init || exit 77\n"
      << "lab_device host 1 || exit 77\nlab_device bo 2 50 20 " << LossPercent() << " || exit 77\nlab_device cy 3 50 20 "
      << LossPercent() << " || exit 77\nlab_arp\n"
      << "G='" << GameBinary() << "'\n"
      << "F='--headless --realtime --autodrive --ready --exit-after-race --net-stats --discovery-address 127.255.255.255'\n"
      << "play() { local d=$1 n=$2 log=$3 id st; shift 3; read -r id st <\"$LAB/$d.pid\"; "
         "( exec nsenter -t \"$id\" -n \"$G\" --prefs \"$OUT/p$n.json\" $F \"$@\" >\"$OUT/$log\" 2>&1 ) & "
         "lab_note \"$LAB/game$n.pid\" $!; }\n"
      << "play host 1 host.log --host --name Ada --players 3 --race " << run.map << " --distance "
      << (run.outage ? 500 : 250) << " --enemies 3; A=$!\nsleep 0.5\n"
      << "play bo 2 bo.log --join 10.99.0.1 --name Bo --vehicle " << run.vehicleBo << "; B=$!\nsleep 0.3\n"
      << "play cy 3 cy.log --join 10.99.0.1 --name Cy --vehicle " << run.vehicleCy << "; C=$!\n";
    if (run.outage)
        s << "until grep -q 'race starts' \"$OUT/bo.log\"; do sleep 0.05; done\n"
          << "sleep " << run.cutAfterSec << "\nlab_cut bo\nsleep 25\nlab_mend bo\ndate +%s.%N >\"$OUT/mended\"\n"
          << "for i in $(seq 1000); do grep -q 'network: reached the host again' \"$OUT/bo.log\" && break; "
             "grep -q 'network: back in the game' \"$OUT/bo.log\" && break; sleep 0.01; done\n"
          << "date +%s.%N >\"$OUT/reached\"\n"
          << "for i in $(seq 1000); do grep -q 'network: back in the game' \"$OUT/bo.log\" && break; sleep 0.01; done\n"
          << "date +%s.%N >\"$OUT/back\"\n";
    s << "wait $A $B $C\n";
}

Result Measure(const Run& run) {
    Result r;
    const std::string logs[] = {Slurp(run.dir / "host.log"), Slurp(run.dir / "bo.log"), Slurp(run.dir / "cy.log")};
    nlohmann::json summaries[3];
    r.finished = true;
    for (int i = 0; i < 3; ++i) {
        summaries[i] = Summary(logs[i]);
        if (!summaries[i].is_object() || !summaries[i].contains("racers")) r.finished = false;
    }
    if (r.finished) {
        r.agree = summaries[1]["racers"] == summaries[0]["racers"] && summaries[2]["racers"] == summaries[0]["racers"] &&
                  summaries[0]["racers"].size() == 6;
        for (const auto& racer : summaries[0]["racers"])
            if (!racer["finished"].get<bool>()) r.agree = false;
    }
    std::vector<double> starts;
    for (const std::string& log : logs)
        for (double t : Numbers(log, "netstats: race started at ")) starts.push_back(t);
    if (starts.size() == 3) r.startSpreadMs = (*std::max_element(starts.begin(), starts.end()) -
                                               *std::min_element(starts.begin(), starts.end())) * 1000.0;
    std::vector<double> frames;
    for (const std::string& log : logs)
        for (double t : Numbers(log, " (race clock zero), frame at ")) frames.push_back(t);
    if (frames.size() == 3) r.frameSpreadMs = (*std::max_element(frames.begin(), frames.end()) -
                                               *std::min_element(frames.begin(), frames.end())) * 1000.0;
    for (const std::string& log : logs) {
        const auto moves = Numbers(log, "netstats: largest remote move between frames ");
        for (double m : moves) r.largestMove = std::max(r.largestMove, m);
        // The summary line's own figures (each jump line has a "where speed allowed" too).
        std::vector<double> worst, allowed;
        std::istringstream lines(log);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("netstats: largest remote move", 0) == 0) {
                const auto w = Numbers(line, " m; worst jump ");
                const auto a = Numbers(line, " m where speed allowed ");
                if (!w.empty() && !a.empty()) {
                    worst.push_back(w.front());
                    allowed.push_back(a.front());
                }
            }
        for (std::size_t i = 0; i < worst.size() && i < allowed.size(); ++i)
            if (worst[i] - allowed[i] > r.worstMoved - r.worstAllowed) {
                r.worstMoved = worst[i];
                r.worstAllowed = allowed[i];
            }
    }
    int errorLines = 0;
    for (const std::string& log : logs) {
        for (double e : Numbers(log, "netstats: remote vehicles drawn off their placements by ")) r.worstError = std::max(r.worstError, e);
        for (double e : Numbers(log, " m at most, ")) {
            r.meanError += e;
            ++errorLines;
        }
        for (double d : Numbers(log, " m on average; drawn ")) r.worstDelayMs = std::max(r.worstDelayMs, d);
    }
    if (errorLines > 0) r.meanError /= errorLines;
    for (int i = 1; i < 3; ++i)
        for (double rate : Numbers(logs[i], "netstats: received ")) r.download.push_back(rate);
    // "netstats: jump M m where speed allowed A m, NAME at race T s: CAUSE; details"
    for (const std::string& log : logs) {
        std::istringstream in(log);
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("netstats: jump ", 0) != 0) continue;
            const double moved = std::atof(line.c_str() + 15);
            const auto allowedAt = line.find("allowed ");
            const auto causeAt = line.find(" s: ");
            if (allowedAt == std::string::npos || causeAt == std::string::npos) continue;
            const double allowed = std::atof(line.c_str() + allowedAt + 8);
            const auto causeEnd = line.find(';', causeAt);
            r.jumps.emplace_back(line.substr(causeAt + 4, causeEnd - causeAt - 4), moved - allowed);
        }
    }
    if (run.outage) {
        const double mended = std::atof(Slurp(run.dir / "mended").c_str());
        // The first of each line after the link came back, on the calendar clock the games stamp.
        const auto after = [&](const std::string& log, const std::string& words) {
            std::istringstream lines(log);
            for (std::string line; std::getline(lines, line);) {
                const auto at = line.find(" (clock ");
                if (line.find(words) == std::string::npos || at == std::string::npos) continue;
                const double t = std::atof(line.c_str() + at + 8);
                if (t >= mended) return t - mended;
            }
            return -1.0;
        };
        r.stepConnected = after(logs[1], "network: reached the host again");
        r.stepHostConnected = after(logs[0], " connected (clock");
        r.stepHello = after(logs[0], " is back as ");
        r.stepBack = after(logs[1], "network: back in the game");
        const double back = std::atof(Slurp(run.dir / "back").c_str());
        const double reached = std::atof(Slurp(run.dir / "reached").c_str());
        if (mended > 0.0 && back > 0.0 && logs[1].find("network: back in the game") != std::string::npos) {
            r.backSec = back - mended;
            r.reachedSec = reached - mended;
        }
        if (r.finished)
            for (const auto& racer : summaries[0]["racers"])
                if (racer["id"] == "Bo" && racer["finished"].get<bool>() &&
                    std::abs(racer["time"].get<double>() - summaries[1]["time"].get<double>()) < 1e-3)
                    r.ownTime = true;
    }
    return r;
}

bool Play(const Run& run) {
    fs::remove_all(run.dir);
    fs::create_directories(run.dir);
    Write(run);
    const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 240 unshare -n bash '" +
                                (run.dir / "race.sh").string() + "' >'" + (run.dir / "script.log").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) != 77;
}

}  // namespace

int main(int argc, char** argv) {
    const int races = argc > 1 ? std::max(0, std::atoi(argv[1])) : 20;
    const int outages = argc > 2 ? std::max(0, std::atoi(argv[2])) : 20;
    const int atOnce = argc > 3 ? std::max(1, std::atoi(argv[3])) : 4;
    const fs::path root = fs::temp_directory_path() / ("crest_lan_bench_" + std::to_string(::getpid()));
    std::random_device entropy;
    std::mt19937 draw(entropy());
    std::vector<Run> runs;
    for (int i = 0; i < races + outages; ++i) {
        Run run;
        run.number = i + 1;
        run.outage = i >= races;
        run.dir = root / ("run" + std::to_string(i + 1));
        run.map = std::uniform_int_distribution<int>(0, 7)(draw);
        run.vehicleBo = std::uniform_int_distribution<int>(0, 12)(draw);
        run.vehicleCy = std::uniform_int_distribution<int>(0, 12)(draw);
        run.cutAfterSec = std::uniform_real_distribution<double>(6.0, 12.0)(draw);
        runs.push_back(run);
    }
    std::vector<Result> results(runs.size());
    bool usable = true;
    for (std::size_t first = 0; first < runs.size(); first += static_cast<std::size_t>(atOnce)) {
        std::vector<std::thread> batch;
        for (std::size_t i = first; i < std::min(runs.size(), first + static_cast<std::size_t>(atOnce)); ++i)
            batch.emplace_back([&, i] {
                if (!Play(runs[i])) usable = false;
                results[i] = Measure(runs[i]);
            });
        for (std::thread& t : batch) t.join();
        if (!usable) {
            std::fprintf(stderr, "bench_lan_race: no test network here (root, nft, vde_switch, wirefilter)\n");
            return 1;
        }
    }

    int agree = 0, finished = 0, back = 0, backInTime = 0, ownTime = 0;
    double worstFrameSpread = 0.0, sumFrameSpread = 0.0;
    double worstSpread = 0.0, sumSpread = 0.0, largestMove = 0.0, worstExcess = 0.0, worstMoved = 0.0,
           worstAllowed = 0.0, maxDownload = 0.0, sumDownload = 0.0, worstBack = 0.0;
    int spreads = 0, downloads = 0;
    double worstError = 0.0, sumMeanError = 0.0, worstDelayMs = 0.0;
    int overSpeed = 0;  // runs with any move beyond what speed allowed
    std::map<std::string, std::pair<int, double>> causes;  // count, worst beyond speed
    int racesWithJump = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        const Result& r = results[i];
        std::printf("run %2d %-6s map %d vehicles %2d %2d: %s, %s, start spread %.1f ms (frames %.1f), largest move %.3f m, "
                    "worst jump %.3f m (speed allowed %.3f m), drawn off by %.3f m at most, download",
                    run.number, run.outage ? "outage" : "race", run.map, run.vehicleBo, run.vehicleCy,
                    r.finished ? "all finished" : "NOT FINISHED", r.agree ? "lists agree" : "LISTS DIFFER", r.startSpreadMs, r.frameSpreadMs,
                    r.largestMove, r.worstMoved, r.worstAllowed, r.worstError);
        for (double d : r.download) std::printf(" %.0f", d);
        std::printf(" B/s");
        if (run.outage)
            std::printf(", cut at +%.1f s, back %.3f s after the link returned (connected after %.3f s; by the logs: "
                        "connected %.3f, host saw it %.3f, hello taken %.3f, session %.3f), own time %s",
                        run.cutAfterSec, r.backSec, r.reachedSec, r.stepConnected, r.stepHostConnected, r.stepHello,
                        r.stepBack, r.ownTime ? "yes" : "NO");
        std::printf("\n");
        finished += r.finished;
        agree += r.agree;
        if (r.startSpreadMs >= 0.0 && r.frameSpreadMs >= 0.0) {
            worstSpread = std::max(worstSpread, r.startSpreadMs);
            sumSpread += r.startSpreadMs;
            worstFrameSpread = std::max(worstFrameSpread, r.frameSpreadMs);
            sumFrameSpread += r.frameSpreadMs;
            ++spreads;
        }
        largestMove = std::max(largestMove, r.largestMove);
        bool jumped = false;
        for (const auto& [cause, beyond] : r.jumps) {
            auto& [count, worst] = causes[cause];
            ++count;
            worst = std::max(worst, beyond);
            if (beyond > kJumpMetres && cause.find("marked") == std::string::npos &&
                cause.find("outage") == std::string::npos)
                jumped = true;
        }
        racesWithJump += jumped;
        worstError = std::max(worstError, r.worstError);
        sumMeanError += r.meanError;
        worstDelayMs = std::max(worstDelayMs, r.worstDelayMs);
        overSpeed += r.worstMoved - r.worstAllowed > 0.0;
        if (r.worstMoved - r.worstAllowed > worstExcess) {
            worstExcess = r.worstMoved - r.worstAllowed;
            worstMoved = r.worstMoved;
            worstAllowed = r.worstAllowed;
        }
        for (double d : r.download) {
            maxDownload = std::max(maxDownload, d);
            sumDownload += d;
            ++downloads;
        }
        if (run.outage) {
            back += r.backSec >= 0.0;
            backInTime += r.backSec >= 0.0 && r.backSec < 1.0;
            worstBack = std::max(worstBack, r.backSec);
            ownTime += r.ownTime;
        }
    }
    std::printf("\n%zu runs (%d races of 250 m, %d with a 25 s outage over 500 m), 50 +- 20 ms each way, %d %% loss each way\n",
                runs.size(), races, outages, LossPercent());
    std::printf("every device printed its list: %d of %zu; same racers, order and times on every device: %d of %zu\n",
                finished, runs.size(), agree, runs.size());
    std::printf("start moments (race clock zero): spread %.1f ms at worst, %.1f ms on average\n", worstSpread,
                spreads ? sumSpread / spreads : 0.0);
    std::printf("first frames of the race under way: spread %.1f ms at worst, %.1f ms on average (a frame is 16.7 ms)\n",
                worstFrameSpread, spreads ? sumFrameSpread / spreads : 0.0);
    std::printf("what speed allows in a drawn frame: the larger of the car's two speeds (as its sender reported them at the "
                "two drawn moments) x the frame's length, plus 1 cm\n");
    std::printf("remote cars: largest move between two drawn frames %.3f m; worst beyond speed: %.3f m where %.3f m was allowed "
                "(%.3f m over); runs with any move beyond speed: %d of %zu\n",
                largestMove, worstMoved, worstAllowed, worstExcess, overSpeed, runs.size());
    std::printf("remote cars drawn off where their placements put them at the drawn moment: %.3f m at most, %.4f m on average; "
                "drawn at most %.0f ms behind their quickest arrival\n",
                worstError, runs.empty() ? 0.0 : sumMeanError / static_cast<double>(runs.size()), worstDelayMs);
    std::printf("runs with a remote car moving more than %.2f m beyond its speed in a frame (marked resets and "
                "the cut device's catch-up not counted): %d of %zu\n", kJumpMetres, racesWithJump, runs.size());
    for (const auto& [cause, entry] : causes)
        std::printf("  moves beyond speed by more than 5 cm: %4d x %s (worst %.3f m beyond)\n", entry.first, cause.c_str(),
                    entry.second);
    std::printf("download per client on the wire: %.0f B/s at most, %.0f B/s on average\n", maxDownload,
                downloads ? sumDownload / downloads : 0.0);
    if (outages > 0)
        std::printf("outage: back in %d of %d, within 1 s of the link's return in %d of %d (%.3f s at worst); "
                    "finished with his own time in %d of %d\n",
                    back, outages, backInTime, outages, worstBack, ownTime, outages);
    if (std::getenv("CREST_KEEP_BENCH") == nullptr) fs::remove_all(root);
    return 0;
}
