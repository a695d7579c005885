// Adverts on the real track scene: the result panel's rewarded offer pays the announced bonus once,
// and the full-screen advert of the third race start goes up before the countdown and holds it.
#include <cstdlib>
#include <filesystem>

#include "ads/AdsManagerScript.h"
#include "ads/RewardedController.h"
#include "engine/ads/DemoAdNetwork.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "race/FinishController.h"
#include "state/Formatting.h"
#include "tests/scenario/TrackFixture.h"

namespace {

using eng::ads::DemoAdNetwork;

// Common prefix of the offer's object paths; the tests append the child's name to it.
constexpr const char* kOffer = "HUD/PanelFinish/Card/PanelRewarded";

// Runs the track scene with a demo advert network as one more engine system, so a test can check
// both what covers the screen and what the game does beneath it.
class AdsTrackTest : public TrackTest {
protected:
    void SetUp() override {
        TrackTest::SetUp();
        // The adverts take input after the input system and before the UI.
        engine->RemoveSystem(ui.get());
        // Physics comes out as well so that it can go back in behind the interface: the order
        // becomes adverts, UI, physics. Left in place, it would run ahead of both.
        engine->RemoveSystem(physics.get());
        engine->AddSystem(&ads);
        engine->AddSystem(ui.get());
        engine->AddSystem(physics.get());
        // With CREST_AD_SHOTS set to a folder, the screens are drawn offscreen and saved there.
        if (const char* folder = std::getenv("CREST_AD_SHOTS"); folder && *folder) {
            shotFolder = folder;
            eng::Renderer::Created created = eng::Renderer::Create({.backend = eng::RendererDef::Backend::Offscreen,
                                                                    .drawEveryFrame = false});
            // A failed ASSERT leaves SetUp here, before the null renderer could be used.
            ASSERT_NE(created.renderer, nullptr) << created.error;
            renderer = std::move(created.renderer);
            // Passes are added in drawing order, the interface first and the adverts after it, so
            // an advert covers the panels in the saved picture.
            renderer->AddPass(ui.get());
            renderer->AddPass(&ads);
            engine->AddSystem(renderer.get());
        }
    }
    void TearDown() override {
        // The engine was handed plain pointers to the renderer and to ads, so both are taken out
        // before the base class tears the engine down. The renderer object itself is released
        // last.
        if (renderer) engine->RemoveSystem(renderer.get());
        engine->RemoveSystem(&ads);
        TrackTest::TearDown();
        renderer.reset();
    }
    void Shot(const char* name) {
        // Without the environment variable there is no renderer and this does nothing, so the
        // tests run the same checks either way.
        if (!renderer) return;
        std::filesystem::create_directories(shotFolder);
        const eng::Status saved = renderer->SaveScreenshot(std::filesystem::path(shotFolder) / name);
        EXPECT_TRUE(saved.ok) << saved.message;
    }
    void Press(eng::Key key) {
        // The key is held for one frame and released in the next, so the systems get a frame to
        // see each change; a press therefore costs two frames.
        input->InjectKey(key, true);
        Frames(1);
        input->InjectKey(key, false);
        Frames(1);
    }
    static std::string Text(const char* path) {
        const eng::GameObject* o = eng::FindObject(path);
        const auto* label = o ? o->GetComponent<eng::Label>() : nullptr;
        // A missing object or label gives a text naming the path, so a failed comparison tells
        // which one was absent instead of crashing on null.
        return label ? label->text : "<no label at " + std::string(path) + ">";
    }

