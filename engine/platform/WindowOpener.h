#pragma once
// SDL's video set-up and the game's window, made on a thread of their own while the first frame is
// built and drawn. Connecting to the display and reading its keyboard tables takes tens of
// milliseconds (Xlib parses the locale's whole compose table, which typed names need for dead
// keys), most of it waiting on the display server: time the first scene's loading can use.
//
// While the thread runs, no other SDL video or event call may be made: VideoStarting() says so, and
// input polling and the screen-saver setting wait for it (a setting asked for meanwhile is applied
// when the window is there).

#include <atomic>
#include <string>
#include <thread>

struct SDL_Window;

namespace eng::Platform {

class WindowOpener {
public:
    struct Result {
        SDL_Window* window = nullptr;  // nullptr on failure
        std::string driver;            // SDL's video driver ("x11")
        std::string error;             // why there is no window
    };

    // Whether the video set-up may run off the main thread here: SDL's X11 driver (which makes
    // Xlib thread-safe) on a Linux desktop, named by $DISPLAY and not overridden by SDL_VIDEODRIVER.
    static bool Available();
    // Lets Xlib keep its compose table compiled in the game's cache folder
    // ($XDG_CACHE_HOME/crestrun/compose) instead of parsing the locale's text file at every start:
    // sets XCOMPOSECACHE there unless the player has one. Before any thread starts (it sets the
    // environment).
    static void KeepComposeTable();

    // Starts the thread: SDL_INIT_VIDEO, then a window of w x h with flags, whose surface SDL is
    // asked for at once (software drawing: SDL_HINT_FRAMEBUFFER_ACCELERATION is "0").
    WindowOpener(std::string title, int w, int h, unsigned flags);
    ~WindowOpener();  // waits for the thread; a window nobody waited for is destroyed
    WindowOpener(const WindowOpener&) = delete;
    WindowOpener& operator=(const WindowOpener&) = delete;

    // The thread has finished: Wait() returns at once.
    bool Done() const { return m_Done.load(std::memory_order_acquire); }
    // Waits for the thread and hands its window over to the caller (later calls return the same).
    Result Wait();

private:
    void Run(const std::string& title, int w, int h, unsigned flags);

    std::thread m_Thread;
    Result m_Result;
    std::atomic<bool> m_Done{false};
};

// True while a WindowOpener's thread sets up SDL's video.
bool VideoStarting();

}  // namespace eng::Platform
