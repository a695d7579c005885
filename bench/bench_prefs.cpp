// The cost of the preference store as the game uses it: stored reads are called every frame and
// every fixed step, so they must be memory-speed; a stored write and the frame's commit pay for
// handing the state to the writer thread, never for the disk (bench_save_burst shows the frames).
//
//   ./bench/bench_prefs [--benchmark_filter=...]      (the temporary file goes to $TMPDIR or /tmp)
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/resources/PreferenceStore.h"

namespace {

// A store shaped like a player's: a few dozen keys of every type.
struct TempStore {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("crest-bench-prefs-" + std::to_string(::getpid()));
    eng::PreferenceStore store;

    TempStore() {
        std::filesystem::remove_all(folder);
        store.Open(folder / "prefs.json");
        for (int i = 0; i < 16; ++i) {
            store.SetInt("lockedMaps_" + std::to_string(i), i % 2);
            store.SetInt("lockedVehicles_" + std::to_string(i), i % 3);
            store.SetFloat("bestTime_" + std::to_string(i), 40.0f + static_cast<float>(i));
        }
        store.SetString("playerName", "Player");
        store.SetInt("playerCoin", 1000);
    }
    ~TempStore() { std::filesystem::remove_all(folder); }
};

void StoredRead(benchmark::State& state) {
    TempStore t;
    long sum = 0;
    for (auto _ : state) {
        sum += t.store.GetInt("playerCoin");
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(StoredRead);

void StoredWrite(benchmark::State& state) {
    TempStore t;
    const long before = t.store.WriteCount();
    int coins = 0;
    for (auto _ : state) {
        t.store.SetInt("playerCoin", ++coins);
        t.store.Commit();
    }
    t.store.Flush();
    state.counters["disk writes"] = static_cast<double>(t.store.WriteCount() - before);
    state.counters["file bytes"] = static_cast<double>(std::filesystem::file_size(t.folder / "prefs.json"));
}
BENCHMARK(StoredWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
