#include "engine/render/Renderer.h"

#include "engine/platform/Platform.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <span>
#include <tuple>

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawLayers.h"
#include "engine/render/GpuBackend.h"
#include "engine/render/Painter.h"
#include "engine/render/Renderable.h"
#include "engine/render/Screen.h"
#include "engine/render/SoftBackend.h"
#include "engine/platform/WindowOpener.h"

namespace eng {
namespace {
Renderer* g_Current = nullptr;

// More threads than this gain little: the bands get thin and the copy to the screen is one.
constexpr int kMaxDrawThreads = 4;

int DrawThreads() { return std::min(Platform::UsableCores(), kMaxDrawThreads); }

// The rasteriser writes 0xAARRGGBB words; a surface with red in bits 16..23 takes them as they are.
bool RasteriserLayout(const SDL_Surface* s) {
    return s && s->format->BytesPerPixel == 4 && s->format->Rmask == 0x00FF0000u && s->format->Gmask == 0x0000FF00u &&
           s->format->Bmask == 0x000000FFu && !SDL_MUSTLOCK(s);
}

// A canvas's parts into the window's surface.
void CopyParts(SDL_Surface& from, SDL_Surface& window, std::span<const SDL_Rect> parts) {
    for (SDL_Rect r : parts) {
        if (!RasteriserLayout(&window) || from.w != window.w || from.h != window.h) {
            SDL_BlitSurface(&from, &r, &window, &r);
            continue;
        }
        // The same pixels: only the alpha byte, which the window ignores, may differ.
        for (int y = r.y; y < r.y + r.h; ++y)
            std::memcpy(static_cast<Uint8*>(window.pixels) + y * window.pitch + r.x * 4,
                        static_cast<const Uint8*>(from.pixels) + y * from.pitch + r.x * 4, static_cast<std::size_t>(r.w) * 4);
    }
}
}  // namespace

Renderer::Created Renderer::Create(const RendererDef& def) {
    assert(!g_Current && "one renderer at a time");
    std::unique_ptr<Renderer> r(new Renderer());
    r->m_Backend = def.backend;
    r->m_DrawEveryFrame = def.drawEveryFrame || def.backend == RendererDef::Backend::Window;
    switch (def.backend) {
        case RendererDef::Backend::None:
            Screen::SetSize(def.width, def.height);
            break;
        case RendererDef::Backend::Offscreen:
            r->m_Surface = SDL_CreateRGBSurfaceWithFormat(0, def.width, def.height, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!r->m_Surface) return {nullptr, std::string("cannot make the offscreen surface: ") + SDL_GetError()};
            r->DrawInSoftware();
            r->m_Soft->SetTarget(r->m_Surface);
            break;
        case RendererDef::Backend::Window: {
            SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
            // SDL keeps the screen awake by default; the game decides per scene instead.
            SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
            const bool software = def.drawing == RendererDef::Drawing::Software ||
                                  (def.drawing == RendererDef::Drawing::Auto && !Platform::HasGpu());
            if (software && Platform::WindowOpener::Available()) {
                // The window is made on a thread while the first frame is drawn into a surface of
                // the size asked for; the first present shows that surface in the window.
                r->m_Opener = std::make_unique<Platform::WindowOpener>(def.title, def.width, def.height,
                                                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
                r->DrawInSoftware();
                r->m_Staging = r->NewCanvas(def.width, def.height);
                if (!r->m_Staging) return {nullptr, std::string("cannot make the first frame's surface: ") + SDL_GetError()};
                r->m_Soft->SetTarget(r->m_Staging);
                break;
            }
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return {nullptr, SDL_GetError()};
            r->m_OwnsVideo = true;
            // Without a display SDL quietly falls back to a driver that shows nothing; unless one
            // was asked for by name, that is no window at all.
            const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
            if ((driver == "offscreen" || driver == "dummy") && !SDL_getenv("SDL_VIDEODRIVER"))
                return {nullptr, "no display found: SDL could only start its '" + driver + "' video driver"};
            r->m_Window = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width,
                                           def.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_SHOWN);
            if (!r->m_Window) return {nullptr, SDL_GetError()};
            if (!software) {
                // Vsync only at 60 Hz: the game's rules run once a frame, so a faster display
                // would speed the race up. Elsewhere the app loop's sleep paces the frames.
                SDL_DisplayMode mode{};
                const bool sixtyHz = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(r->m_Window), &mode) == 0 &&
                                     mode.refresh_rate >= 59 && mode.refresh_rate <= 61;
                const Uint32 vsync = def.vsync && sixtyHz ? SDL_RENDERER_PRESENTVSYNC : 0;
                r->m_Sdl = SDL_CreateRenderer(r->m_Window, -1, SDL_RENDERER_ACCELERATED | vsync);
                if (r->m_Sdl) {
                    SDL_RendererInfo info{};
                    const bool known = SDL_GetRendererInfo(r->m_Sdl, &info) == 0;
                    r->m_VSync = vsync && known && (info.flags & SDL_RENDERER_PRESENTVSYNC);
                    if (known && info.name && std::string(info.name).starts_with("opengl"))
                        r->m_GlFlush = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
                    r->m_Drawing = std::make_unique<GpuBackend>(r->m_Sdl);
                } else {
                    Log::Info(std::string("no accelerated renderer (") + SDL_GetError() + "); drawing in software");
                }
            }
            if (!r->m_Drawing) {
                r->DrawInSoftware();
                // SDL would otherwise show the window's surface through a GL texture.
                SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
                if (!SDL_GetWindowSurface(r->m_Window))
                    return {nullptr, std::string("cannot draw into the window: ") + SDL_GetError()};
                r->AimAtWindow();
                r->WatchSoftwareWindow(driver);
            }
            Platform::KeepScreenAwake(Platform::IsScreenKeptAwake());  // asked for before video existed
            break;
        }
    }
    if (r->m_Drawing) {
        // Our rasteriser pays per pixel, not per batch: packing would only cost it memory (the
        // pages' shelves hold more rows than the rasters fill).
        r->m_Painter = std::make_unique<Painter>(*r->m_Drawing, !r->m_Soft);
        r->SyncScreenSize();
    }
    g_Current = r.get();
    return {std::move(r), {}};
}

