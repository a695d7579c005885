// The offscreen renderer draws real pixels: sprites at their world pose and layer, labels, and a
// PNG of the frame. Sprites load their natural size without a window.

#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/render/ArtCache.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawLayers.h"
#include "engine/render/Painter.h"
#include "engine/render/Renderable.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// A resource root of our own in a temporary folder, restored afterwards.
class TempResources {
public:
    TempResources() : m_Old(Resources::Root()) {
        char pattern[] = "/tmp/crest_render_XXXXXX";
        m_Dir = mkdtemp(pattern);
        Resources::SetRoot(m_Dir);
        Sprites::ClearCache();
    }
    ~TempResources() {
        Resources::SetRoot(m_Old);
        Sprites::ClearCache();
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }
    const fs::path& Dir() const { return m_Dir; }

private:
    fs::path m_Old;
    fs::path m_Dir;
};

constexpr const char* kQuadrants =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">"
    "<rect x=\"0\" y=\"0\" width=\"50\" height=\"50\" fill=\"#ff0000\"/>"
    "<rect x=\"50\" y=\"0\" width=\"50\" height=\"50\" fill=\"#0000ff\"/>"
    "<rect x=\"0\" y=\"50\" width=\"50\" height=\"50\" fill=\"#00ff00\"/>"
    "<rect x=\"50\" y=\"50\" width=\"50\" height=\"50\" fill=\"#ffffff\"/></svg>";
constexpr const char* kWhite =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 100\"><rect width=\"100\" height=\"100\" fill=\"#fff\"/></svg>";

TEST(Sprites, NaturalSizeComesFromTheFileWithoutAWindow) {
    TempResources res;
    WriteFile(res.Dir() / "Sprites/Sized.svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"\n  width=\"120px\" height='80' viewBox=\"0 0 12 8\"></svg>");
    WriteFile(res.Dir() / "Sprites/ViewBox.svg", "<svg viewBox=\"0 0 64 32\" xmlns=\"http://www.w3.org/2000/svg\"></svg>");
    WriteFile(res.Dir() / "Sprites/Both.svg", "<svg width=\"10\" height=\"20\"></svg>");
    WriteFile(res.Dir() / "Sprites/Broken.svg", "<svg></svg>");
    SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 3, 5, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_EQ(IMG_SavePNG(png, (res.Dir() / "Sprites/Pic.png").c_str()), 0);
    ASSERT_EQ(IMG_SavePNG(png, (res.Dir() / "Sprites/Both.png").c_str()), 0);
    SDL_FreeSurface(png);

    struct Case {
        const char* path;
        int w, h;
        const char* extension;
    };
    for (const Case& c : {Case{"Sprites/Sized", 120, 80, ".svg"}, Case{"Sprites/ViewBox", 64, 32, ".svg"},
                          Case{"Sprites/Pic", 3, 5, ".png"}, Case{"Sprites/Both", 10, 20, ".svg"}}) {
        SCOPED_TRACE(c.path);
        const SpriteRef s = Sprites::Load(c.path);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->widthPx, c.w);
        EXPECT_EQ(s->heightPx, c.h);
        EXPECT_EQ(fs::path(s->file).extension(), c.extension);
        EXPECT_EQ(Sprites::Load(c.path), s);  // cached
    }
    EXPECT_EQ(Sprites::Load("Sprites/Missing"), nullptr);
    EXPECT_EQ(Sprites::Load("Sprites/Broken"), nullptr);
}

// An offscreen renderer, a UI system and an engine; Build fills a fresh scene with a camera at
// the origin showing 10 units vertically (72 pixels per unit on 1280x720).
class OffscreenFixture : public ::testing::Test {
protected:
    TempResources res;
    Engine engine;
    UiSystem ui;
    std::unique_ptr<Renderer> renderer;