    // The waits in the tests depend on these times: a video is ready 1 s after loading begins, and
    // a clip lasts 4 s.
    DemoAdNetwork ads{{.loadDelaySec = 1.0, .clipSec = 4.0}};
    std::unique_ptr<eng::Renderer> renderer;
    std::string shotFolder;
};

TEST_F(AdsTrackTest, TheResultPanelsRewardedVideoPaysTheRankBonusOnce) {
    GameController::SetPlayerCoin(1200);
    StartRace({.race = 0, .distance = 250, .enemies = 3, .level = 0, .vehicle = 0});
    // The 150 s is a limit, not a wait; the run goes on as soon as the panel shows.
    ASSERT_TRUE(RunUntil([] { return IsShown("HUD/PanelFinish"); }, 150.0)) << "the race ends";
    Frames(2);  // the panel fills itself, then its controls are laid out
    const int rank = GameController::PlayerRank();
    const int bonus = FinishController::RewardFor(rank);
    // Read after the race has ended, so whatever the finish itself paid is already included and
    // the later difference is the video's bonus alone.
    const int coins = GameController::GetPlayerCoin();
    ASSERT_TRUE(IsShown((std::string(kOffer) + "/ButtonWatch").c_str())) << "the video loaded at the scene's start";
    EXPECT_EQ(Text((std::string(kOffer) + "/ButtonWatch/Text Free Bonus").c_str()),
              "Free $" + FormatThousands(bonus));

    Shot("result-offer.png");
    Tap((std::string(kOffer) + "/ButtonWatch").c_str());
    ASSERT_EQ(ads.Covering(), DemoAdNetwork::Cover::Rewarded);
    EXPECT_FALSE(IsShown((std::string(kOffer) + "/ButtonWatch").c_str()));
    EXPECT_FALSE(IsShown((std::string(kOffer) + "/ButtonGetBonus").c_str()));
    Press(eng::Key::Enter);
    EXPECT_EQ(ads.Covering(), DemoAdNetwork::Cover::Rewarded) << "nothing to collect while the clip plays";

    // Just past the 4 s clip, so the same Enter that did nothing before now collects the reward.
    Seconds(4.2);
    Press(eng::Key::Enter);  // collect
    EXPECT_EQ(ads.Covering(), DemoAdNetwork::Cover::None);
    EXPECT_EQ(GameController::GetPlayerCoin(), coins + bonus);
    EXPECT_TRUE(IsShown((std::string(kOffer) + "/PanelRewardedComplete").c_str()));
    EXPECT_EQ(Text((std::string(kOffer) + "/PanelRewardedComplete/Text Bonus Rewarded").c_str()),
              RewardedController::BonusText(bonus));
    EXPECT_EQ(Text((std::string(kOffer) + "/PanelRewardedComplete/Text Coin").c_str()),
              GameController::PlayerCoinToString());
    EXPECT_FALSE(IsShown("HUD/PanelOption")) << "the keys went to the advert, not the race";
    Shot("result-rewarded.png");

    // Longer than the 1 s load delay, so another video has had time to load; even then the offer
    // must stay hidden and the coins unchanged.
    Seconds(5.0);
    EXPECT_EQ(GameController::GetPlayerCoin(), coins + bonus) << "paid once";
    EXPECT_FALSE(IsShown((std::string(kOffer) + "/ButtonWatch").c_str())) << "the offer does not come back";
}

TEST_F(AdsTrackTest, TheThirdRaceStartShowsTheFullScreenAdvertBeforeTheCountdown) {
    StartRace({.race = 1, .distance = 250, .enemies = 1, .level = 0, .vehicle = 0});
    // StartRace was start 1. The pass with start = 2 checks start 1 and reloads into start 2; the
    // pass with start = 3 checks start 2 and reloads into start 3, which is examined after the
    // loop.
    for (int start = 2; start <= 3; ++start) {
        // Twice the load delay, so an advert could be ready by now; its absence comes from the
        // count of starts and not from slow loading.
        Seconds(2.0);
        EXPECT_EQ(ads.Covering(), DemoAdNetwork::Cover::None) << "start " << start - 1;
        GameController::ReloadScene();
        Frames(2);
    }
    ASSERT_EQ(ads.Covering(), DemoAdNetwork::Cover::FullScreen);
    // Longer than the 4 s allowed below for the countdown, so a countdown that was not held would
    // have started the race by now.
    Seconds(6.0);
    Shot("race-fullscreen.png");
    EXPECT_FALSE(IsShown("HUD/PanelCountdown")) << "the countdown waits for the advert";
    EXPECT_FALSE(GameController::IsRaceStarted());
    // The advert holds the race by stopping scaled time; closing it must bring the scale back to
    // 1, or the countdown would never advance.
    EXPECT_EQ(eng::Time::TimeScale(), 0.0f);

    Press(eng::Key::Escape);
    EXPECT_EQ(ads.Covering(), DemoAdNetwork::Cover::None);
    EXPECT_FALSE(IsShown("HUD/PanelOption")) << "Escape closed the advert and did not pause the race";
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
    EXPECT_TRUE(IsShown("HUD/PanelCountdown"));
    ASSERT_TRUE(RunUntil([] { return GameController::IsRaceStarted(); }, 4.0));
    // One StartRace and two reloads: the counter carries over from scene to scene.
    EXPECT_EQ(AdsManagerScript::AdsCounter(), 3);
}

}  // namespace