Renderer::~Renderer() {
    if (g_Current == this) g_Current = nullptr;
    if (m_Opener) TakeWindow();
    if (m_WatchesWindow) SDL_DelEventWatch(&Renderer::WatchWindow, this);
    if (m_PresentThread.joinable()) {
        {
            std::lock_guard lock(m_PresentMutex);
            m_PresentQuit = true;
        }
        m_PresentWake.notify_all();
        m_PresentThread.join();
    }
    m_Painter.reset();  // its textures belong to the canvas
    m_Drawing.reset();
    if (m_Sdl) SDL_DestroyRenderer(m_Sdl);
    FreeCanvases();
    if (m_Window) SDL_DestroyWindow(m_Window);
    if (m_Surface) SDL_FreeSurface(m_Surface);
    if (m_OwnsVideo) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

Renderer* Renderer::Current() { return g_Current; }

// Adding a pass twice still draws it once, and passes draw in the order they were added. The list
// does not own them, so a pass must be removed before it is destroyed.
void Renderer::AddPass(RenderPass* pass) {
    if (std::find(m_Passes.begin(), m_Passes.end(), pass) == m_Passes.end()) m_Passes.push_back(pass);
}

// Removing a pass that is not in the list does nothing. It must not be called from a pass's Draw,
// because DrawFrame is then iterating this list.
void Renderer::RemovePass(RenderPass* pass) { std::erase(m_Passes, pass); }

void Renderer::DrawInSoftware() {
    auto soft = std::make_unique<SoftBackend>(DrawThreads());
    // CREST_FULL_FRAMES=1 draws every frame in full, to measure what keeping still tiles saves.
    if (const char* full = SDL_getenv("CREST_FULL_FRAMES"); full && full[0] == '1') soft->KeepUnchangedTiles(false);
    m_Soft = soft.get();
    m_Drawing = std::move(soft);
}

int Renderer::WatchWindow(void* self, SDL_Event* event) {
    auto* r = static_cast<Renderer*>(self);
    if (event->type == SDL_WINDOWEVENT && r->m_Soft && event->window.windowID == SDL_GetWindowID(r->m_Window)) {
        switch (event->window.event) {
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_RESIZED:
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_MAXIMIZED:
            case SDL_WINDOWEVENT_RESTORED:
                r->m_Soft->Invalidate();
                r->m_SurfaceMayChange = true;
                break;
            default: break;
        }
    }
    return 0;
}

void Renderer::WatchSoftwareWindow(const std::string& driver) {
    // A frame keeps what did not change in the window's surface, which SDL remakes when the
    // window is resized or shown again.
    SDL_AddEventWatch(&Renderer::WatchWindow, this);
    m_WatchesWindow = true;
    // X11 is thread-safe under SDL (it starts Xlib's threads); other drivers present from the
    // main thread, as SDL asks.
    if (driver == "x11") StartPresentThread();
}

bool Renderer::TakeWindow() {
    const Platform::WindowOpener::Result opened = m_Opener->Wait();
    m_Opener.reset();
    if (!opened.window) {
        m_WindowError = opened.error;
        return false;
    }
    m_Window = opened.window;
    m_OwnsVideo = true;
    WatchSoftwareWindow(opened.driver);
    Platform::KeepScreenAwake(Platform::IsScreenKeptAwake());  // asked for while video was starting
    return true;
}

void Renderer::AimAtWindow() {
    SDL_Surface* surface = SDL_GetWindowSurface(m_Window);
    if (surface != m_WindowSurface) m_Soft->Invalidate();  // a new surface may reuse the old one's memory
    m_WindowSurface = surface;
    const bool two = m_TwoCanvases && m_PresentThread.joinable() && surface;
    if (!two && (RasteriserLayout(surface) || !surface)) {
        m_Soft->SetTarget(surface);
        if (m_Staging || m_Other) {
            WaitForPresent();  // it may be copying from one
            FreeCanvases();    // the first frame's, or an old surface's
        }
        return;
    }
    // Never the canvas shown last: the show may still be copying from it.
    if (two && m_Staging == m_ShowingFrom) std::swap(m_Staging, m_Other);
    if (!m_Staging || m_Staging->w != surface->w || m_Staging->h != surface->h) {
        m_Soft->WaitDrawn();  // the frame in the background may be drawing into the old one
        WaitForPresent();
        if (m_Staging) SDL_FreeSurface(m_Staging);
        m_Staging = NewCanvas(surface->w, surface->h);
    }
    m_Soft->SetTarget(m_Staging);
}

SDL_Surface* Renderer::NewCanvas(int width, int height) {
    SDL_Surface* canvas = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (canvas) SDL_SetSurfaceBlendMode(canvas, SDL_BLENDMODE_NONE);  // shown as a copy
    return canvas;
}

void Renderer::FreeCanvases() {
    for (SDL_Surface** canvas : {&m_Staging, &m_Other}) {
        if (*canvas) SDL_FreeSurface(*canvas);
        *canvas = nullptr;
    }
    m_ShowingFrom = nullptr;
}

void Renderer::SyncScreenSize() {
    // A window made before the first frame is drawn is drawn into at once.
    if (m_Opener && m_FramesDrawn == 0 && m_Opener->Done()) TakeWindow();
    if (m_Soft && m_Window) AimAtWindow();
    int w = 0, h = 0;
    if (m_Drawing && m_Drawing->OutputSize(w, h)) Screen::SetSize(w, h);
}

void Renderer::OnRender() {
    if (!m_Drawing || !m_DrawEveryFrame) return;
    DrawFrame();
    ++m_FramesDrawn;
    if (!m_Window && !m_Opener) return;
    if (!m_AppPresents) {
        m_PresentPending = true;
        Present();
        return;
    }
    if (m_GlFlush) m_GlFlush();  // the GPU starts on the frame while the app waits for its time
    m_PresentPending = true;
}

void Renderer::SetFramePeriod(double seconds) {
    m_FramePeriod = seconds;
    if (!m_Soft) return;
    m_Soft->SetFramePeriod(seconds);
    // Frames as fast as they draw: a window's frame is drawn while the next one is simulated and
    // recorded (its present waits for it). Offscreen pixels are read at any time, so drawn at once.
    m_TwoCanvases = seconds == 0.0 && m_Backend == RendererDef::Backend::Window;
    m_Soft->DrawInBackground(m_TwoCanvases);
}

void Renderer::OnSceneLoaded(Scene&) {
    if (m_Painter) m_Painter->SceneChanged();
}

void Renderer::Present() {
    if (!m_PresentPending) return;
    m_PresentPending = false;
    if (m_Sdl) {
        SDL_RenderPresent(m_Sdl);
        return;
    }
    if (m_Opener) {
        ShowFirstFrame();
        return;
    }
    if (!m_PresentThread.joinable()) {
        m_Soft->WaitDrawn();
        Show show{m_Staging, m_DrawnFrame, m_ChangedAll, std::move(m_Changed)};
        m_ChangedAll = false;
        ShowSurface(show);
        m_Changed = std::move(show.parts);  // its room, for the next frame
        m_Changed.clear();
        return;
    }
    {
        // The show asked for before must have been taken; the thread may still be showing it.
        std::unique_lock lock(m_PresentMutex);
        m_PresentDone.wait(lock, [this] { return !m_PresentQueued; });
        m_Showing.swap(m_Changed);
        m_Changed.clear();
        m_ShowingAll = m_ChangedAll;
        m_ChangedAll = false;
        m_ShowingFrom = m_Staging;
        m_ShowingFrame = m_DrawnFrame;
        m_PresentQueued = true;
    }
    m_PresentWake.notify_one();
}

void Renderer::ShowFirstFrame() {
    m_Soft->WaitDrawn();
    if (!TakeWindow()) return;
    SDL_Surface* surface = SDL_GetWindowSurface(m_Window);
    // The frame was drawn at the size asked for; a window made at another size shows the next
    // frame, drawn at its own.
    if (!surface || surface->w != m_Staging->w || surface->h != m_Staging->h) return;
    const SDL_Rect all{0, 0, surface->w, surface->h};
    CopyParts(*m_Staging, *surface, {&all, 1});
    // Shown here, not on the present thread: what starts after the first frame waits for it.
    SDL_UpdateWindowSurface(m_Window);
    m_Changed.clear();
    m_ChangedAll = false;
}

void Renderer::ShowSurface(const Show& show) {
    m_Soft->AwaitDrawn(show.frame);  // the frame may still be drawing in the background
    // Only what changed since the last show goes to the screen: the rest of the window holds it.
    SDL_Surface* window = SDL_GetWindowSurface(m_Window);
    if (SDL_Surface* from = show.from; from && window) {
        const SDL_Rect all{0, 0, from->w, from->h};
        CopyParts(*from, *window, show.all ? std::span<const SDL_Rect>(&all, 1) : show.parts);
    }
    if (show.all) SDL_UpdateWindowSurface(m_Window);
    else SDL_UpdateWindowSurfaceRects(m_Window, show.parts.data(), static_cast<int>(show.parts.size()));
}

void Renderer::StartPresentThread() {
    m_PresentThread = std::thread([this] {
        Show show;
        std::unique_lock lock(m_PresentMutex);
        for (;;) {
            m_PresentWake.wait(lock, [this] { return m_PresentQueued || m_PresentQuit; });
            if (!m_PresentQueued) return;
            show.from = m_BusyFrom = m_ShowingFrom;
            show.frame = m_ShowingFrame;
            show.all = m_ShowingAll;
            show.parts.swap(m_Showing);
            m_PresentQueued = false;
            m_PresentBusy = true;
            m_PresentDone.notify_all();  // the next show may be asked for
            lock.unlock();
            ShowSurface(show);
            lock.lock();
            m_PresentBusy = false;
            m_BusyFrom = nullptr;
            m_PresentDone.notify_all();
        }
    });
}

void Renderer::WaitForShowsOf(const SDL_Surface* canvas) {
    if (!m_PresentThread.joinable()) return;
    std::unique_lock lock(m_PresentMutex);
    m_PresentDone.wait(lock, [&] {
        return !(m_PresentQueued && (!canvas || m_ShowingFrom == canvas)) && !(m_PresentBusy && (!canvas || m_BusyFrom == canvas));
    });
}

void Renderer::WaitForPresent() {
    if (!m_PresentThread.joinable()) return;
    std::unique_lock lock(m_PresentMutex);
    m_PresentDone.wait(lock, [this] { return !m_PresentQueued && !m_PresentBusy; });
}

void Renderer::DrawWorld() {
    Camera* camera = Camera::Main();
    // The frame is begun even without a camera, cleared to black, so the passes still have
    // something to draw on.
    m_Painter->BeginFrame(camera ? camera->backgroundColor : Color::Black());
    if (!camera || !Engine::Exists()) {
        m_Painter->SetWorldToScreen({});
        return;
    }
    m_Painter->SetWorldToScreen(camera->WorldToScreenAffine());
    std::vector<DrawItem>& items = m_Items;  // kept between frames: a frame allocates nothing here
    items.clear();
    Engine& engine = Engine::Current();
    const Scene* active = &engine.ActiveScene();
    const Scene* kept = &engine.KeptScene();
    for (Renderable* r : Renderable::All()) {
        if (!r->Enabled()) continue;
        const GameObject& o = r->gameObject();
        // Objects of a scene that is neither active nor kept may still exist, and therefore still
        // be in the list; they are skipped here.
        if (o.IsDestroyed() || (&o.OwnerScene() != active && &o.OwnerScene() != kept) || !o.ActiveInHierarchy()) continue;
        items.push_back({DrawLayers::IndexOf(r->sortingLayer), r->orderInLayer, r->CreationSerial(), r});
    }
    // Layer outranks order: layer 0 with order 5 draws before layer 1 with order -3. The serial is
    // unique, so no two items tie and the unstable sort still gives the same order each frame.
    std::sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) {
        return std::tie(a.layer, a.order, a.serial) < std::tie(b.layer, b.order, b.serial);
    });
    // The items hold raw pointers gathered above, so a Draw must not destroy a Renderable that is
    // still to come.
    for (const DrawItem& item : items) item.renderable->Draw(*m_Painter);
}