    void SetUp() override {
        WriteFile(res.Dir() / "Sprites/Quadrants.svg", kQuadrants);
        WriteFile(res.Dir() / "Sprites/White.svg", kWhite);
        RendererDef def;
        def.backend = RendererDef::Backend::Offscreen;
        Renderer::Created created = Renderer::Create(def);
        ASSERT_NE(created.renderer, nullptr) << created.error;
        renderer = std::move(created.renderer);
        renderer->AddPass(&ui);
        engine.AddSystem(&ui);
        engine.AddSystem(renderer.get());
    }
    void TearDown() override {
        DrawLayers::ResetOrder();
        Screen::SetSize(Screen::kDefaultWidth, Screen::kDefaultHeight);
    }
    void Build(const std::function<void(Scene&)>& fill) {
        engine.RegisterScene("RenderTest", -1, [fill](Scene& scene) {
            GameObject& cam = scene.CreateObject("Main Camera");
            cam.Tag("MainCamera");
            cam.LocalPosition({0, 0, -10});
            cam.AddComponent<Camera>().backgroundColor = Color::Hex(0x102030);
            fill(scene);
        });
        ASSERT_TRUE(engine.LoadSceneNow("RenderTest"));
    }
    // The pixel under a world point, as 0xRRGGBB.
    unsigned PixelAt(Vec2 world) const {
        const Vec2 px = Camera::Main()->WorldToScreen(world);
        return Hex(renderer->ReadPixel(static_cast<int>(px.x), static_cast<int>(px.y)));
    }
    static bool NearHex(Color c, unsigned want) {
        const unsigned got = Hex(c);
        for (int shift : {0, 8, 16})
            if (std::abs(static_cast<int>((got >> shift) & 255u) - static_cast<int>((want >> shift) & 255u)) > 2) return false;
        return true;
    }
    static unsigned Hex(Color c) {
        auto b = [](float v) { return static_cast<unsigned>(v * 255.0f + 0.5f); };
        return (b(c.r) << 16) | (b(c.g) << 8) | b(c.b);
    }
};

TEST_F(OffscreenFixture, SpritesDrawAtTheirWorldPoseTurnedAndFlipped) {
    GameObject* object = nullptr;
    SpriteRenderer* sprite = nullptr;
    Build([&](Scene& scene) {
        object = &scene.CreateObject("Quad");
        sprite = &object->AddComponent<SpriteRenderer>(Sprites::Load("Sprites/Quadrants"));
    });
    constexpr unsigned R = 0xff0000, B = 0x0000ff, G = 0x00ff00, W = 0xffffff;
    struct Case {
        const char* name;
        float rotation;
        bool flipX, flipY;
        Vec2 scale;
        unsigned topLeft, topRight, bottomLeft, bottomRight;
    };
    const Case cases[] = {
        {"upright", 0, false, false, {1, 1}, R, B, G, W},
        {"flipX", 0, true, false, {1, 1}, B, R, W, G},
        {"flipY", 0, false, true, {1, 1}, G, W, R, B},
        {"negative x scale", 0, false, false, {-1, 1}, B, R, W, G},
        {"turned 90 anticlockwise", 90, false, false, {1, 1}, B, W, R, G},
        {"turned 90 and flipX", 90, true, false, {1, 1}, R, G, B, W},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        object->LocalPosition({2, 1, 0});
        object->LocalRotation(c.rotation);
        object->LocalScale(c.scale);
        sprite->flipX = c.flipX;
        sprite->flipY = c.flipY;
        engine.RunFrame();
        // A 100 px sprite is one world unit: probe each quadrant and just outside.
        EXPECT_EQ(PixelAt({1.7f, 1.3f}), c.topLeft);
        EXPECT_EQ(PixelAt({2.3f, 1.3f}), c.topRight);
        EXPECT_EQ(PixelAt({1.7f, 0.7f}), c.bottomLeft);
        EXPECT_EQ(PixelAt({2.3f, 0.7f}), c.bottomRight);
        EXPECT_EQ(PixelAt({2.6f, 1.0f}), 0x102030u);
    }
}

