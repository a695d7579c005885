// The demo network's adverts drawn offscreen: the banner owns exactly the top strip, the
// full-screen card and the rewarded clip cover the game with their close controls where a thumb
// finds them, and a wide screen stretches the banner to its edges. With CREST_AD_SHOTS set to a
// folder, each picture is also saved there as a PNG to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ads/AdsManagerScript.h"
#include "engine/ads/DemoAdNetwork.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiSystem.h"
#include "support/GameReset.h"

namespace {

using eng::ads::DemoAdNetwork;

// The camera clears to this colour, so a pixel that still has it shows that no advert was drawn
// there.
constexpr unsigned kSceneColor = 0x30a050;

unsigned Hex(eng::Color c) {
    // Adding 0.5 rounds to the nearest step: a channel that comes back as 47.99 gives 48 (0x30),
    // where plain truncation would give 47 and break the exact comparisons.
    auto b = [](float v) { return static_cast<unsigned>(v * 255.0f + 0.5f); };
    return (b(c.r) << 16) | (b(c.g) << 8) | b(c.b);
}

class AdScreensTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameForTests();
        engine.AddSystem(&input);
        engine.AddSystem(&ads);
        engine.AddSystem(&ui);
        engine.RegisterScene("Shots", -1, [this](eng::Scene& scene) {
            eng::GameObject& cam = scene.CreateObject("Main Camera");
            cam.Tag("MainCamera");
            cam.LocalPosition({0, 0, -10});
            cam.AddComponent<eng::Camera>().backgroundColor = eng::Color::Hex(kSceneColor);
            auto& manager = scene.CreateObject("AdsManager").AddComponent<AdsManagerScript>();
            // Read each time the scene is built, so StartScene sets wantBanner before it loads; a
            // scene asks for the banner or the full-screen advert, not both.
            manager.isBanner = wantBanner;
            manager.isInterstitial = !wantBanner;
            manager.isReleaseBuild = true;
        });
        Open(1280, 720);
    }
    void TearDown() override {
        Close();
        // The size is class-wide state, so the wide-screen test's 1600 must not carry over to
        // later tests.
        eng::Screen::SetSize(eng::Screen::kDefaultWidth, eng::Screen::kDefaultHeight);
    }
    void Open(int w, int h) {
        eng::RendererDef def;
        def.backend = eng::RendererDef::Backend::Offscreen;
        def.width = w;
        def.height = h;
        eng::Renderer::Created created = eng::Renderer::Create(def);
        ASSERT_NE(created.renderer, nullptr) << created.error;
        renderer = std::move(created.renderer);
        renderer->AddPass(&ui);
        // Added after the UI pass so the adverts are drawn over the game's screen.
        renderer->AddPass(&ads);
        engine.AddSystem(renderer.get());
    }
    void Close() {
        // The engine was given a plain pointer, so the renderer leaves it before being destroyed.
        engine.RemoveSystem(renderer.get());
        renderer.reset();
    }
    void StartScene(bool banner) {
        wantBanner = banner;
        engine.LoadSceneNow("Shots");
        engine.RunFrame();
    }
    void Seconds(double s) {
        // One frame stands for a sixtieth of a second: 0.5 gives 30 frames and 3.5 gives 210.
        for (int i = 0; i < static_cast<int>(s * 60.0 + 0.5); ++i) engine.RunFrame();
    }
    unsigned Pixel(int x, int y) const { return Hex(renderer->ReadPixel(x, y)); }
    void Shot(const char* name) {
        const char* folder = std::getenv("CREST_AD_SHOTS");
        if (!folder || !*folder) return;
        std::filesystem::create_directories(folder);
        const eng::Status saved = renderer->SaveScreenshot(std::filesystem::path(folder) / name);
        EXPECT_TRUE(saved.ok) << saved.message;
    }

    eng::Engine engine;
    eng::InputSystem input{{.pollSdl = false}};
    // The waits below depend on these: 0.5 seconds outlasts the 0.2 second load, and 1.0 plus 3.5
    // outlasts the 4 second clip.
    DemoAdNetwork ads{{.loadDelaySec = 0.2, .clipSec = 4.0}};
    eng::UiSystem ui;
    std::unique_ptr<eng::Renderer> renderer;
    bool wantBanner = true;
};

