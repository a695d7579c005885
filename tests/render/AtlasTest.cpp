// Small rasters share atlas pages: a frame drawn from them has the pixels it had with a texture
// per raster (the padding repeats each edge, as clamping did), a list of many small sprites goes
// to the backend as one batch, and freed places are reused so pages stay few over a long session.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/render/Painter.h"
#include "engine/render/SoftBackend.h"
#include "engine/render/TextureAtlas.h"
#include "engine/resources/Resources.h"

namespace eng {
namespace {

namespace fs = std::filesystem;

// A resource root of our own (the art cache writes below it), with SVG sprites written into it.
class TempArt {
public:
    TempArt() : m_Old(Resources::Root()) {
        char pattern[] = "/tmp/crest_atlas_XXXXXX";
        m_Dir = mkdtemp(pattern);
        Resources::SetRoot(m_Dir);
    }
    ~TempArt() {
        Resources::SetRoot(m_Old);
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }
    Sprite Write(const std::string& name, int w, int h, const std::string& body) {
        const fs::path file = m_Dir / (name + ".svg");
        std::ofstream(file) << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h << "\">" << body
                            << "</svg>";
        return {name, file.string(), w, h};
    }

private:
    fs::path m_Old;
    fs::path m_Dir;
};

// A painter on our rasteriser, drawing into a surface of its own.
struct Canvas {
    // Declared first: the painter's last draws land on it as the painter goes.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> owned;
    SDL_Surface* surface;
    SoftBackend backend{1};
    Painter painter;
    Canvas(int w, int h, bool pack)
        : owned(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), &SDL_FreeSurface),
          surface(owned.get()),
          painter((backend.SetTarget(surface), backend), pack) {}
    void Finish() {
        painter.Flush();
        backend.Finish();
    }
    std::uint32_t At(int x, int y) const { return static_cast<const std::uint32_t*>(surface->pixels)[y * surface->pitch / 4 + x]; }
};

// Local units are the sprite's pixels, y up, centred on the pose's position.
Affine2 Pose(float x, float y, float degrees, float scale) {
    return Affine2{1, 0, 0, -1, x, y} * Affine2::Rotation(degrees) * Affine2::Scale({scale, scale});
}

void DrawCentred(Painter& p, const Sprite& s, const Affine2& m, Color tint = Color::White()) {
    p.DrawSprite(s, m, {-s.widthPx * 0.5f, -s.heightPx * 0.5f, static_cast<float>(s.widthPx), static_cast<float>(s.heightPx)}, tint);
}

TEST(Atlas, PackedRastersDrawTheSamePixelsAsTexturesOfTheirOwn) {
    TempArt art;
    // Colour reaching every edge, a soft edge, and bright neighbours that would bleed in if a
    // region's border were missing or too thin.
    const Sprite bands = art.Write("Bands", 40, 30,
                                   "<rect width=\"40\" height=\"30\" fill=\"#20c040\"/><rect width=\"6\" height=\"30\" fill=\"#ff0000\"/>"
                                   "<rect x=\"34\" width=\"6\" height=\"30\" fill=\"#0000ff\"/><rect width=\"40\" height=\"4\" fill=\"#ffff00\"/>");
    const Sprite soft = art.Write("Soft", 33, 21, "<ellipse cx=\"16.5\" cy=\"10.5\" rx=\"16.5\" ry=\"10.5\" fill=\"#8040ff\" fill-opacity=\"0.6\"/>");
    const Sprite magenta = art.Write("Magenta", 17, 45, "<rect width=\"17\" height=\"45\" fill=\"#ff00ff\"/>");
    const Sprite white = art.Write("White", 23, 23, "<rect width=\"23\" height=\"23\" fill=\"#ffffff\"/>");
    TextBlock label;
    label.runs.push_back({"Atlas 42", 22.0f, Color::Hex(0xffcc00), true});
    label.outlineWidth = 2.0f;
    label.outlineColor = Color::Hex(0x202020);

    auto frame = [&](Canvas& c) {
        Painter& p = c.painter;
        p.BeginFrame(Color::Hex(0x304050));
        for (const Sprite* s : {&magenta, &white, &bands, &magenta, &soft, &white}) DrawCentred(p, *s, Pose(20, 20, 0, 1));
        struct Draw {
            const Sprite* sprite;
            float x, y, degrees, scale;
        };
        for (const Draw& d : {Draw{&bands, 60.3f, 40.6f, 0, 1.7f}, Draw{&bands, 150.5f, 45.25f, 27, 1.2f},
                              Draw{&bands, 230, 40, 0, 0.83f}, Draw{&bands, 300, 40, 0, 1}, Draw{&soft, 60.5f, 120.2f, -40, 2.3f},
                              Draw{&soft, 150, 120, 0, 1}, Draw{&magenta, 230.7f, 120.1f, 90, 1.1f}, Draw{&white, 300.2f, 120.4f, 13, 1.6f}})
            DrawCentred(p, *d.sprite, Pose(d.x, d.y, d.degrees, d.scale), Color::White());
        DrawCentred(p, bands, Pose(60, 190, 0, 1), Color{1, 1, 1, 0.5f});
        // Nine slices at a fractional scale reach the shape's edge; circles are scaled quads.
        p.FillRoundedRect({0.8f, 0, 0, -0.8f, 110.3f, 230.6f}, {0, 0, 150, 61}, 25.5f, Color::Hex(0xffcc33));
        p.FillCircle({1, 0, 0, -1, 0, 0}, {290.4f, -190.3f}, 21.3f, Color::Hex(0x33ccff));
        p.FillCircle({1, 0, 0, -1, 0, 0}, {330, -190}, 6.2f, Color::Hex(0xff3366));
        p.DrawText(label, {1, 0, 0, -1, 0, 0}, {200, -290, 140, 40}, HAlign::Center, VAlign::Middle);
        c.Finish();
    };
    // Enough frames for the label to be packed too.
    Canvas own(360, 300, false), packed(360, 300, true);
    for (int i = 0; i < 35; ++i) {
        frame(own);
        frame(packed);
    }
    EXPECT_EQ(own.painter.TexturesCreated() + 1, packed.painter.TexturesCreated()) << "the label once more";
    // Filtered texels are found on a page 2048 wide instead of one of their own: the float
    // arithmetic may round a weight the other way, by one step of 1/256, in a rare pixel. A
    // border that lets a neighbour or a wrong edge in is off by far more, over whole edges.
    // Texels copied one to one (upright at their own size) must be exact.
    struct Box {
        int x0, y0, x1, y1;
    };
    const Box exact[] = {{280, 25, 320, 55}, {133, 109, 167, 131}, {200, 250, 340, 290}};
    int differ = 0;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 360; ++x) {
            const std::uint32_t a = own.At(x, y), b = packed.At(x, y);
            if (a == b) continue;
            ++differ;
            bool oneToOne = false;
            for (const Box& box : exact) oneToOne = oneToOne || (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1);
            int step = 0;
            for (int shift = 0; shift < 32; shift += 8)
                step = std::max(step, std::abs(static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u)));
            if ((oneToOne || step > 1) && differ < 8)
                ADD_FAILURE() << "pixel (" << x << "," << y << "): own texture " << std::hex << a << ", atlas " << b;
        }
    EXPECT_LE(differ, 20) << "of " << 360 * 300 << " pixels";
}