TEST_F(OffscreenFixture, LayersThenOrderInLayerThenCreationOrderDecideWhatIsOnTop) {
    SpriteRenderer *player = nullptr, *late = nullptr;
    Build([&](Scene& scene) {
        auto make = [&](const char* name, const char* layer, int order, unsigned rgb) {
            auto& sr = scene.CreateObject(name).AddComponent<SpriteRenderer>(Sprites::Load("Sprites/White"));
            sr.sortingLayer = layer;
            sr.orderInLayer = order;
            sr.color = Color::Hex(rgb);
            return &sr;
        };
        player = make("Player", "Player", 0, 0xff0000);
        make("Background", "Background", 5, 0x00ff00);
        make("PlayerLow", "Player", -1, 0x0000ff);
        late = make("Late", "Enemy3", 0, 0xffff00);
        late->gameObject().SetActive(false);
    });
    engine.RunFrame();
    EXPECT_EQ(PixelAt({0, 0}), 0xff0000u) << "Player over Background, order 0 over -1";
    player->orderInLayer = -1;
    engine.RunFrame();
    EXPECT_EQ(PixelAt({0, 0}), 0x0000ffu) << "equal order: the later one on top";
    late->gameObject().SetActive(true);
    engine.RunFrame();
    EXPECT_EQ(PixelAt({0, 0}), 0xffff00u) << "Enemy3 lies over Player by default";
    DrawLayers::SetOrder({"Enemy3", "Player", "Background"});
    engine.RunFrame();
    EXPECT_EQ(PixelAt({0, 0}), 0x00ff00u) << "a scene's own order puts Background in front";
}

