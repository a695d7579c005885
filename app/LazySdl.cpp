// SDL itself is opened the first time the game calls into it, not at exec. With its own
// dependencies (display, sound and session libraries) it is some fifty shared objects that the
// dynamic loader would map and relocate before main, about 8 ms: a headless race (a test, a
// benchmark, a ladder run) calls SDL only for the text of its results, whose font library the
// platform opens on a thread of its own.
//
// Each function the game calls is defined here with SDL's own declaration and forwards to the
// next definition after this program's (dlsym RTLD_NEXT): SDL's, or that of a library preloaded
// to watch it. The linker then finds no reference that needs libSDL2 and, linking as needed,
// leaves it out. Calls that do nothing before SDL has started (the screen saver, freeing, the
// shutdown ones) do not open it. A new SDL call needs its line below: the forwarders must cover
// every SDL function the program calls, or the link fails. Linux desktops only (app/CMakeLists).

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";
std::once_flag g_Once;
std::atomic<bool> g_Open{false};

[[noreturn]] void Missing(const char* what) {
    // What the dynamic loader would have said at exec.
    std::fprintf(stderr, "crestrun: cannot load %s: %s\n", what, dlerror());
    std::fflush(stderr);
    std::_Exit(127);
}

void Open() {
    std::call_once(g_Once, [] {
        // Global, so that the image, font and mixer libraries bind to the same SDL.
        if (!dlopen(kLibrary, RTLD_NOW | RTLD_GLOBAL)) Missing(kLibrary);
        g_Open.store(true, std::memory_order_release);
    });
}

template <typename F>
F* Real(std::atomic<F*>& cache, const char* name) {
    F* f = cache.load(std::memory_order_acquire);
    if (f) return f;
    Open();
    f = reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
    if (!f) Missing(name);
    cache.store(f, std::memory_order_release);
    return f;
}

}  // namespace