TEST_F(AdScreensTest, TheBannerIsTheFullWidthTopStripSixtyFourTall) {
    StartScene(true);
    Seconds(0.5);
    ASSERT_TRUE(ads.IsBannerVisible());
    Shot("banner.png");
    // Left edge, middle and right edge; rows 1 and 62 lie inside the strip of rows 0 to 63, row 65
    // just below it.
    for (const int x : {0, 640, 1279}) {
        SCOPED_TRACE(x);
        EXPECT_NE(Pixel(x, 1), kSceneColor) << "the strip reaches the screen's edges";
        EXPECT_NE(Pixel(x, 62), kSceneColor);
        EXPECT_EQ(Pixel(x, 65), kSceneColor) << "and ends at 64";
    }
}

TEST_F(AdScreensTest, AWideScreenGetsAFullWidthBanner) {
    // Replaces the 1280 wide renderer from SetUp. A banner left at 1280 and centred on 1600 would
    // cover columns 160 to 1439, and the probes at 1 and 1598 would miss it.
    Close();
    Open(1600, 720);
    StartScene(true);
    Seconds(0.5);
    Shot("banner-wide.png");
    EXPECT_NE(Pixel(1, 10), kSceneColor);
    EXPECT_NE(Pixel(1598, 10), kSceneColor);
    EXPECT_EQ(Pixel(800, 66), kSceneColor);
}

TEST_F(AdScreensTest, TheFullScreenCardDimsTheGameAndHasItsCloseControlAtTheTopRight) {
    // The full-screen advert comes on the third counted start; the half seconds between give it
    // time to load.
    for (int i = 0; i < 3; ++i) {
        StartScene(false);
        Seconds(0.5);
    }
    ASSERT_EQ(ads.Covering(), DemoAdNetwork::Cover::FullScreen);
    Shot("fullscreen.png");
    EXPECT_NE(Pixel(10, 710), kSceneColor) << "the game behind is dimmed";
    // The close control sits on the card's top right corner, 12 units in; below its cross is white.
    EXPECT_EQ(Pixel(1160 - 12, 60 + 12 + 20), 0xffffffu);
    // 1160 - 12 and 60 + 12 give this point; press and release each get their own frame, so both
    // are processed.
    input.InjectPointer(0, {1148.0f, 72.0f}, true);
    engine.RunFrame();
    input.InjectPointer(0, {1148.0f, 72.0f}, false);
    engine.RunFrame();
    EXPECT_EQ(ads.Covering(), DemoAdNetwork::Cover::None) << "a tap on the close control closes it";
    EXPECT_EQ(Pixel(10, 710), kSceneColor);
}

TEST_F(AdScreensTest, TheRewardedClipCountsDownThenOffersToCollect) {
    StartScene(true);
    Seconds(0.5);
    AdsManagerScript::Instance()->ShowRewardedAds();
    Seconds(1.0);
    ASSERT_EQ(ads.Covering(), DemoAdNetwork::Cover::Rewarded);
    Shot("rewarded.png");
    EXPECT_EQ(Pixel(1280 - 40 - 32, 40 + 32 + 20), 0xffffffu) << "the close control";
    // Sampled before the clip ends and compared afterwards, so no fixed button colour is needed.
    const unsigned actionBefore = Pixel(1280 - 40 - 150, 720 - 30 - 60);
    Seconds(3.5);
    EXPECT_TRUE(AdsManagerScript::IsRewardedAdsCompleted());
    Shot("rewarded-done.png");
    EXPECT_NE(Pixel(1280 - 40 - 150, 720 - 30 - 60), actionBefore) << "the collect button appeared";
}

}  // namespace
