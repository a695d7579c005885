// What a big save costs the frame that changes it. Each run fills a store with KEYS entries, then
// changes one key and commits it 200 times, as coin pickups do, and times the commit on the
// frame's thread:
//   "on the frame": the bytes are made on the frame's thread, as the store did before;
//   "snapshot":     the store as it is: the frame copies the values, the writer thread makes the
//                   bytes and writes them.
// It also times opening a save of 39 MB, which the store sets aside unread (the bound on a save is
// 1 MiB).
//
//   ./bench/bench_save_size [KEYS ...]     (default: 100 3000 30000; the files go to $TMPDIR or /tmp)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/SaveFormat.h"

namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Figures {
    double meanMs = 0, worstMs = 0;
};

Figures Time(int keys, bool onTheFrame, const std::filesystem::path& file) {
    std::filesystem::remove(file);
    eng::PreferenceStore store;
    store.Open(file);
    eng::SaveFormat::Values copy;
    for (int i = 0; i < keys; ++i) {
        const std::string key = "bestTime_" + std::to_string(i) + "_500";
        store.SetFloat(key, 40.0f + static_cast<float>(i % 100));
        copy.emplace(key, 40.0f + static_cast<float>(i % 100));
    }
    store.Flush();
    constexpr int kCommits = 200;
    double total = 0, worst = 0;
    for (int i = 0; i < kCommits; ++i) {
        const auto start = Clock::now();
        store.SetInt("playerCoin", i);
        if (onTheFrame) {
            copy.insert_or_assign("playerCoin", i);
            const std::string bytes = eng::SaveFormat::Write(copy);
            if (bytes.empty()) std::abort();
        }
        store.Commit();
        const double ms = Ms(Clock::now() - start);
        total += ms;
        worst = std::max(worst, ms);
    }
    store.Flush();
    return {total / kCommits, worst};
}

}  // namespace

int main(int argc, char** argv) {
    eng::Log::SetSink([](eng::Log::Level, std::string_view) {});
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {100, 3000, 30000};
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("crest_bench_save_size_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::printf("%8s %10s  %24s  %24s\n", "keys", "file KB", "on the frame mean/worst", "snapshot mean/worst");
    for (const int keys : sizes) {
        const Figures before = Time(keys, true, folder / "a.json");
        const Figures after = Time(keys, false, folder / "b.json");
        const auto kb = static_cast<double>(std::filesystem::file_size(folder / "b.json")) / 1024.0;
        std::printf("%8d %10.0f  %10.3f / %8.3f ms  %10.3f / %8.3f ms\n", keys, kb, before.meanMs, before.worstMs,
                    after.meanMs, after.worstMs);
    }
    {
        const std::filesystem::path big = folder / "big.json";
        std::ofstream(big) << std::string(39u << 20, ' ');
        const auto start = Clock::now();
        eng::PreferenceStore store;
        store.Open(big);
        std::printf("opening a 39 MB save: %.1f ms (set aside unread)\n", Ms(Clock::now() - start));
    }
    std::filesystem::remove_all(folder);
    return 0;
}
