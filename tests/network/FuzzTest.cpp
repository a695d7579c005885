// A host process under a few thousand random and mutated messages from several connections on
// 127.0.0.1 (a port that is free at the start): it never crashes, drops each misbehaving peer
// and still serves a well-behaved client afterwards.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/FreePort.h"
#include "engine/network/NetBuffer.h"
#include "engine/network/NetworkSystem.h"
#include "engine/network/Transport.h"
#include "net/NetRecords.h"

namespace {

using Bytes = std::vector<std::uint8_t>;


// Starts the real game binary as a host in a child process, floods it from three in-process
// connections with noise and damaged game messages, then runs a second game process that joins
// normally. RunCommand blocks until its command ends, so the host runs on a thread of its own
// while the main thread sends. The verdict comes from the exit codes and from log lines in the
// captured output, which may be read once the process has finished. The fixed run times must fit
// inside one another: the host has to outlive both the flood and the good client.
struct ProcessRun {
    int exitCode = -1;
    std::string output;
};

// Reads until the command closes its output, then collects its status. If the pipe cannot be
// opened or the shell is ended by a signal, the code stays -1, so neither passes for a clean exit.
ProcessRun RunCommand(const std::string& command) {
    ProcessRun run;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        std::array<char, 4096> buffer{};
        while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) run.output += buffer.data();
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// The dummy drivers let the game run without a screen or sound device. The final redirection folds
// error output into the pipe, so the log lines searched for later are caught whichever stream they
// use.
std::string Game(const std::string& args, const std::string& prefs) {
    return "SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" CREST_BINARY "' --prefs '" + prefs +
           "' --discovery-address 127.255.255.255 --headless --realtime " + args + " 2>&1";
}

// Messages that look like the game's, for the mutator to start from.
std::vector<Bytes> Seeds() {
    auto frame = [](eng::NetMsg type, const Bytes& body) {
        return eng::NetworkSystem::Frame(static_cast<std::uint16_t>(type), body);
    };
    eng::NetWriter name;
    NetRecords::WriteTextArgs(name, "Fuzz");
    // Written field by field, because the outer shape is enough for a seed; the last 16 bytes
    // simply count from 0 to 15.
    eng::NetWriter placement;
    placement.PackedUInt(1);
    placement.PackedUInt(1);
    placement.Float(1.0f);
    placement.Byte(1);
    for (int i = 0; i < 16; ++i) placement.Byte(static_cast<std::uint8_t>(i));
    return {
        frame(eng::NetMsg::Command, eng::NetworkCalls::CallBody(NetRecords::kCmdNameChanged, 1, name.Data())),
        frame(eng::NetMsg::Command, eng::NetworkCalls::CallBody(NetRecords::kCmdInitEnemySpeed, 2, {})),
        frame(eng::NetMsg::LobbyAddPlayer, {0x00}),
        frame(eng::NetMsg::LobbyReady, {0x01, 0x01}),
        frame(eng::NetMsg::LobbyRemovePlayer, {0x01}),
        frame(eng::NetMsg::Ready, {}),
        frame(eng::NetMsg::Placement, placement.Data()),
        frame(eng::NetMsg::Hello, {0x00, 0x00}),
    };
}

// A quarter of the results are noise of 0 to 47 bytes. The others are a seed with 0 to 3 edits, so
// some go out undamaged and reach the code behind the parser.
Bytes Mutate(std::mt19937& rng, const std::vector<Bytes>& seeds) {
    std::uniform_int_distribution<int> pick(0, 99);
    if (pick(rng) < 25) {  // plain noise
        Bytes b(static_cast<std::size_t>(pick(rng) % 48));
        for (auto& x : b) x = static_cast<std::uint8_t>(rng());
        return b;
    }
    Bytes b = seeds[static_cast<std::size_t>(pick(rng)) % seeds.size()];
    const int edits = pick(rng) % 4;
    // An edit can cut the message down to nothing. The loop then has to stop, since the remainder
    // by a size of zero is undefined.
    for (int i = 0; i < edits && !b.empty(); ++i) {
        const std::size_t at = static_cast<std::size_t>(rng()) % b.size();
        switch (pick(rng) % 4) {
        case 0: b[at] = static_cast<std::uint8_t>(rng()); break;
        case 1: b.resize(at); break;
        case 2: b.insert(b.begin() + static_cast<long>(at), static_cast<std::uint8_t>(rng())); break;
        // Flipping the top bit makes a one-byte packed number look as if it went on: 0x01 becomes
        // 0x81, and the reader takes the next byte as part of it.
        default: b[at] ^= 0x80; break;
        }
    }
    return b;
}

TEST(Fuzz, AHostSurvivesThousandsOfBadMessagesAndStillServesAGoodClient) {
    NetRecords::RegisterClasses();  // the game's list, so that the fuzzers' hellos are accepted
    const std::uint16_t port = FreeUdpPort();
    const std::string port_s = std::to_string(port);
    const auto tmp = std::filesystem::temp_directory_path();
    // The process id keeps the preference files of test runs at the same time apart.
    const std::string stem = (tmp / ("crest_fuzz_" + std::to_string(::getpid()))).string();

    ProcessRun host;
    // The 14 seconds cover the waits of 0.5 and 0.3 s, up to 8 s of fuzzing and the good client's
    // 2.5 s, 11.3 s together, with the rest left for start-up.
    std::thread hostThread(
        [&] { host = RunCommand(Game("--host --name Ada --port " + port_s + " --quit-after 14", stem + "_host.json")); });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // A fixed seed repeats the same random numbers on each run, though network timing still
    // decides which connection uses them.
    std::mt19937 rng(20261224);
    const std::vector<Bytes> seeds = Seeds();
    struct Fuzzer {
        std::unique_ptr<eng::Transport> transport;
        bool connected = false;
    };
    std::vector<Fuzzer> fuzzers(3);
    int sent = 0, connections = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    std::vector<eng::TransportEvent> events;
    while (sent < 4000 && std::chrono::steady_clock::now() < deadline) {
        for (Fuzzer& f : fuzzers) {
            // A peer that was dropped comes back through here with a fresh transport. It sends
            // nothing in this round, because the connection is reported by a later Poll.
            if (!f.transport) {
                f.transport = eng::MakeEnetTransport(2.0, 2.0);
                f.connected = false;
                if (!f.transport->Connect("127.0.0.1", port)) f.transport.reset();
                continue;
            }
            events.clear();
            f.transport->Poll(events);
            for (const auto& e : events) {
                if (e.kind == eng::TransportEvent::Kind::Connected) {
                    f.connected = true;
                    ++connections;
                    // Most fuzzers introduce themselves properly first, to reach past the door.
                    if (rng() % 4 != 0) {
                        // The hello lists the number of classes, their names and the current
                        // scene. A quarter of the connections skip it and so test messages that
                        // arrive before an introduction.
                        eng::NetWriter hello;
                        const auto& classes = eng::NetworkCalls::Classes();
                        hello.PackedUInt(static_cast<std::uint32_t>(classes.size()));
                        for (const auto& c : classes) hello.String(c);
                        hello.String("FirstScene");
                        f.transport->Send(1, eng::Channel::Reliable,
                                          eng::NetworkSystem::Frame(static_cast<std::uint16_t>(eng::NetMsg::Hello), hello.Data()));
                    }
                }
                if (e.kind == eng::TransportEvent::Kind::Disconnected) f.transport.reset();
            }
            // The event loop above may just have released the transport, so it has to be checked
            // again before sending.
            if (!f.transport || !f.connected) continue;
            // Two messages in three take the reliable channel. The limit is tested once per round,
            // so with three peers sending four messages each the total can pass 4000 by up to 8.
            for (int i = 0; i < 4; ++i, ++sent)
                f.transport->Send(1, rng() % 3 ? eng::Channel::Reliable : eng::Channel::Unreliable, Mutate(rng, seeds));
            f.transport->Flush();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    fuzzers.clear();  // says goodbye on each connection still open
    // The loop may also end at its deadline, so this makes sure that enough messages went out for
    // the result to mean something.
    EXPECT_GE(sent, 3000) << "over " << connections << " connections";

    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const ProcessRun good = RunCommand(Game("--join 127.0.0.1 --name Bo --port " + port_s + " --quit-after 2.5", stem + "_bo.json"));
    // The host's thread writes `host`, so it has to be joined before the output is read.
    hostThread.join();
    std::filesystem::remove(stem + "_host.json");
    std::filesystem::remove(stem + "_bo.json");

    int drops = 0;
    for (auto at = host.output.find("dropping connection"); at != std::string::npos;
         at = host.output.find("dropping connection", at + 1))
        ++drops;
    if (std::getenv("CREST_FUZZ_LOG")) std::fputs(host.output.c_str(), stderr);
    std::printf("fuzz: %d messages over %d connections, %d dropped by the host\n", sent, connections, drops);
    EXPECT_EQ(good.exitCode, 0) << good.output;
    // The join is checked from both ends: the client must have seen the host's member, and further
    // down the host must have seen the client's.
    EXPECT_NE(good.output.find("lobby: Ada joined"), std::string::npos) << good.output;
    EXPECT_EQ(host.exitCode, 0) << "the host ran to its end";
    EXPECT_NE(host.output.find("lobby: Bo joined"), std::string::npos) << host.output.substr(0, 4000);
    EXPECT_NE(host.output.find("dropping connection"), std::string::npos) << "misbehaving peers were dropped";
}

}  // namespace