TEST_F(OffscreenFixture, ScreenshotShowsTheSpriteAndTheLabel) {
    Build([&](Scene& scene) {
        auto& box = scene.CreateObject("Box");
        box.LocalPosition({-3, 0, 0});
        box.LocalScale({2, 2});
        box.AddComponent<SpriteRenderer>(Sprites::Load("Sprites/White")).color = Color::Hex(0xff8000);
        GameObject& canvas = CreateCanvas("Canvas");
        Label& label = CreateLabel(canvas, "Title", "<b>CREST</b>", 120);
        RectTransform::Of(label.gameObject()).Place({1, 1}, {-40, -40}, {560, 180}, {1, 1});
    });
    engine.RunFrame();
    const fs::path shot = res.Dir() / "shots/frame.png";
    const Status saved = renderer->SaveScreenshot(shot);
    ASSERT_TRUE(saved.ok) << saved.message;

    SDL_Surface* loaded = IMG_Load(shot.c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(image->w, 1280);
    ASSERT_EQ(image->h, 720);
    auto pixel = [&](int x, int y) {
        Uint8 r, g, b;
        SDL_GetRGB(static_cast<const Uint32*>(image->pixels)[y * image->pitch / 4 + x], image->format, &r, &g, &b);
        return (unsigned(r) << 16) | (unsigned(g) << 8) | b;
    };
    // The box: 2 units (144 px) square around world (-3, 0) = screen (424, 360).
    EXPECT_EQ(pixel(424, 360), 0xff8000u);
    EXPECT_EQ(pixel(424 + 60, 360 - 60), 0xff8000u);
    EXPECT_EQ(pixel(424 + 80, 360), 0x102030u);
    // The label: white glyphs on the background inside its box (x 680..1240, y 40..220), and
    // background between the letters.
    int white = 0, background = 0;
    for (int y = 40; y < 220; ++y)
        for (int x = 680; x < 1240; ++x) {
            const unsigned p = pixel(x, y);
            if (p == 0xffffffu) ++white;
            else if (p == 0x102030u) ++background;
        }
    EXPECT_GT(white, 5000);
    EXPECT_GT(background, 20000);
    for (int y = 240; y < 300; ++y) EXPECT_EQ(pixel(1000, y), 0x102030u) << "nothing below the label, y " << y;
    SDL_FreeSurface(image);
}

// Backdrops: a raster at an exact size knows, per column, where its coverage starts and from
// where down it is solid, and a part of it lands on the screen pixel for pixel.
class PixelCopy : public Renderable {
public:
    SpriteRef sprite;
    Painter::PixelArt art;
    void Draw(Painter& painter) override {
        const Painter::PixelArt* a = painter.SpriteAtSize(*sprite, 40, 40);
        if (!a) return;
        art = *a;
        painter.DrawPixels(*a, {0, 10, 20, 30}, 100, 50, true);
    }
};

TEST_F(OffscreenFixture, PixelArtMeasuresItsColumnsAndCopiesOneToOne) {
    WriteFile(res.Dir() / "Sprites/Skyline.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"40\">"
              "<rect x=\"0\" y=\"10\" width=\"20\" height=\"30\" fill=\"#ff0000\"/>"
              "<rect x=\"20\" y=\"25\" width=\"10\" height=\"15\" fill=\"#0000ff\" fill-opacity=\"0.5\"/></svg>");
    PixelCopy* copy = nullptr;
    Build([&](Scene& scene) {
        copy = &scene.CreateObject("Copy").AddComponent<PixelCopy>();
        copy->sprite = Sprites::Load("Sprites/Skyline");
    });
    engine.RunFrame();
    const Painter::PixelArt& art = copy->art;
    ASSERT_EQ(art.width, 40);
    ASSERT_EQ(art.coveredFrom.size(), 40u);
    EXPECT_FALSE(art.opaque);
    struct Column {
        int x, coveredFrom, opaqueFrom;
    };
    for (const Column& c : {Column{5, 10, 10}, Column{25, 25, 40}, Column{35, 40, 40}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(art.coveredFrom[static_cast<std::size_t>(c.x)], c.coveredFrom);
        EXPECT_EQ(art.opaqueFrom[static_cast<std::size_t>(c.x)], c.opaqueFrom);
    }
    auto pixel = [&](int x, int y) { return Hex(renderer->ReadPixel(x, y)); };
    EXPECT_EQ(pixel(100, 50), 0xff0000u);
    EXPECT_EQ(pixel(119, 79), 0xff0000u);
    EXPECT_EQ(pixel(120, 50), 0x102030u);
    EXPECT_EQ(pixel(99, 50), 0x102030u);
    EXPECT_EQ(pixel(100, 80), 0x102030u);
}

// Rounded shapes at a fractional UI scale (a 4:3 tablet draws the reference frame at 0.8): the
// nine slices meet on whole pixels, so no line of another colour runs through the fill.
struct RoundedCase {
    float scale, tx, ty;
    Rect local;
    float radius;
};
constexpr RoundedCase kRoundedCases[] = {
    {0.8f, 10.3f, 300.6f, {0.0f, 0.0f, 213.0f, 61.0f}, 30.5f},      // a pill
    {0.8f, 300.45f, 300.2f, {12.7f, 3.1f, 171.3f, 97.9f}, 18.0f},   // a card
    {1.21875f, 600.6f, 400.5f, {0.0f, 0.0f, 93.0f, 47.0f}, 23.5f},  // a wide phone's scale
    {0.75f, 800.25f, 200.75f, {-20.0f, -40.0f, 101.0f, 59.0f}, 12.0f},
};

class RoundedRects : public Renderable {
public:
    void Draw(Painter& painter) override {
        for (const RoundedCase& c : kRoundedCases)
            painter.FillRoundedRect({c.scale, 0, 0, -c.scale, c.tx, c.ty}, c.local, c.radius, Color::Hex(0xffcc33));
    }
};

TEST_F(OffscreenFixture, RoundedRectsAtAFractionalScaleHaveNoSeams) {
    Build([&](Scene& scene) { scene.CreateObject("Shapes").AddComponent<RoundedRects>(); });
    engine.RunFrame();
    for (const RoundedCase& c : kRoundedCases) {
        SCOPED_TRACE(c.scale);
        // The rect on screen, and the corner's size there; a pixel inside the cross of the
        // rect's straight edges (1 px in from them) is fill and nothing else. Filtering may
        // shade it by a step; a seam shows the background or a doubled edge.
        const float left = c.tx + c.local.x * c.scale, right = c.tx + c.local.XMax() * c.scale;
        const float top = c.ty - c.local.YMax() * c.scale, bottom = c.ty - c.local.y * c.scale;
        const int corner = static_cast<int>(std::ceil(c.radius * c.scale));
        const int x0 = static_cast<int>(std::ceil(left)) + 1, x1 = static_cast<int>(std::floor(right)) - 2;
        const int y0 = static_cast<int>(std::ceil(top)) + 1, y1 = static_cast<int>(std::floor(bottom)) - 2;
        int wrong = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const bool inCross = (y >= y0 + corner && y <= y1 - corner) || (x >= x0 + corner && x <= x1 - corner);
                if (!inCross) continue;
                if (!NearHex(renderer->ReadPixel(x, y), 0xffcc33u) && wrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << "," << y << ") is " << std::hex << Hex(renderer->ReadPixel(x, y));
            }
        EXPECT_EQ(wrong, 0);
        // Drawn at all, and no bigger than the rect.
        EXPECT_EQ(Hex(renderer->ReadPixel((x0 + x1) / 2, (y0 + y1) / 2)), 0xffcc33u);
        EXPECT_EQ(Hex(renderer->ReadPixel(static_cast<int>(std::floor(left)) - 1, (y0 + y1) / 2)), 0x102030u);
        EXPECT_EQ(Hex(renderer->ReadPixel((x0 + x1) / 2, static_cast<int>(std::ceil(bottom)) + 1)), 0x102030u);
    }
}

// The SVG file rasterised at side x side by the image library, as the painter would ask for it.
SDL_Surface* RasterOf(const fs::path& svg, int side) {
    SDL_RWops* rw = SDL_RWFromFile(svg.c_str(), "rb");
    SDL_Surface* raster = IMG_LoadSizedSVG_RW(rw, side, side);
    SDL_RWclose(rw);
    return raster;
}

// Rasterised art is read back from the disk cache instead of rasterised again; an edited file, a
// damaged entry or another size is a miss, never a wrong picture.
TEST(ArtCache, KeepsRastersByFileAndSizeAndDropsWhatDoesNotMatch) {
    TempResources res;
    const fs::path svg = res.Dir() / "Sprites/Quadrants.svg";
    WriteFile(svg, kQuadrants);
    ASSERT_EQ(ArtCache::Load(svg, 40, 40), nullptr);
    SDL_Surface* raster = RasterOf(svg, 40);
    ASSERT_NE(raster, nullptr);
    ArtCache::Store(svg, raster->w, raster->h, *raster);

    // Read back in the painter's pixel order, with the same colours.
    SDL_Surface* back = ArtCache::Load(svg, 40, 40);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->format->format, static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888));
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(raster, SDL_PIXELFORMAT_ARGB8888, 0);
    ASSERT_NE(argb, nullptr);
    for (int y = 0; y < 40; ++y)
        EXPECT_EQ(std::memcmp(static_cast<const char*>(back->pixels) + y * back->pitch,
                              static_cast<const char*>(argb->pixels) + y * argb->pitch, 40 * 4), 0) << "row " << y;
    SDL_FreeSurface(back);
    SDL_FreeSurface(argb);
    SDL_FreeSurface(raster);
    EXPECT_EQ(ArtCache::Load(svg, 41, 40), nullptr) << "another size";
    // A raster that came out at another size than the one asked for (the picture keeps its
    // shape) is found again by the size asked for.
    SDL_Surface* wide = SDL_CreateRGBSurfaceWithFormat(0, 30, 12, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(wide, nullptr);
    SDL_FillRect(wide, nullptr, 0xFF336699u);
    ArtCache::Store(svg, 30, 30, *wide);
    SDL_FreeSurface(wide);
    SDL_Surface* found = ArtCache::Load(svg, 30, 30);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->w, 30);
    EXPECT_EQ(found->h, 12);
    EXPECT_EQ(static_cast<const std::uint32_t*>(found->pixels)[0], 0xFF336699u);
    SDL_FreeSurface(found);
    // The same art copied afresh (as a build copies it) keeps its entry.
    const fs::path copy = res.Dir() / "Sprites/Copied.svg";
    fs::copy_file(svg, copy);
    SDL_Surface* again = ArtCache::Load(copy, 40, 40);
    EXPECT_NE(again, nullptr);
    SDL_FreeSurface(again);

    // A damaged entry: cut short.
    const fs::path folder = res.Dir() / ".cache/art";
    ASSERT_TRUE(fs::exists(folder));
    for (const auto& entry : fs::directory_iterator(folder)) fs::resize_file(entry.path(), fs::file_size(entry.path()) / 2);
    EXPECT_EQ(ArtCache::Load(svg, 40, 40), nullptr) << "a truncated entry";

    // An edited file: the old entry no longer answers for it.
    WriteFile(svg, kWhite);
    EXPECT_EQ(ArtCache::Load(svg, 40, 40), nullptr);
}

