#pragma once
// The renderer: an engine system whose render step draws the world (main camera, every
// Renderable sorted by draw layer) and then the overlay passes (the UI), and presents.
//
// Back-ends, chosen at creation:
//   Window     a resizable SDL window (1280x720 landscape by default), drawn on the GPU through
//              SDL's renderer, or on the CPU by our own rasteriser where there is no GPU (a
//              software GL would cost more and load a shader compiler). GPU presents wait for
//              the display's refresh (vsync) when it runs at 60 Hz and the driver offers it,
//              since the game's rules count frames; otherwise the app loop's sleep paces frames
//   Offscreen  our rasteriser on a 1280x720 surface: headless screenshots and tests
//   None       nothing is drawn (headless runs); layout and input still work on Screen's size
// Creating a window fails with a message (SDL_GetError) when there is no display.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;
struct SDL_Rect;

namespace eng {
namespace Platform {
class WindowOpener;
}

class DrawBackend;
class Painter;
class SoftBackend;
class Renderable;

// Something drawn after the world, such as the UI.
class RenderPass {
public:
    virtual ~RenderPass() = default;
    virtual void Draw(Painter& painter) = 0;
};

struct [[nodiscard]] Status {
    bool ok = true;
    std::string message;  // what failed and why, when !ok
    explicit operator bool() const { return ok; }
    static Status Ok() { return {}; }
    static Status Fail(std::string why) { return {false, std::move(why)}; }
};

struct RendererDef {
    enum class Backend { Window, Offscreen, None } backend = Backend::Window;
    int width = 1280;
    int height = 720;
    std::string title = "Crestrun";
    // Offscreen: false draws only when a screenshot is taken (a headless run that wants one
    // picture need not rasterise every frame in software).
    bool drawEveryFrame = true;
    // Window: ask for vsync (on a 60 Hz display). Off for benchmarks that draw unpaced.
    bool vsync = true;
    // Window: where the drawing happens. Auto: the GPU where the device has one.
    enum class Drawing { Auto, Gpu, Software } drawing = Drawing::Auto;
};

class Renderer : public EngineSystem {
public:
    // On failure the message says why (with SDL's error text); nullptr renderer then.
    struct Created {
        std::unique_ptr<Renderer> renderer;
        std::string error;
    };
    [[nodiscard]] static Created Create(const RendererDef& def);
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The live renderer, or nullptr.
    static Renderer* Current();

    RendererDef::Backend Backend() const { return m_Backend; }
    // The frame is drawn by our own rasteriser (offscreen, or a window without a GPU).
    bool DrawsInSoftware() const { return m_Soft != nullptr; }
    // Presents wait for the display's refresh (the driver says so; it may still not wait).
    bool VSync() const { return m_VSync; }
    void AddPass(RenderPass* pass);
    void RemovePass(RenderPass* pass);

    void OnRender() override;
    void OnSceneLoaded(Scene& scene) override;
    // With the present left to the app, OnRender draws and hands the frame to the GPU (a software
    // GL rasterises it on its own threads meanwhile), and the app calls Present once the frame is
    // due: the frame then reaches the screen on the beat, however long its drawing took.
    void LeavePresentToApp(bool leave) { m_AppPresents = leave; }
    // Frames are shown at this period (0: as fast as they draw): a software frame with time to
    // spare is drawn on fewer threads.
    void SetFramePeriod(double seconds);
    // Shows the frame drawn by the last OnRender, if it has not been shown.
    void Present();
    // Draws the current state without presenting (what OnRender does, minus the present).
    void DrawFrame();

    // Writes a PNG of the last rendered frame. Offscreen: the frame as it stands (drawn now when
    // not drawing every frame); Window: the current state is drawn again and read back before it
    // could be presented.
    Status SaveScreenshot(const std::filesystem::path& file);
    // RGBA of one pixel of the last frame (offscreen only; tests). Alpha 0 when unavailable.
    Color ReadPixel(int x, int y) const;
    // The last frame's 0xAARRGGBB pixels, row by row (offscreen only; tests compare frames).
    std::vector<std::uint32_t> FramePixels() const;
    // Draws the current state again with every pixel drawn anew, none kept from the frame before.
    void DrawFrameInFull();