void Renderer::DrawFrame() {
    if (!m_Drawing) return;
    // The frame's draws are recorded while the last frame is still being shown; only a surface
    // that SDL may make anew must wait for the show to end first.
    if (m_SurfaceMayChange.exchange(false)) {
        if (m_Soft) m_Soft->WaitDrawn();
        WaitForPresent();
    }
    SyncScreenSize();
    DrawWorld();
    for (RenderPass* pass : m_Passes) pass->Draw(*m_Painter);
    m_Painter->Flush();
    if (m_Soft) {
        // The last frame may still be drawing: its present starts once it is drawn, and this
        // frame's drawing once that present is done with the surface.
        m_Soft->Prepare();
        m_Soft->WaitDrawn();
    }
    // A show reads the surface drawn into (the window's: every show), unless it is the other canvas.
    WaitForShowsOf(m_Staging);
    m_Drawing->Finish();
    if (m_Soft) m_DrawnFrame = m_Soft->LastFrame();
    if (m_Soft) {
        m_RedrawnSum += m_Soft->RedrawnLastFrame();
        ++m_RedrawnFrames;
    }
    if (m_Soft && m_Window) {
        // What the window shows is the frame before, whichever canvas that was drawn into.
        if (m_Soft->ChangedAllLastFrame()) m_ChangedAll = true;
        else
            for (const soft::Clip& c : m_Soft->ChangedLastFrame()) m_Changed.push_back({c.x0, c.y0, c.x1 - c.x0, c.y1 - c.y0});
    }
}

