// What saving costs a frame: a burst of 50 coins in one second (60 frames), each coin a stored
// write of the balance, on a disk whose every flush takes FSYNC_MS (a slow phone's storage).
//
//   ./bench/bench_save_burst [FSYNC_MS ...]      (default: 0 5 20 50; the file goes to $TMPDIR or /tmp)
//
// "at once" writes the file inside the frame of each coin, as the store did before its writer
// thread; "frame end" is the store as it is: the frame loop commits once a frame and a thread
// writes. Frames are paced at 60 per second. Prints the worst and mean frame time (the frame's
// own work, not the wait for the next one) and the writes that reached the disk.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/platform/Files.h"
#include "engine/resources/PreferenceStore.h"

namespace {

constexpr int kFrames = 60;
constexpr int kCoins = 50;

enum class Mode { AtOnce, FrameEnd };

// Picks up a coin on 50 of the 60 frames, spread over the second.
class CoinBurst final : public eng::Component {
public:
    Mode mode = Mode::FrameEnd;
    int frame = 0;
    int coins = 0;
    void OnUpdate() override {
        const int due = (frame + 1) * kCoins / kFrames;
        ++frame;
        auto& store = eng::PreferenceStore::Global();
        while (coins < due) {
            store.SetInt("playerCoin", store.GetInt("playerCoin") + 5);
            ++coins;
            if (mode == Mode::AtOnce) store.Flush();
        }
    }
};

struct Result {
    double worstMs = 0.0;
    double meanMs = 0.0;
    long writes = 0;
};

Result Run(Mode mode, double fsyncMs, const std::filesystem::path& file) {
    auto& store = eng::PreferenceStore::Global();
    std::filesystem::remove(file);
    store.Open(file);
    // A player's store: a few dozen keys besides the balance.
    for (int i = 1; i < 16; ++i) store.SetInt("lockedMaps_" + std::to_string(i), i % 2);
    for (int i = 0; i < 8; ++i) store.SetFloat("bestTime_" + std::to_string(i) + "_500", 40.0f + static_cast<float>(i));
    store.SetString("playerName", "Player");
    store.Flush();
    const long writesBefore = store.WriteCount();

    eng::Engine engine;
    eng::PreferenceFrameHook hook;
    engine.AddSystem(&hook);
    engine.RegisterScene("Burst", -1, [mode](eng::Scene& scene) {
        scene.CreateObject("Coins").AddComponent<CoinBurst>().mode = mode;
    });
    engine.LoadSceneNow("Burst");
    eng::Platform::SimulateSlowDisk(fsyncMs / 1000.0);

    // Frames paced at 60 per second as in the game, so the writer has the time it has there.
    std::vector<double> frameMs;
    const auto first = std::chrono::steady_clock::now();
    for (int i = 0; i < kFrames; ++i) {
        std::this_thread::sleep_until(first + std::chrono::microseconds(i * 1000000 / kFrames));
        const auto start = std::chrono::steady_clock::now();
        engine.RunFrame();
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    store.Flush();
    eng::Platform::SimulateSlowDisk(0.0);

    Result r;
    r.worstMs = *std::max_element(frameMs.begin(), frameMs.end());
    for (double ms : frameMs) r.meanMs += ms / kFrames;
    r.writes = store.WriteCount() - writesBefore;
    store.OpenInMemory();
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> delays;
    for (int i = 1; i < argc; ++i) delays.push_back(std::atof(argv[i]));
    if (delays.empty()) delays = {0.0, 5.0, 20.0, 50.0};
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("crest-bench-save-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);

    std::printf("%d coins in %d frames (one second); worst and mean frame time, writes that reached the disk\n\n",
                kCoins, kFrames);
    std::printf("%-10s  %-10s  %12s  %12s  %7s\n", "fsync ms", "saving", "worst ms", "mean ms", "writes");
    for (double fsyncMs : delays) {
        for (Mode mode : {Mode::AtOnce, Mode::FrameEnd}) {
            const Result r = Run(mode, fsyncMs, folder / "prefs.json");
            std::printf("%-10.0f  %-10s  %12.2f  %12.2f  %7ld\n", fsyncMs, mode == Mode::AtOnce ? "at once" : "frame end",
                        r.worstMs, r.meanMs, r.writes);
        }
    }
    std::filesystem::remove_all(folder);
    return 0;
}
