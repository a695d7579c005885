/*
 * Answers the game's questions about its machine and process by asking the operating system
 * directly, with SDL or a fixed default as the fallback. Most functions stand alone and report
 * failure through a plain value instead of an error. Two pieces of state outlive a call: the
 * replaceable address opener and the wanted screen-saver setting. A web address passes the syntax
 * check before it reaches whichever opener is set, and frame pacing measures and sleeps against
 * one clock.
 */
#include "engine/platform/Platform.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/WindowOpener.h"

#if defined(__unix__) || defined(__APPLE__)
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <unistd.h>
// Also selects getrusage for the CPU and memory figures below, not only the network calls.
#define CREST_HAS_POSIX_NET 1
#endif

#if defined(__linux__)
#include <sched.h>

#include <filesystem>
#endif

#ifndef CREST_VERSION
#define CREST_VERSION "0.0.0"
#endif

namespace eng::Platform {
namespace {

// Held inside a function so that it is constructed on first use, whatever order static objects
// start in. Empty means the system opener.
std::function<bool(std::string_view)>& UrlOpener() {
    static std::function<bool(std::string_view)> opener;
    return opener;
}

// The last setting asked for, kept even when SDL cannot take it yet.
bool g_KeepAwake = false;

// Only text is lowered, so prefix must be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool SystemOpenUrl(std::string_view url) {
    // SDL starts the desktop's opener with the address as one argument, never through a shell.
    const std::string text(url);
    if (SDL_OpenURL(text.c_str()) != 0) {
        Log::Error("OpenURL: " + text + ": " + SDL_GetError());
        return false;
    }
    return true;
}

}  // namespace

std::string HostName() {
#ifdef CREST_HAS_POSIX_NET
    // One byte less than the buffer is offered, so the zeroed last byte still ends a name that
    // gethostname cut short.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) == 0 && name[0] != '\0') return name;
#endif
    return "localhost";
}

std::vector<std::string> IPv4Addresses() {
    std::vector<std::string> addresses;
    // Kept apart so it can serve as the answer when no other interface is up; the result therefore
    // has at least one entry.
    std::vector<std::string> loopback;
#ifdef CREST_HAS_POSIX_NET
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* it = list; it; it = it->ifa_next) {
            // An interface can be listed without an address, so the null test has to come before
            // the family is read.
            if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET) continue;
            if (!(it->ifa_flags & IFF_UP)) continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto* in = reinterpret_cast<const sockaddr_in*>(it->ifa_addr);
            if (!inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) continue;
            auto& into = (it->ifa_flags & IFF_LOOPBACK) ? loopback : addresses;
            if (std::find(into.begin(), into.end(), text) == into.end()) into.emplace_back(text);
        }
        freeifaddrs(list);
    }
#endif
    if (addresses.empty()) return loopback.empty() ? std::vector<std::string>{"127.0.0.1"} : loopback;
    return addresses;
}

// Interfaces that share a subnet yield the same broadcast address, which is listed once.
std::vector<std::string> IPv4BroadcastAddresses() {
    std::vector<std::string> addresses;
#ifdef CREST_HAS_POSIX_NET
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* it = list; it; it = it->ifa_next) {
            if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !it->ifa_netmask) continue;
            if (!(it->ifa_flags & IFF_UP) || (it->ifa_flags & IFF_LOOPBACK) || !(it->ifa_flags & IFF_BROADCAST)) continue;
            const auto address = reinterpret_cast<const sockaddr_in*>(it->ifa_addr)->sin_addr.s_addr;
            const auto mask = reinterpret_cast<const sockaddr_in*>(it->ifa_netmask)->sin_addr.s_addr;
            in_addr broadcast{};
            broadcast.s_addr = address | ~mask;
            char text[INET_ADDRSTRLEN] = {};
            if (!inet_ntop(AF_INET, &broadcast, text, sizeof text)) continue;
            if (std::find(addresses.begin(), addresses.end(), text) == addresses.end()) addresses.emplace_back(text);
        }
        freeifaddrs(list);
    }
#endif
    return addresses;
}