#define CREST_SDL(ret, name, params, args)                      \
    extern "C" ret SDLCALL name params {                        \
        static std::atomic<ret(SDLCALL*) params> real{nullptr}; \
        return Real(real, #name) args;                          \
    }
// The same for calls that have nothing to do while SDL is not open.
#define CREST_SDL_IF_OPEN(ret, name, params, args, idle)        \
    extern "C" ret SDLCALL name params {                        \
        static std::atomic<ret(SDLCALL*) params> real{nullptr}; \
        if (!g_Open.load(std::memory_order_acquire)) return idle; \
        return Real(real, #name) args;                          \
    }

// SDL formats the message itself; here it is formatted first and handed on as text.
extern "C" int SDLCALL SDL_SetError(SDL_PRINTF_FORMAT_STRING const char* fmt, ...) {
    char text[1024];
    va_list list;
    va_start(list, fmt);
    std::vsnprintf(text, sizeof text, fmt, list);
    va_end(list);
    static std::atomic<int(SDLCALL*)(const char*, ...)> real{nullptr};
    return Real(real, "SDL_SetError")("%s", text);
}

CREST_SDL(void, SDL_AddEventWatch, (SDL_EventFilter filter, void* userdata), (filter, userdata))
CREST_SDL(int, SDL_BuildAudioCVT,
          (SDL_AudioCVT* cvt, SDL_AudioFormat src_format, Uint8 src_channels, int src_rate, SDL_AudioFormat dst_format,
           Uint8 dst_channels, int dst_rate),
          (cvt, src_format, src_channels, src_rate, dst_format, dst_channels, dst_rate))
CREST_SDL(int, SDL_ConvertAudio, (SDL_AudioCVT* cvt), (cvt))
CREST_SDL(SDL_Surface*, SDL_ConvertSurfaceFormat, (SDL_Surface* src, Uint32 pixel_format, Uint32 flags),
          (src, pixel_format, flags))
CREST_SDL(SDL_Surface*, SDL_CreateRGBSurfaceWithFormat,
          (Uint32 flags, int width, int height, int depth, Uint32 format), (flags, width, height, depth, format))
CREST_SDL(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window* window, int index, Uint32 flags), (window, index, flags))
CREST_SDL(SDL_Texture*, SDL_CreateTexture, (SDL_Renderer* renderer, Uint32 format, int access, int w, int h),
          (renderer, format, access, w, h))
CREST_SDL(SDL_Texture*, SDL_CreateTextureFromSurface, (SDL_Renderer* renderer, SDL_Surface* surface),
          (renderer, surface))
CREST_SDL(SDL_Window*, SDL_CreateWindow, (const char* title, int x, int y, int w, int h, Uint32 flags),
          (title, x, y, w, h, flags))
CREST_SDL(void, SDL_DelEventWatch, (SDL_EventFilter filter, void* userdata), (filter, userdata))
CREST_SDL(void, SDL_DestroyRenderer, (SDL_Renderer* renderer), (renderer))
CREST_SDL(void, SDL_DestroyTexture, (SDL_Texture* texture), (texture))
CREST_SDL(void, SDL_DestroyWindow, (SDL_Window* window), (window))
CREST_SDL_IF_OPEN(void, SDL_DisableScreenSaver, (void), (), )
CREST_SDL_IF_OPEN(void, SDL_EnableScreenSaver, (void), (), )
CREST_SDL(int, SDL_Error, (SDL_errorcode code), (code))
CREST_SDL(int, SDL_FillRect, (SDL_Surface* dst, const SDL_Rect* rect, Uint32 color), (dst, rect, color))
CREST_SDL(void, SDL_FreeSurface, (SDL_Surface* surface), (surface))
CREST_SDL(void, SDL_FreeWAV, (Uint8* audio_buf), (audio_buf))
CREST_SDL(void*, SDL_GL_GetProcAddress, (const char* proc), (proc))
CREST_SDL(void, SDL_GameControllerClose, (SDL_GameController* gamecontroller), (gamecontroller))
CREST_SDL(SDL_Joystick*, SDL_GameControllerGetJoystick, (SDL_GameController* gamecontroller), (gamecontroller))
CREST_SDL(SDL_GameController*, SDL_GameControllerOpen, (int joystick_index), (joystick_index))
CREST_SDL(char*, SDL_GetBasePath, (void), ())
CREST_SDL(int, SDL_GetCurrentDisplayMode, (int displayIndex, SDL_DisplayMode* mode), (displayIndex, mode))
CREST_SDL(const char*, SDL_GetCurrentVideoDriver, (void), ())
CREST_SDL(const char*, SDL_GetError, (void), ())
CREST_SDL(Uint64, SDL_GetPerformanceCounter, (void), ())
CREST_SDL(Uint64, SDL_GetPerformanceFrequency, (void), ())
CREST_SDL(char*, SDL_GetPrefPath, (const char* org, const char* app), (org, app))
CREST_SDL(void, SDL_GetRGBA, (Uint32 pixel, const SDL_PixelFormat* format, Uint8* r, Uint8* g, Uint8* b, Uint8* a),
          (pixel, format, r, g, b, a))
CREST_SDL(int, SDL_GetRendererInfo, (SDL_Renderer* renderer, SDL_RendererInfo* info), (renderer, info))
CREST_SDL(int, SDL_GetRendererOutputSize, (SDL_Renderer* renderer, int* w, int* h), (renderer, w, h))
CREST_SDL(int, SDL_GetWindowDisplayIndex, (SDL_Window* window), (window))
CREST_SDL(Uint32, SDL_GetWindowID, (SDL_Window* window), (window))
CREST_SDL(SDL_Surface*, SDL_GetWindowSurface, (SDL_Window* window), (window))
CREST_SDL(int, SDL_InitSubSystem, (Uint32 flags), (flags))
CREST_SDL(SDL_JoystickID, SDL_JoystickInstanceID, (SDL_Joystick* joystick), (joystick))
CREST_SDL(void*, SDL_LoadFunction, (void* handle, const char* name), (handle, name))
CREST_SDL(void*, SDL_LoadObject, (const char* sofile), (sofile))
CREST_SDL(SDL_AudioSpec*, SDL_LoadWAV_RW,
          (SDL_RWops* src, int freesrc, SDL_AudioSpec* spec, Uint8* *audio_buf, Uint32* audio_len),
          (src, freesrc, spec, audio_buf, audio_len))
CREST_SDL(int, SDL_OpenURL, (const char* url), (url))
CREST_SDL(int, SDL_PollEvent, (SDL_Event* event), (event))
CREST_SDL_IF_OPEN(void, SDL_QuitSubSystem, (Uint32 flags), (flags), )
CREST_SDL(SDL_RWops*, SDL_RWFromConstMem, (const void* mem, int size), (mem, size))
CREST_SDL(SDL_RWops*, SDL_RWFromFile, (const char* file, const char* mode), (file, mode))
CREST_SDL(int, SDL_RWclose, (SDL_RWops* context), (context))
CREST_SDL(int, SDL_RenderClear, (SDL_Renderer* renderer), (renderer))
CREST_SDL(int, SDL_RenderFlush, (SDL_Renderer* renderer), (renderer))
CREST_SDL(int, SDL_RenderGeometry,
          (SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Vertex* vertices, int num_vertices,
           const int* indices, int num_indices),
          (renderer, texture, vertices, num_vertices, indices, num_indices))
CREST_SDL(void, SDL_RenderPresent, (SDL_Renderer* renderer), (renderer))
CREST_SDL(int, SDL_RenderReadPixels,
          (SDL_Renderer* renderer, const SDL_Rect* rect, Uint32 format, void* pixels, int pitch),
          (renderer, rect, format, pixels, pitch))
CREST_SDL(int, SDL_RenderSetClipRect, (SDL_Renderer* renderer, const SDL_Rect* rect), (renderer, rect))
CREST_SDL(SDL_bool, SDL_SetHint, (const char* name, const char* value), (name, value))
CREST_SDL(int, SDL_SetRenderDrawBlendMode, (SDL_Renderer* renderer, SDL_BlendMode blendMode), (renderer, blendMode))
CREST_SDL(int, SDL_SetRenderDrawColor, (SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
          (renderer, r, g, b, a))
CREST_SDL(int, SDL_SetSurfaceBlendMode, (SDL_Surface* surface, SDL_BlendMode blendMode), (surface, blendMode))
CREST_SDL(int, SDL_SetTextureBlendMode, (SDL_Texture* texture, SDL_BlendMode blendMode), (texture, blendMode))
CREST_SDL(int, SDL_SetTextureScaleMode, (SDL_Texture* texture, SDL_ScaleMode scaleMode), (texture, scaleMode))
CREST_SDL(void, SDL_StartTextInput, (void), ())
CREST_SDL(void, SDL_StopTextInput, (void), ())
CREST_SDL_IF_OPEN(void, SDL_TLSCleanup, (void), (), )
CREST_SDL(int, SDL_UpdateTexture, (SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch),
          (texture, rect, pixels, pitch))
CREST_SDL(int, SDL_UpdateWindowSurface, (SDL_Window* window), (window))
CREST_SDL(int, SDL_UpdateWindowSurfaceRects, (SDL_Window* window, const SDL_Rect* rects, int numrects),
          (window, rects, numrects))
CREST_SDL(int, SDL_UpperBlit, (SDL_Surface* src, const SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect),
          (src, srcrect, dst, dstrect))
CREST_SDL_IF_OPEN(void, SDL_free, (void* mem), (mem), )
CREST_SDL(char*, SDL_getenv, (const char* name), (name))