// Sprites turned and upright at their own size (copied 1:1), opaque and not, circles, rounded
// rects and a label that stays: one batch, once the label has held still long enough to be packed.
TEST(Atlas, ManySmallSpritesShapesAndALabelAreOneBatch) {
    TempArt art;
    std::vector<Sprite> sprites;
    for (int i = 0; i < 30; ++i) {
        const int w = 10 + (i * 7) % 40, h = 12 + (i * 11) % 37;
        char name[8], rect[112];
        std::snprintf(name, sizeof name, "S%d", i);
        std::snprintf(rect, sizeof rect, "<rect width=\"%d\" height=\"%d\" rx=\"%d\" fill=\"#%02x%02x80\"/>", w, h, i % 7 == 3 ? 0 : 3,
                      i * 8, 255 - i * 8);
        sprites.push_back(art.Write(name, w, h, rect));
    }
    TextBlock label;
    label.runs.push_back({"Lap 1", 24.0f, Color::White(), false});
    for (const bool pack : {false, true}) {
        SCOPED_TRACE(pack ? "packed" : "a texture each");
        Canvas c(640, 360, pack);
        for (int frame = 0; frame < 40; ++frame) {
            c.painter.BeginFrame(Color::Black());
            for (int i = 0; i < 30; ++i) {
                const float turn = i % 2 == 0 ? 5.0f + 10.0f * i : 0.0f, scale = i % 2 == 0 ? 1.3f : 1.0f;
                DrawCentred(c.painter, sprites[static_cast<std::size_t>(i)], Pose(30.0f + 20 * i, 100, turn, scale));
                c.painter.FillCircle({1, 0, 0, -1, 0, 0}, {30.0f + 20 * i, -200}, 3.3f + i, Color::Hex(0x80ff80));
                c.painter.FillRoundedRect({1, 0, 0, -1, 0, 0}, {20.0f * i, -300, 18, 30}, 2.0f + i % 5, Color::Hex(0xff8080));
            }
            c.painter.DrawText(label, {1, 0, 0, -1, 0, 0}, {500, -60, 120, 40}, HAlign::Left, VAlign::Middle);
            c.Finish();
        }
        c.painter.BeginFrame(Color::Black());
        EXPECT_EQ(c.painter.DrawCallsLastFrame(), pack ? 1 : 91);
    }
}

