// The image, font and mixer libraries are opened the first time the game calls into them, not
// at exec. Between them they bring some thirty shared objects of their own (codecs, a font
// shaper, a synthesiser and its sound servers) that the dynamic loader would otherwise map and
// relocate before main: a headless race never needs any of them, and a window needs the font
// library for its first text and the image library only for art missing from the art cache.
//
// Each function the game uses is defined here with the library's own declaration and forwards to
// the library's definition, found through SDL's loader on the first call. When a library cannot
// be opened its functions fail as they document (nullptr, -1 or 0) with SDL_GetError() saying
// which library is missing. The shutdown calls do not open a library that was never opened.
// A new call into one of these libraries needs its line below: without it the link fails, since
// the libraries themselves are not linked.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "engine/platform/Platform.h"

namespace {

class Library {
public:
    explicit Library(const char* name, const char* other) : m_Names{name, other} {}

    // The library's definition of symbol, or nullptr (with SDL's error set) when it is missing.
    void* Find(const char* symbol) {
        std::call_once(m_Once, [this] {
            for (const char* name : m_Names)
                if ((m_Handle = SDL_LoadObject(name)) != nullptr) break;
            m_Opened.store(m_Handle != nullptr, std::memory_order_release);
        });
        if (!m_Handle) {
            SDL_SetError("cannot load %s", m_Names[0]);
            return nullptr;
        }
        return SDL_LoadFunction(m_Handle, symbol);
    }
    bool Opened() const { return m_Opened.load(std::memory_order_acquire); }

private:
    const char* m_Names[2];
    std::once_flag m_Once;
    void* m_Handle = nullptr;
    std::atomic<bool> m_Opened{false};
};

// Debian's names first; Android packages the libraries without the version suffix.
Library g_Image("libSDL2_image-2.0.so.0", "libSDL2_image.so");
Library g_Font("libSDL2_ttf-2.0.so.0", "libSDL2_ttf.so");
Library g_Mixer("libSDL2_mixer-2.0.so.0", "libSDL2_mixer.so");

template <typename F>
F* Resolve(Library& lib, std::atomic<F*>& cache, const char* name) {
    F* f = cache.load(std::memory_order_acquire);
    if (!f) {
        f = reinterpret_cast<F*>(lib.Find(name));
        if (f) cache.store(f, std::memory_order_release);
    }
    return f;
}

}  // namespace

namespace {
// The font library opened ahead of its first call, joined at exit if it is still opening.
struct EarlyOpening {
    std::thread thread;
    ~EarlyOpening() {
        if (thread.joinable()) thread.join();
    }
};
}  // namespace

void eng::Platform::OpenFontLibraryEarly() {
    static EarlyOpening opening;
    if (opening.thread.joinable() || g_Font.Opened()) return;
    opening.thread = std::thread([] {
        g_Font.Find("TTF_Init");
        SDL_TLSCleanup();  // SDL's per-thread error text, which it frees only for its own threads
    });
}

// Forwards name(params) to the library; fail is what it returns when the library is missing.
#define CREST_FORWARD(lib, ret, name, params, args, fail)                        \
    extern "C" ret SDLCALL name params {                                         \
        static std::atomic<ret(SDLCALL*) params> real{nullptr};                  \
        auto* f = Resolve(lib, real, #name);                                     \
        if (!f) return fail;                                                     \
        return f args;                                                           \
    }
// The same for shutdown and queries, which must not open a library that was never opened.
#define CREST_FORWARD_IF_OPEN(lib, ret, name, params, args, fail) \
    extern "C" ret SDLCALL name params {                          \
        static std::atomic<ret(SDLCALL*) params> real{nullptr};   \
        if (!lib.Opened()) return fail;                           \
        auto* f = Resolve(lib, real, #name);                      \
        if (!f) return fail;                                      \
        return f args;                                            \
    }

CREST_FORWARD(g_Image, int, IMG_Init, (int flags), (flags), 0)
CREST_FORWARD(g_Image, SDL_Surface*, IMG_Load, (const char* file), (file), nullptr)
CREST_FORWARD(g_Image, SDL_Surface*, IMG_LoadSizedSVG_RW, (SDL_RWops * src, int width, int height), (src, width, height),
              nullptr)
CREST_FORWARD(g_Image, int, IMG_SavePNG, (SDL_Surface * surface, const char* file), (surface, file), -1)

CREST_FORWARD(g_Font, int, TTF_Init, (void), (), -1)
CREST_FORWARD_IF_OPEN(g_Font, int, TTF_WasInit, (void), (), 0)
CREST_FORWARD_IF_OPEN(g_Font, void, TTF_Quit, (void), (), )
CREST_FORWARD(g_Font, TTF_Font*, TTF_OpenFont, (const char* file, int ptsize), (file, ptsize), nullptr)
CREST_FORWARD(g_Font, TTF_Font*, TTF_OpenFontRW, (SDL_RWops * src, int freesrc, int ptsize), (src, freesrc, ptsize), nullptr)
CREST_FORWARD(g_Font, void, TTF_CloseFont, (TTF_Font * font), (font), )
CREST_FORWARD(g_Font, void, TTF_SetFontHinting, (TTF_Font * font, int hinting), (font, hinting), )
CREST_FORWARD(g_Font, void, TTF_SetFontOutline, (TTF_Font * font, int outline), (font, outline), )
CREST_FORWARD(g_Font, int, TTF_FontAscent, (const TTF_Font* font), (font), 0)
CREST_FORWARD(g_Font, int, TTF_FontLineSkip, (const TTF_Font* font), (font), 0)
CREST_FORWARD(g_Font, int, TTF_SizeUTF8, (TTF_Font * font, const char* text, int* w, int* h), (font, text, w, h), -1)
CREST_FORWARD(g_Font, SDL_Surface*, TTF_RenderUTF8_Blended, (TTF_Font * font, const char* text, SDL_Color fg),
              (font, text, fg), nullptr)

CREST_FORWARD(g_Mixer, int, Mix_Init, (int flags), (flags), 0)
CREST_FORWARD_IF_OPEN(g_Mixer, void, Mix_Quit, (void), (), )
CREST_FORWARD(g_Mixer, int, Mix_OpenAudioDevice,
              (int frequency, Uint16 format, int channels, int chunksize, const char* device, int allowed_changes),
              (frequency, format, channels, chunksize, device, allowed_changes), -1)
CREST_FORWARD_IF_OPEN(g_Mixer, int, Mix_QuerySpec, (int* frequency, Uint16* format, int* channels),
                      (frequency, format, channels), 0)
CREST_FORWARD_IF_OPEN(g_Mixer, void, Mix_CloseAudio, (void), (), )
CREST_FORWARD(g_Mixer, void, Mix_SetPostMix, (void(SDLCALL * mix_func)(void* udata, Uint8* stream, int len), void* arg),
              (mix_func, arg), )
CREST_FORWARD(g_Mixer, Mix_Chunk*, Mix_LoadWAV, (const char* file), (file), nullptr)
CREST_FORWARD(g_Mixer, void, Mix_FreeChunk, (Mix_Chunk * chunk), (chunk), )
