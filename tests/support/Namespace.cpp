/*
 * Writes a bash script into a temporary folder of its own, runs it under unshare with a time
 * limit, and gathers its output, exit code and logs. InNamespace and OnTestNetwork differ only in
 * whether RunScript puts the test network's helpers ahead of the caller's script. Once the shell
 * has ended, StopLeftovers kills what still runs, using the id files under the folder's lab
 * directory. The logs are read after that and the folder is deleted last, since both steps need
 * it.
 */
#include "support/Namespace.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/RunGame.h"

namespace {

// A file that cannot be opened gives an empty string, so in StopLeftovers a process that has ended
// meanwhile matches nothing.
std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

namespace {

// Stops what a script left behind: the ids its test network wrote down (a script stopped by
// force never ran its own teardown).
void StopLeftovers(const std::filesystem::path& lab) {
    std::error_code error;
    // Runs without a test network have no lab folder and stop here; the error code keeps the check
    // from throwing.
    if (!std::filesystem::is_directory(lab, error)) return;
    // A hub started just before the script was stopped may not have written its id yet: it is
    // found by its socket, which lies in this run's own folder.
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || !std::isdigit(static_cast<unsigned char>(pid[0]))) continue;
        std::string cmdline = Slurp(entry.path() / "cmdline");
        // The kernel separates the arguments with NUL bytes; as spaces they can be searched as one
        // line.
        std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
        if (cmdline.rfind("vde_switch ", 0) == 0 && cmdline.find(lab.string() + "/") != std::string::npos)
            ::kill(std::stoi(pid), SIGKILL);
    }
    for (const auto& entry : std::filesystem::directory_iterator(lab, error)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".pid" && ext != ".pgid") continue;
        int id = 0;
        std::string started;
        std::ifstream(entry.path()) >> id >> started;
        // kill() gives 0, 1 negated and other negative ids a wider meaning than one process, so
        // such ids must not get through.
        if (id <= 1 || started.empty()) continue;
        // Only the process written down, not one that has its id since.
        const std::string stat = Slurp("/proc/" + std::to_string(id) + "/stat");
        // The program name stands in parentheses and may itself hold ") ", so the last one marks
        // where the plain fields begin.
        const auto close = stat.rfind(") ");
        std::istringstream fields(close == std::string::npos ? std::string{} : stat.substr(close + 2));
        std::string field;
        // The first field read here is the third of the stat line, so the twentieth is field 22,
        // the start time.
        for (int i = 0; i < 20 && fields >> field; ++i) {}
        // A negative id signals the whole process group.
        if (field == started) ::kill(ext == ".pgid" ? -id : id, SIGKILL);
    }
}

ScriptRun RunScript(const std::string& script, int limitSec, bool lab) {
    static int runs = 0;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("crest_net_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / "script.sh";
    {
        // The enclosing block closes the stream, so the script is completely on disk before bash
        // opens it.
        std::ofstream out(file);
        out << "set -u\nip link set lo up || exit 77\nOUT='" << dir.string() << "'\n"
            << "GAME='" CREST_BINARY "'\n"
            << "game() { local n=$1; shift; \"$GAME\" --prefs \"$OUT/prefs$n.json\" --discovery-address 127.255.255.255 \"$@\"; }\n"
            << "bg() { local n=$1 log=$2; shift 2; \"$GAME\" --prefs \"$OUT/prefs$n.json\" --discovery-address 127.255.255.255 \"$@\" >\"$OUT/$log\" 2>&1 & }\n"
            ;
        if (lab)
            out << "source '" CREST_SOURCE "/tests/support/netlab.sh'\nlab_init || exit 77\n"
                << "dgame() { local d=$1 n=$2; shift 2; lab_in \"$d\" \"$GAME\" --prefs \"$OUT/prefs$n.json\" "
                   "--discovery-address 127.255.255.255 \"$@\"; }\n"
                // exec all the way down, so that $! is the game itself.
                << "dbg() { local d=$1 n=$2 log=$3 id started; shift 3; read -r id started <\"$LAB/$d.pid\"; "
                   "( exec nsenter -t \"$id\" -n \"$GAME\" --prefs \"$OUT/prefs$n.json\" "
                   "--discovery-address 127.255.255.255 \"$@\" >\"$OUT/$log\" 2>&1 ) & lab_note \"$LAB/game$n.pid\" $!; }\n";
        out << script << "\n";
    }
    ScriptRun run;
    const std::string command = "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout " + std::to_string(limitSec) +
                                " unshare -n bash '" + file.string() + "' 2>&1";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) run.output += buffer.data();
        const int status = ::pclose(pipe);
        // A script ending with exit 3 gives 3; a shell killed by a signal gives -1.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // This must come before the folder is removed, because the id files lie in it.
    StopLeftovers(dir / "lab");
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".log")
            run.output += "== " + entry.path().filename().string() + "\n" + Slurp(entry.path());
    std::filesystem::remove_all(dir);
    // Games stopped by the script never show a sanitizer's exit code, but their logs keep the report.
    if (HasSanitizerReport(run.output)) ADD_FAILURE() << "a game in the namespace reported a fault:\n" << run.output;
    return run;
}

}  // namespace

ScriptRun InNamespace(const std::string& script, int limitSec) { return RunScript(script, limitSec, false); }

ScriptRun OnTestNetwork(const std::string& script, int limitSec) { return RunScript(script, limitSec, true); }

bool TestNetworkWorks() {
    // Being static, the answer is worked out once per process, at the first call.
    static const bool works =
        std::system("(command -v nft && command -v vde_switch && command -v wirefilter && command -v nsenter) >/dev/null") == 0;
    return works;
}

bool NamespacesWork() {
    static const bool works = std::system("unshare -n true >/dev/null 2>&1") == 0;
    return works;
}

int CountOf(const std::string& text, const std::string& what) {
    int n = 0;
    // Stepping on by one character counts overlapping matches: "aa" occurs twice in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
