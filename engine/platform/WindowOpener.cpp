#include "engine/platform/WindowOpener.h"

#include <SDL.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace eng::Platform {
namespace {
std::atomic<bool> g_Starting{false};
}  // namespace

bool VideoStarting() { return g_Starting.load(std::memory_order_acquire); }

void WindowOpener::KeepComposeTable() {
#if defined(__linux__) && !defined(__ANDROID__)
    // Xlib keeps the compiled table only in a folder that is named to it (or ~/.compose-cache, if
    // that exists), owned by the player and written by nobody else; it never does so for root.
    if (std::getenv("XCOMPOSECACHE")) return;
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return;
    std::error_code ec;
    if (std::filesystem::is_directory(std::filesystem::path(home) / ".compose-cache", ec)) return;
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    const std::filesystem::path folder = (cacheHome && cacheHome[0] == '/' ? std::filesystem::path(cacheHome)
                                                                           : std::filesystem::path(home) / ".cache") /
                                         "crestrun" / "compose";
    std::filesystem::create_directories(folder, ec);
    if (ec || ::chmod(folder.c_str(), 0700) != 0) return;
    ::setenv("XCOMPOSECACHE", folder.c_str(), 0);
#endif
}

bool WindowOpener::Available() {
#if defined(__linux__) && !defined(__ANDROID__)
    const char* display = std::getenv("DISPLAY");
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return display && display[0] != '\0' && (!driver || std::strcmp(driver, "x11") == 0);
#else
    return false;  // other systems want their video set up on the main thread
#endif
}

WindowOpener::WindowOpener(std::string title, int w, int h, unsigned flags) {
    g_Starting.store(true, std::memory_order_release);
    m_Thread = std::thread([this, title = std::move(title), w, h, flags] {
        Run(title, w, h, flags);
        // SDL keeps per-thread data (its error text) and frees it only for its own threads.
        SDL_TLSCleanup();
        m_Done.store(true, std::memory_order_release);
    });
}

WindowOpener::~WindowOpener() {
    if (!m_Thread.joinable()) return;  // Wait() handed the window over
    m_Thread.join();
    g_Starting.store(false, std::memory_order_release);
    if (m_Result.window) {
        SDL_DestroyWindow(m_Result.window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

void WindowOpener::Run(const std::string& title, int w, int h, unsigned flags) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        m_Result.error = SDL_GetError();
        return;
    }
    m_Result.driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // Without a display SDL quietly falls back to a driver that shows nothing; unless one was asked
    // for by name, that is no window at all.
    if ((m_Result.driver == "offscreen" || m_Result.driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER")) {
        m_Result.error = "no display found: SDL could only start its '" + m_Result.driver + "' video driver";
    } else if (SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w,
                                                     h, flags)) {
        // SDL would otherwise show the window's surface through a GL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (SDL_Surface* surface = SDL_GetWindowSurface(window)) {
            // The first present copies the first frame in: the surface's pages are better faulted
            // in here, beside the drawing, than under that copy. Nothing shows them before it.
            std::memset(surface->pixels, 0, static_cast<std::size_t>(surface->pitch) * static_cast<std::size_t>(surface->h));
            m_Result.window = window;
            return;
        }
        m_Result.error = std::string("cannot draw into the window: ") + SDL_GetError();
        SDL_DestroyWindow(window);
    } else {
        m_Result.error = SDL_GetError();
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

WindowOpener::Result WindowOpener::Wait() {
    if (m_Thread.joinable()) {
        m_Thread.join();
        g_Starting.store(false, std::memory_order_release);
    }
    return m_Result;
}

}  // namespace eng::Platform