// What a scene drew goes once the next scene has drawn, and what nothing draws goes after a
// while: the atlas holds only what is in use.
TEST(Atlas, SceneChangesAndEvictionFreeThePlaces) {
    TempArt art;
    const Sprite old = art.Write("Old", 60, 40, "<rect width=\"60\" height=\"40\" fill=\"#ff0000\"/>");
    const Sprite kept = art.Write("Kept", 30, 30, "<circle cx=\"15\" cy=\"15\" r=\"15\" fill=\"#00ff00\"/>");
    const Sprite fresh = art.Write("Fresh", 50, 20, "<rect width=\"50\" height=\"20\" fill=\"#0000ff\"/>");
    Canvas c(200, 100, true);
    auto frame = [&](std::initializer_list<const Sprite*> list) {
        c.painter.BeginFrame(Color::Black());
        for (const Sprite* s : list) DrawCentred(c.painter, *s, Pose(50, 50, 0, 1));
        c.Finish();
    };
    auto texels = [](const Sprite& s) { return static_cast<long long>(s.widthPx + 2) * (s.heightPx + 2); };
    frame({&old, &kept});
    EXPECT_EQ(c.painter.AtlasTexelsInUse(), texels(old) + texels(kept));
    c.painter.SceneChanged();
    for (int i = 0; i < 4; ++i) frame({&kept, &fresh});
    EXPECT_EQ(c.painter.AtlasTexelsInUse(), texels(kept) + texels(fresh)) << "the old scene's sprite is gone";
    const std::uint64_t made = c.painter.TexturesCreated();
    frame({&kept, &fresh});
    EXPECT_EQ(c.painter.TexturesCreated(), made) << "cached, not made again";
    for (int i = 0; i < 700; ++i) frame({});
    EXPECT_EQ(c.painter.AtlasTexelsInUse(), 0) << "unused for 600 frames";
}

// Fills a page with rasters of many sizes while the oldest go, as a long session's eviction
// does: places are reused, regions never overlap, and the pages stay few and go when empty.
TEST(Atlas, FreedPlacesAreReusedAndPagesStayBounded) {
    SoftBackend backend(1);
    TextureAtlas atlas(backend, 512);
    std::mt19937 random(7);
    auto raster = [&](int w, int h) { return SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888); };
    auto add = [&](int w, int h) {
        SDL_Surface* s = raster(w, h);
        const auto r = atlas.Add(*s);
        SDL_FreeSurface(s);
        return r;
    };

    const auto a = add(100, 30), b = add(60, 30), c = add(80, 30);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(b->x, a->x + a->width + 2 * TextureAtlas::kPadTexels) << "side by side on one shelf";
    atlas.Remove(*b);
    const auto again = add(55, 28);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->x, b->x) << "the freed place, not a new one";
    EXPECT_EQ(again->y, b->y);
    EXPECT_FALSE(add(511, 20)) << "wider than a page with its border";
    for (const auto& r : {a, c, again}) atlas.Remove(*r);
    EXPECT_EQ(atlas.PageCount(), 0) << "an empty page goes";

    std::vector<TextureAtlas::Region> live;
    long long liveTexels = 0;
    auto padded = [](const TextureAtlas::Region& r) {
        return static_cast<long long>(r.width + 2 * TextureAtlas::kPadTexels) * (r.height + 2 * TextureAtlas::kPadTexels);
    };
    int maxPages = 0;
    for (int step = 0; step < 4000; ++step) {
        std::uniform_int_distribution<int> side(4, step % 3 == 0 ? 120 : 40);
        const auto r = add(side(random), side(random));
        ASSERT_TRUE(r) << "step " << step;
        live.push_back(*r);
        liveTexels += padded(*r);
        // About 40 % of a page alive: eviction in some random order.
        while (liveTexels > 512LL * 512 * 2 / 5) {
            const std::size_t i = std::uniform_int_distribution<std::size_t>(0, live.size() - 1)(random);
            liveTexels -= padded(live[i]);
            atlas.Remove(live[i]);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
        }
        maxPages = std::max(maxPages, atlas.PageCount());
        ASSERT_EQ(atlas.TexelsInUse(), liveTexels) << "step " << step;
        if (step % 500 != 0) continue;
        for (std::size_t i = 0; i < live.size(); ++i)
            for (std::size_t j = i + 1; j < live.size(); ++j) {
                const TextureAtlas::Region &p = live[i], &q = live[j];
                constexpr int k = TextureAtlas::kPadTexels;
                const bool apart = p.page != q.page || p.x + p.width + k <= q.x - k || q.x + q.width + k <= p.x - k ||
                                   p.y + p.height + k <= q.y - k || q.y + q.height + k <= p.y - k;
                ASSERT_TRUE(apart) << "step " << step << ": regions " << i << " and " << j << " overlap";
            }
    }
    EXPECT_LE(maxPages, 2) << "live texels never passed 40 % of one page";
    for (const TextureAtlas::Region& r : live) atlas.Remove(r);
    EXPECT_EQ(atlas.PageCount(), 0);
}

}  // namespace
}  // namespace eng