    Painter* GetPainter() { return m_Painter.get(); }
    const Painter* GetPainter() const { return m_Painter.get(); }
    // Frames drawn (OnRender calls that drew).
    long FramesDrawn() const { return m_FramesDrawn; }
    // Software: the mean share of the target's pixels a frame drew again (still tiles are kept).
    double MeanRedrawn() const { return m_RedrawnFrames > 0 ? m_RedrawnSum / static_cast<double>(m_RedrawnFrames) : 1.0; }
    double RedrawnLastFrame() const;
    // A software window may be made on a thread while the first frame is drawn (WindowOpener):
    // the first Present waits for it. Why it could not be made (waiting for it first if it is still
    // being made); empty while there is a window, or none was asked for.
    const std::string& WindowError() {
        if (m_Opener) TakeWindow();
        return m_WindowError;
    }

private:
    Renderer() = default;
    void DrawWorld();
    void SyncScreenSize();
    // Our rasteriser draws the frames (its target still to be set).
    void DrawInSoftware();
    // Software window: aims the rasteriser at the window's surface as it is now (resized or not).
    void AimAtWindow();
    void WatchSoftwareWindow(const std::string& driver);
    // Waits for the window being made and takes it; false (and WindowError) when there is none.
    bool TakeWindow();
    // The first frame, drawn while the window was being made: copied into it and shown.
    void ShowFirstFrame();
    // Software window: shows a frame once it is drawn (the copy from its canvas, if any, then the
    // window's update), all of it or the parts given.
    struct Show {
        SDL_Surface* from = nullptr;
        std::uint64_t frame = 0;
        bool all = true;
        std::vector<SDL_Rect> parts;
    };
    void ShowSurface(const Show& show);
    // Waits until no show under way or asked for reads from this canvas (any, for nullptr).
    void WaitForShowsOf(const SDL_Surface* canvas);
    SDL_Surface* NewCanvas(int width, int height);
    void FreeCanvases();
    // Software window on X11: the present goes to a thread of its own, so the X server's copy of
    // the frame overlaps the next frame's simulation; drawing waits for it to end.
    void StartPresentThread();
    static int WatchWindow(void* self, ::SDL_Event* event);
    void WaitForPresent();

    RendererDef::Backend m_Backend = RendererDef::Backend::None;
    SDL_Window* m_Window = nullptr;
    SDL_Renderer* m_Sdl = nullptr;     // GPU drawing
    SDL_Surface* m_Surface = nullptr;  // offscreen target
    // Software window whose surface is not in the rasteriser's layout, or whose frames are drawn
    // in the background: drawn here, then copied. In the background two canvases take turns, so
    // that one is drawn while the other is copied to the window and taken by the display.
    SDL_Surface* m_Staging = nullptr;
    SDL_Surface* m_Other = nullptr;
    SDL_Surface* m_ShowingFrom = nullptr;  // the canvas the last show asked for copies from
    SDL_Surface* m_BusyFrom = nullptr;     // the one the thread's show copies from
    std::uint64_t m_DrawnFrame = 0;        // the software frame drawn last
    std::uint64_t m_ShowingFrame = 0;      // the one the last show asked for shows
    bool m_TwoCanvases = false;
    SDL_Surface* m_WindowSurface = nullptr;  // the one drawn last
    std::unique_ptr<Platform::WindowOpener> m_Opener;  // the window, while it is being made
    std::string m_WindowError;
    bool m_WatchesWindow = false;
    std::unique_ptr<DrawBackend> m_Drawing;
    SoftBackend* m_Soft = nullptr;  // m_Drawing, when it is ours
    std::unique_ptr<Painter> m_Painter;
    std::vector<RenderPass*> m_Passes;
    struct DrawItem {
        int layer;
        int order;
        std::uint64_t serial;
        Renderable* renderable;
    };
    std::vector<DrawItem> m_Items;
    long m_FramesDrawn = 0;
    double m_RedrawnSum = 0.0;
    long m_RedrawnFrames = 0;
    bool m_OwnsVideo = false;
    bool m_DrawEveryFrame = true;
    bool m_VSync = false;
    bool m_AppPresents = false;
    bool m_PresentPending = false;
    void (*m_GlFlush)() = nullptr;  // a GL renderer's glFlush, to start the GPU early
    std::thread m_PresentThread;
    std::mutex m_PresentMutex;
    std::condition_variable m_PresentWake;
    std::condition_variable m_PresentDone;
    bool m_PresentQueued = false;  // asked for, not yet taken by the thread
    bool m_PresentBusy = false;    // the thread is showing a frame
    bool m_PresentQuit = false;
    // Software window: the parts of the frame changed since the last show (all of it when
    // m_ChangedAll), and those the show under way sends.
    std::vector<SDL_Rect> m_Changed, m_Showing;
    bool m_ChangedAll = true, m_ShowingAll = true;
    // A window event may have made SDL drop the window's surface: the next frame waits for the
    // show under way before it asks for the surface (which frees the old one).
    std::atomic<bool> m_SurfaceMayChange{true};
    double m_FramePeriod = 0.0;
};

}  // namespace eng