bool IsWebAddress(std::string_view url) {
    std::size_t rest = 0;
    if (StartsWithNoCase(url, "https://"))
        rest = 8;
    else if (StartsWithNoCase(url, "http://"))
        rest = 7;
    else
        return false;
    if (rest >= url.size() || url[rest] == '/') return false;  // no host
    // Spaces and control characters have no place in an address and could smuggle arguments.
    return std::none_of(url.begin(), url.end(), [](char c) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // be refused as control characters.
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

void SetUrlOpener(std::function<bool(std::string_view)> opener) { UrlOpener() = std::move(opener); }

bool OpenURL(std::string_view url) {
    if (!IsWebAddress(url)) {
        // Cut to 200 bytes so that an overlong address cannot flood the log.
        Log::Error("OpenURL: refused '" + std::string(url.substr(0, 200)) + "': only http and https addresses open");
        return false;
    }
    return UrlOpener() ? UrlOpener()(url) : SystemOpenUrl(url);
}

void KeepScreenAwake(bool keepAwake) {
    // Recorded before the early return below, since IsScreenKeptAwake() is how the setting is
    // still known afterwards.
    g_KeepAwake = keepAwake;
    if (VideoStarting()) return;  // the renderer applies it once its window is there
    // Both calls do nothing until video is initialised; the video backend applies the state then.
    if (keepAwake)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

bool IsScreenKeptAwake() { return g_KeepAwake; }

std::string VersionText() { return CREST_VERSION; }

CalendarDate LocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return {};
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1. A failed
    // conversion returns the default date, 1970-01-01.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The starting point is arbitrary, so only differences between two readings mean anything.
double WallSeconds() {
#if defined(__linux__)
    // SDL's performance counter is this clock; read here, a run without a window never opens SDL.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_RAW, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#else
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
#endif
}

void SleepUntil(double untilSec) {
    const double left = untilSec - WallSeconds();
    if (left > 0.0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

int UsableCores() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    // The mask can hold fewer cores than the machine has, for instance under taskset. If the call
    // fails, the hardware count below is used.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
#endif
    // hardware_concurrency() may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

bool HasGpu() {
#if defined(__linux__) && !defined(__ANDROID__)
    // Mesa reaches a GPU through a DRM node; NVIDIA's own driver through its device files.
    std::error_code ec;
    // With ec given, a missing /dev/dri yields an empty range instead of an exception, and the
    // check moves on to the NVIDIA device.
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("renderD") || name.starts_with("card")) return true;
    }
    return std::filesystem::exists("/dev/nvidia0", ec);
#else
    return true;  // phones and other desktops always draw through their GPU
#endif
}

double ProcessCpuSeconds() {
#ifndef CREST_HAS_POSIX_NET
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    // User and system time added together: 1.5 s in the program and 0.25 s in the kernel give
    // 1.75.
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
#endif
}

double PeakResidentMiB() {
#ifndef CREST_HAS_POSIX_NET
    return 0.0;
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0.0;
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
#endif
}

void Quit() {
    // Does nothing when no engine exists.
    if (Engine::Exists()) Engine::Current().RequestQuit();
}

void ExitNow(int exitCode) {
    std::cout.flush();
    std::cerr.flush();
    // Comes after the C++ streams, which may pass their text on to C's buffers; quick_exit itself
    // does not flush those.
    std::fflush(nullptr);
    std::quick_exit(exitCode);
}

std::filesystem::path UserDataFolder() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // The base directory rules ignore relative values.
    if (dataHome && dataHome[0] == '/') return std::filesystem::path(dataHome) / "crestrun";
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
        return std::filesystem::path(home) / ".local" / "share" / "crestrun";
    // Reached only without a usable XDG_DATA_HOME or HOME. SDL allocates the text, so it is copied
    // into a path before SDL_free.
    if (char* pref = SDL_GetPrefPath("", "crestrun")) {
        std::filesystem::path path(pref);
        SDL_free(pref);
        return path;
    }
    // Last resort: relative, so it depends on the working directory.
    return std::filesystem::path("crestrun-data");
}

std::filesystem::path ProgramFolder() {
#if defined(__linux__) && !defined(__ANDROID__)
    // As SDL_GetBasePath finds it, without opening SDL.
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Appending "" leaves a trailing separator, as SDL's own answer has: /opt/game/bin/run gives
    // /opt/game/bin/.
    if (!ec && program.has_parent_path()) return program.parent_path() / "";
#endif
    char* base = SDL_GetBasePath();
    if (!base) return {};
    std::filesystem::path path(base);
    SDL_free(base);
    return path;
}

}  // namespace eng::Platform