// A start reads ahead what the last start of its kind looked up: the same rasters, handed over
// when asked for; art edited since is not served from the old entry, and a start of another kind
// reads nothing ahead.
TEST(ArtCache, AStartReadsAheadWhatTheLastStartOfItsKindUsed) {
    TempResources res;
    const fs::path svg = res.Dir() / "Sprites/Quadrants.svg";
    WriteFile(svg, kQuadrants);
    for (int side : {40, 24}) {
        SDL_Surface* s = RasterOf(svg, side);
        ASSERT_NE(s, nullptr);
        ArtCache::Store(svg, side, side, *s);
        SDL_FreeSurface(s);
    }
    const char* box = "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><rect width='8' height='8' fill='#123456'/></svg>";
    {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, 0xFF123456u);
        ArtCache::StoreText(box, 8, 8, *s);
        SDL_FreeSurface(s);
    }
    auto pixels = [](SDL_Surface* s) {
        std::vector<std::uint32_t> p;
        if (!s) return p;
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) p.push_back(static_cast<const std::uint32_t*>(s->pixels)[y * s->pitch / 4 + x]);
        SDL_FreeSurface(s);
        return p;
    };
    const std::vector<std::uint32_t> plain40 = pixels(ArtCache::Load(svg, 40, 40));
    ASSERT_FALSE(plain40.empty());

    ArtCache::StartReadAhead("title 1280x720", 2);  // no list yet: everything loads as always
    EXPECT_EQ(pixels(ArtCache::Load(svg, 40, 40)), plain40);
    EXPECT_EQ(pixels(ArtCache::LoadText(box, 8, 8)), std::vector<std::uint32_t>(64, 0xFF123456u));
    EXPECT_FALSE(pixels(ArtCache::Load(svg, 24, 24)).empty());
    ArtCache::EndReadAhead();

    for (int round = 0; round < 2; ++round) {
        ArtCache::StartReadAhead("title 1280x720", 2);
        EXPECT_EQ(pixels(ArtCache::Load(svg, 40, 40)), plain40) << "round " << round;
        EXPECT_EQ(pixels(ArtCache::LoadText(box, 8, 8)), std::vector<std::uint32_t>(64, 0xFF123456u));
        EXPECT_EQ(ArtCache::Load(svg, 33, 33), nullptr) << "never stored";
        ArtCache::EndReadAhead();  // the 24 px raster, read ahead and not asked for, is freed
    }

    ArtCache::StartReadAhead("title 1280x720", 1);
    WriteFile(svg, kWhite);  // edited while the start runs, before the art is asked for
    SDL_Surface* stale = ArtCache::Load(svg, 40, 40);
    ArtCache::EndReadAhead();
    if (stale) {
        // Read ahead before the edit: the picture the file held when the start began, never a mix.
        EXPECT_EQ(pixels(stale), plain40);
    }
    EXPECT_EQ(ArtCache::Load(svg, 40, 40), nullptr) << "the edited file's entry is a miss";

    ArtCache::StartReadAhead("race 3 1280x720", 2);
    EXPECT_EQ(ArtCache::Load(svg, 40, 40), nullptr);
    ArtCache::EndReadAhead();
}

