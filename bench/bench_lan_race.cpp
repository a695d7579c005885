// A real six-racer LAN race: a host and two clients (three players) with three opponents over
// 250 m, three game processes on loopback inside a network namespace of their own, headless on the
// wall clock. Prints, per run:
//   - the bytes per second the host sent each client during the race (ENet's count, headers in);
//   - the time from the host's first race frame (one frame after it ordered the scene change) to
//     each client's first race frame.
//
//   bench_lan_race [RUNS]      (default 1; needs `unshare -n`, so run it as root)

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Slurp(const std::filesystem::path& file) {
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

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("crest_lan_bench_" + std::to_string(::getpid()));
    for (int run = 1; run <= runs; ++run) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        {
            std::ofstream script(dir / "race.sh");
            script << "ip link set lo up || exit 77\nD='" << dir.string() << "'\nG='" CREST_BINARY "'\n"
                   << "F='--headless --realtime --autodrive --ready --exit-after-race --net-stats "
                      "--discovery-address 127.255.255.255'\n"
                   << "$G --prefs $D/1.json $F --host --name Ada --players 3 --race 0 --distance 250 --enemies 3 "
                      ">$D/host.log 2>&1 & A=$!\nsleep 0.5\n"
                   << "$G --prefs $D/2.json $F --join 127.0.0.1 --name Bo --vehicle 3 >$D/bo.log 2>&1 & B=$!\nsleep 0.3\n"
                   << "$G --prefs $D/3.json $F --join 127.0.0.1 --name Cy --vehicle 6 >$D/cy.log 2>&1 & C=$!\n"
                   << "wait $A $B $C\n";
        }
        const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 150 unshare -n bash '" +
                                    (dir / "race.sh").string() + "'";
        const int status = std::system(command.c_str());
        if (!WIFEXITED(status) || WEXITSTATUS(status) == 77) {
            std::fprintf(stderr, "bench_lan_race: needs network namespaces (unshare -n, as root)\n");
            return 1;
        }
        const std::string host = Slurp(dir / "host.log");
        const std::vector<double> hostFrame = Numbers(host, "netstats: first race frame at ");
        const std::vector<double> rates = Numbers(host, " got ");
        std::printf("run %d: six racers (3 players, 3 opponents), 250 m\n", run);
        for (std::size_t i = 0; i < rates.size(); ++i) std::printf("  client %zu download: %.0f bytes/s\n", i + 1, rates[i]);
        for (const char* client : {"bo", "cy"}) {
            const std::vector<double> frame = Numbers(Slurp(dir / (std::string(client) + ".log")), "netstats: first race frame at ");
            if (hostFrame.empty() || frame.empty()) {
                std::printf("  %s: no race frame\n", client);
                continue;
            }
            std::printf("  host's scene change to %s's first race frame: %.0f ms\n", client,
                        (frame.front() - hostFrame.front()) * 1000.0 + 1000.0 / 60.0);
        }
    }
    std::filesystem::remove_all(dir);
    return 0;
}