Status Renderer::SaveScreenshot(const std::filesystem::path& file) {
    if (!m_Drawing) return Status::Fail("nothing is drawn without a window or the offscreen renderer");
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    SDL_Surface* frame = nullptr;
    if (m_Surface) {
        if (!m_DrawEveryFrame) DrawFrame();
        frame = SDL_ConvertSurfaceFormat(m_Surface, SDL_PIXELFORMAT_RGB24, 0);
    } else if (m_Soft) {
        DrawFrame();
        m_Soft->WaitDrawn();
        SDL_Surface* drawn = m_Staging ? m_Staging : SDL_GetWindowSurface(m_Window);
        if (drawn) frame = SDL_ConvertSurfaceFormat(drawn, SDL_PIXELFORMAT_RGB24, 0);
    } else {
        DrawFrame();
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(m_Sdl, &w, &h);
        frame = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
        if (frame && SDL_RenderReadPixels(m_Sdl, nullptr, SDL_PIXELFORMAT_RGB24, frame->pixels, frame->pitch) != 0) {
            const std::string why = SDL_GetError();
            SDL_FreeSurface(frame);
            return Status::Fail(file.string() + ": cannot read the frame back: " + why);
        }
    }
    if (!frame) return Status::Fail(file.string() + ": " + SDL_GetError());
    const int rc = IMG_SavePNG(frame, file.string().c_str());
    SDL_FreeSurface(frame);
    if (rc != 0) return Status::Fail(file.string() + ": cannot write the PNG: " + IMG_GetError());
    return Status::Ok();
}

