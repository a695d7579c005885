// A preloaded library that watches any build of the game from outside, so the same measurement
// runs on an old binary and a new one: it stamps every present (SDL_RenderPresent, or
// SDL_UpdateWindowSurface or ...Rects for a build drawing a window in software) with the
// monotonic clock and the number of heap allocations made so far (every thread), and writes
// "stamp allocations" lines to $CREST_PROBE_OUT at exit.
//
// With CREST_PROBE_UNCAPPED=1 it also frees a binary that paces itself with SDL_Delay from its
// own pacing: each delay returns at once and moves the clock the game reads
// (SDL_GetPerformanceCounter, SDL_GetTicks) past the wait instead, so frames run as fast as the
// renderer allows.

#include <dlfcn.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {

std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::atomic<std::uint64_t> g_Allocations{0};

struct Probe {
    std::vector<std::int64_t> presents;
    std::vector<std::uint64_t> allocations;
    bool uncapped = false;
    std::atomic<std::int64_t> skewNs{0};

    Probe() {
        presents.reserve(1 << 20);
        allocations.reserve(1 << 20);
        const char* u = std::getenv("CREST_PROBE_UNCAPPED");
        uncapped = u && u[0] == '1';
    }
    ~Probe() {
        const char* out = std::getenv("CREST_PROBE_OUT");
        if (!out) return;
        if (std::FILE* f = std::fopen(out, "w")) {
            for (std::size_t i = 0; i < presents.size(); ++i)
                std::fprintf(f, "%lld %llu\n", static_cast<long long>(presents[i]),
                             static_cast<unsigned long long>(allocations[i]));
            std::fclose(f);
        }
    }
};

Probe& TheProbe() {
    static Probe probe;
    return probe;
}

template <class Fn>
Fn Next(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

void Stamp() {
    Probe& probe = TheProbe();
    probe.presents.push_back(NowNs());
    probe.allocations.push_back(g_Allocations.load());
}

}  // namespace

extern "C" {

void SDL_RenderPresent(void* renderer) {
    static auto real = Next<void (*)(void*)>("SDL_RenderPresent");
    real(renderer);
    Stamp();
}

int SDL_UpdateWindowSurface(void* window) {
    static auto real = Next<int (*)(void*)>("SDL_UpdateWindowSurface");
    const int rc = real(window);
    Stamp();
    return rc;
}

// A software window that shows only the parts of a frame that changed.
int SDL_UpdateWindowSurfaceRects(void* window, const void* rects, int count) {
    static auto real = Next<int (*)(void*, const void*, int)>("SDL_UpdateWindowSurfaceRects");
    const int rc = real(window, rects, count);
    Stamp();
    return rc;
}

// The C library's own entry points, so counting needs no lookup (and no allocation) of its own.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);

void* malloc(std::size_t size) {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size) {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t size) {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

void SDL_Delay(std::uint32_t ms) {
    static auto real = Next<void (*)(std::uint32_t)>("SDL_Delay");
    Probe& probe = TheProbe();
    if (!probe.uncapped) return real(ms);
    probe.skewNs += (static_cast<std::int64_t>(ms) + 2) * 1000000;
}

std::uint64_t SDL_GetPerformanceCounter() {
    static auto real = Next<std::uint64_t (*)()>("SDL_GetPerformanceCounter");
    static auto frequency = Next<std::uint64_t (*)()>("SDL_GetPerformanceFrequency")();
    const std::uint64_t now = real();
    Probe& probe = TheProbe();
    if (!probe.uncapped) return now;
    return now + static_cast<std::uint64_t>(static_cast<double>(probe.skewNs.load()) * 1e-9 * frequency);
}

std::uint32_t SDL_GetTicks() {
    static auto real = Next<std::uint32_t (*)()>("SDL_GetTicks");
    Probe& probe = TheProbe();
    return real() + (probe.uncapped ? static_cast<std::uint32_t>(probe.skewNs.load() / 1000000) : 0u);
}

}  // extern "C"