// The cache stays under its cap: a write that would pass it drops the entries used longest ago
// (a hit counts as a use), and an entry bigger than the whole cap is not kept at all.
TEST(ArtCache, AWriteOverTheCapDropsTheLeastRecentlyUsedEntries) {
    TempResources res;
    struct RestoreCapacity {
        ~RestoreCapacity() { ArtCache::SetCapacity(64ull << 20); }
    } restore;
    const fs::path svg = res.Dir() / "Sprites/Quadrants.svg";
    WriteFile(svg, kQuadrants);
    auto store = [&](int side) {
        SDL_Surface* raster = RasterOf(svg, side);
        ASSERT_NE(raster, nullptr);
        ArtCache::Store(svg, raster->w, raster->h, *raster);
        SDL_FreeSurface(raster);
    };
    auto cached = [&](int side) {
        SDL_Surface* s = ArtCache::Load(svg, side, side);
        SDL_FreeSurface(s);
        return s != nullptr;
    };
    const fs::path folder = res.Dir() / ".cache/art";
    auto files = [&] {
        std::vector<fs::path> found;
        for (const auto& e : fs::directory_iterator(folder)) found.push_back(e.path());
        return found;
    };
    auto total = [&] {
        std::uintmax_t bytes = 0;
        for (const fs::path& f : files()) bytes += fs::file_size(f);
        return bytes;
    };
    store(40);
    const std::uintmax_t first = total();
    store(41);
    ASSERT_EQ(files().size(), 2u);
    // 40 written long ago, 41 less long ago, then 40 is read: 41 is now the one used longest ago.
    const auto now = fs::file_time_type::clock::now();
    for (const fs::path& f : files()) fs::last_write_time(f, now - std::chrono::hours(fs::file_size(f) == first ? 2 : 1));
    ASSERT_TRUE(cached(40));

    const std::uintmax_t cap = total() + first;  // room for one more of about the first's size, not for 42's
    ArtCache::SetCapacity(cap);
    store(42);
    EXPECT_TRUE(cached(40));
    EXPECT_FALSE(cached(41)) << "the least recently used entry goes";
    EXPECT_TRUE(cached(42));
    EXPECT_LE(total(), cap);
    EXPECT_EQ(files().size(), 2u);

    ArtCache::SetCapacity(first - 1);
    store(43);
    EXPECT_FALSE(cached(43)) << "bigger than the whole cap";
    EXPECT_TRUE(cached(40)) << "and the others are not dropped for it";
}

TEST(Renderer, NoBackendDrawsNothingAndCannotScreenshot) {
    Engine engine;
    RendererDef def;
    def.backend = RendererDef::Backend::None;
    Renderer::Created created = Renderer::Create(def);
    ASSERT_NE(created.renderer, nullptr);
    engine.AddSystem(created.renderer.get());
    engine.RunFrame();
    EXPECT_EQ(created.renderer->FramesDrawn(), 0);
    const Status saved = created.renderer->SaveScreenshot("/tmp/crest_never.png");
    EXPECT_FALSE(saved.ok);
    EXPECT_FALSE(fs::exists("/tmp/crest_never.png"));
}

}  // namespace
}  // namespace eng