std::vector<std::uint32_t> Renderer::FramePixels() const {
    std::vector<std::uint32_t> out;
    if (!m_Surface) return out;
    out.reserve(static_cast<std::size_t>(m_Surface->w) * static_cast<std::size_t>(m_Surface->h));
    for (int y = 0; y < m_Surface->h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const Uint8*>(m_Surface->pixels) + y * m_Surface->pitch);
        out.insert(out.end(), row, row + m_Surface->w);
    }
    return out;
}

double Renderer::RedrawnLastFrame() const { return m_Soft ? m_Soft->RedrawnLastFrame() : 1.0; }

void Renderer::DrawFrameInFull() {
    if (m_Soft) m_Soft->Invalidate();
    DrawFrame();
}

Color Renderer::ReadPixel(int x, int y) const {
    if (!m_Surface || x < 0 || y < 0 || x >= m_Surface->w || y >= m_Surface->h) return Color::Clear();
    // The pitch counts bytes and may include padding, so the row is found in bytes before reading
    // 32-bit pixels: with a pitch of 5120, pixel (10, 2) starts at byte 10240 + 40 = 10280.
    const auto* row = static_cast<const Uint8*>(m_Surface->pixels) + y * m_Surface->pitch;
    const Uint32 p = reinterpret_cast<const Uint32*>(row)[x];
    Uint8 r, g, b, a;
    SDL_GetRGBA(p, m_Surface->format, &r, &g, &b, &a);
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

}  // namespace eng
