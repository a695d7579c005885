// The advertising rules on the demo network: the full-screen cadence across scene starts, the
// ad-free day by its stored date, the banner, the test unit ids, and the rewarded offer paying
// once per visit and only on the network's reward event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ads/AdsManagerScript.h"
#include "ads/RewardedController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/ads/DemoAdNetwork.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/resources/Config.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "state/GameController.h"
#include "support/GameReset.h"

namespace {

using eng::ads::DemoAdNetwork;
using Cover = DemoAdNetwork::Cover;

// A fixed day keeps the ad-free checks independent of the real clock. Its day number is above 12,
// so a swap of day and month in the stored text would show.
constexpr eng::Platform::CalendarDate kToday{2026, 12, 24};

// What the next scene's manager is told. The defaults give a development build with a banner and
// no full-screen advert, so a test names only what differs.
struct SceneAds {
    bool isBanner = true;
    bool isInterstitial = false;
    bool isReleaseBuild = false;
};

// Drives the manager through real scene loads: a test fills in SceneAds, StartScene builds the
// scene from it, and frames are then run by hand while the demo network loads, shows and closes
// its adverts.
class AdsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGameForTests();
        // The date is set after the reset, the same order the tests follow when they reset the
        // manager's class state midway.
        AdsManagerScript::TodayForTests(kToday);
        engine.AddSystem(&input);
        engine.AddSystem(&ads);
        engine.AddSystem(&ui);
        // Runs at each load and reads next and buildScreen at that moment, so a test can change
        // either between loads without registering the scene again.
        engine.RegisterScene("AdScene", -1, [this](eng::Scene& scene) {
            eng::GameObject& controller = scene.CreateObject("GameController");
            controller.Tag("GameController");
            controller.AddComponent<GameController>();
            auto& manager = scene.CreateObject("AdsManager").AddComponent<AdsManagerScript>();
            manager.isBanner = next.isBanner;
            manager.isInterstitial = next.isInterstitial;
            manager.isReleaseBuild = next.isReleaseBuild;
            // Unset unless a test needs a screen of its own; calling an empty std::function would
            // throw.
            if (buildScreen) buildScreen(scene);
        });
    }
    void TearDown() override {
        // The manager's counters and the configured ids are class-wide and outlive the fixture, so
        // they are cleared here for the next test.
        AdsManagerScript::ResetClassStateForTests();
        eng::Config::ClearOverrides();
    }

    // Loads the scene and runs its first frame (the managers' start).
    void StartScene(SceneAds settings) {
        // Must come before the load, which builds the manager from it.
        next = settings;
        engine.LoadSceneNow("AdScene");
        engine.RunFrame();
    }
    void Seconds(double s) {
        // Rounded to whole frames at 60 a second: a load wait of 0.5 + 0.1 seconds is 36 frames.
        for (int i = 0; i < static_cast<int>(s * 60.0 + 0.5); ++i) engine.RunFrame();
    }
    // Key down and key up each get a frame, so one press costs two frames and leaves the key
    // released for the next one.
    void Press(eng::Key key) {
        input.InjectKey(key, true);
        engine.RunFrame();
        input.InjectKey(key, false);
        engine.RunFrame();
    }
    // Loads time: a full frame more than the network's delay.
    void WaitForLoads() { Seconds(ads.Def().loadDelaySec + 0.1); }

    eng::Engine engine;
    eng::InputSystem input{{.pollSdl = false}};
    // The half second delay means an advert is never ready in the frame that first asks for it,
    // which lets the tests look at the state before loading too.
    DemoAdNetwork ads{{.loadDelaySec = 0.5, .clipSec = 3.0}};
    eng::UiSystem ui;
    SceneAds next;
    std::function<void(eng::Scene&)> buildScreen;
};

// Counted starts run in cycles of six with the attempt at the third, which gives 3, 3 + 6 = 9 and
// 9 + 6 = 15; fifteen starts are enough to see the cycle repeat twice.
TEST_F(AdsTest, FullScreenAdvertShowsAtTheThirdOfEverySixCountedSceneStarts) {
    std::vector<int> shownAt;
    for (int start = 1; start <= 15; ++start) {
        StartScene({.isBanner = false, .isInterstitial = true});
        // A race-less scene between counted ones does not count.
        if (ads.Covering() == Cover::FullScreen) {
            shownAt.push_back(start);
            EXPECT_EQ(eng::Time::TimeScale(), 0.0f) << "the game behind the advert is paused";
            // Escape closes the advert and so also restores the time scale, without which the next
            // scene would start paused.
            Press(eng::Key::Escape);
            EXPECT_EQ(ads.Covering(), Cover::None);
            EXPECT_EQ(eng::Time::TimeScale(), 1.0f) << "closing resumes the game";
        }
        WaitForLoads();
        // This start must leave the count alone. If it counted, start 1 would be the first, this
        // scene the second and start 2 the third, and the advert would show one start too early.
        StartScene({.isBanner = true, .isInterstitial = false});
    }
    EXPECT_EQ(shownAt, (std::vector<int>{3, 9, 15}));
}

TEST_F(AdsTest, ACycleWhoseAttemptFindsNoAdvertLoadedPassesWithoutOne) {
    ads.NoFill(true);
    std::vector<int> shownAt;
    for (int start = 1; start <= 9; ++start) {
        // Adverts can load again right after the failed attempt at start 3. A retry at start 5 or
        // 6 would therefore find one and add itself to shownAt.
        if (start == 4) ads.NoFill(false);
        StartScene({.isBanner = false, .isInterstitial = true});
        if (ads.Covering() == Cover::FullScreen) {
            shownAt.push_back(start);
            Press(eng::Key::Escape);
        }
        WaitForLoads();
    }
    EXPECT_EQ(shownAt, (std::vector<int>{9})) << "starts 4 to 6 belong to the cycle whose attempt failed";
}

TEST_F(AdsTest, AdFreeDayCountsOnlyOnTheDayItWasStored) {
    auto& prefs = eng::PreferenceStore::Global();
    struct Case {
        const char* name;
        int noAds;
        const char* date;
        bool adsOn;
    };
    // Both the flag and the full date must match. Last year's row catches a check that compares
    // only day and month, and the final row catches one that looks at the date alone.
    const Case cases[] = {
        {"fresh install", 0, nullptr, true},
        {"granted yesterday", 1, "23/12/2026", true},
        {"granted today", 1, "24/12/2026", false},
        {"granted on this day last year", 1, "24/12/2025", true},
        {"flag cleared, date today", 0, "24/12/2026", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row begins with a fresh counter and an empty store, so the expected count of 3
        // belongs to that row alone.
        AdsManagerScript::ResetClassStateForTests();
        AdsManagerScript::TodayForTests(kToday);
        prefs.DeleteAll();
        // A zero flag or a null date writes no key at all; the checks below then expect the
        // store's answers for a missing key, 0 and an empty string.
        if (c.noAds) prefs.SetInt("NoAds", c.noAds);
        if (c.date) prefs.SetString("DateNoAds", c.date);
        // Three starts that would each count: the counter reaches 3 with adverts on and must stay
        // at 0 on the ad-free day.
        for (int i = 0; i < 3; ++i) StartScene({.isBanner = true, .isInterstitial = true});
        WaitForLoads();
        EXPECT_EQ(AdsManagerScript::IsDisplayAds(), c.adsOn);
        EXPECT_EQ(ads.IsBannerVisible(), c.adsOn);
        EXPECT_EQ(AdsManagerScript::AdsCounter(), c.adsOn ? 3 : 0);
        EXPECT_TRUE(AdsManagerScript::IsRewardedAdsLoaded()) << "rewarded videos stay available";
        EXPECT_EQ(prefs.GetInt("NoAds"), c.noAds) << "reading never rewrites the stored day";
        EXPECT_EQ(prefs.GetString("DateNoAds"), c.date ? c.date : "");
        // An advert still covering the game would carry over into the next row.
        if (ads.Covering() != Cover::None) Press(eng::Key::Escape);
    }
}

TEST_F(AdsTest, SavingTheAdFreeDayStoresTodayAndClearingItStoresNoDate) {
    auto& prefs = eng::PreferenceStore::Global();
    AdsManagerScript::NoAds(1);
    EXPECT_EQ(prefs.GetString("DateNoAds"), "24/12/2026");
    EXPECT_EQ(AdsManagerScript::NoAds(), 1);
    // Moves the clock from 24 December to 5 January while the stored flag and date stay put, so
    // the 0 that follows comes from comparing dates and not from a rewrite.
    AdsManagerScript::TodayForTests(eng::Platform::CalendarDate{2027, 1, 5});
    EXPECT_EQ(AdsManagerScript::NoAds(), 0) << "the next calendar day has adverts again";
    AdsManagerScript::NoAds(0);
    EXPECT_EQ(prefs.GetInt("NoAds"), 0);
    EXPECT_EQ(prefs.GetString("DateNoAds"), "");
    // Day first, with both day and month padded to two digits.
    EXPECT_EQ(AdsManagerScript::DateText({2027, 1, 5}), "05/01/2027");
}

TEST_F(AdsTest, BannerShowsOnceLoadedHidesInASceneWithoutOneAndKeepsItsStateOnAnAdFreeDay) {
    StartScene({.isBanner = true});
    EXPECT_FALSE(ads.IsBannerVisible()) << "not before it has loaded";
    WaitForLoads();
    EXPECT_TRUE(ads.IsBannerVisible());
    StartScene({.isBanner = false, .isInterstitial = true});
    EXPECT_FALSE(ads.IsBannerVisible());
    // No wait for loading here: the banner that loaded earlier only has to be shown again.
    StartScene({.isBanner = true});
    EXPECT_TRUE(ads.IsBannerVisible()) << "a loaded banner shows again at once";

    // The banner is still up from the start before, so the ad-free scene that wants one finds it
    // visible. A scene without one hides it even on such a day.
    AdsManagerScript::NoAds(1);
    StartScene({.isBanner = true});
    EXPECT_TRUE(ads.IsBannerVisible()) << "an ad-free scene that wants a banner leaves it as it was";
    StartScene({.isBanner = false});
    EXPECT_FALSE(ads.IsBannerVisible());
}

TEST_F(AdsTest, TouchesAndKeysOnAnAdvertNeverReachTheGame) {
    int clicks = 0;
    // Assigned before the first load, so every scene in this test gets a full-screen button that
    // counts whatever taps get through.
    buildScreen = [&](eng::Scene&) {
        eng::GameObject& canvas = eng::CreateCanvas("Canvas");
        eng::Button& button = eng::CreateButton(canvas, "Under", nullptr, "X");
        eng::RectTransform::Of(button.gameObject()).Stretch();  // the whole screen
        button.onClick.AddListener([&] { ++clicks; });
    };
    // The first two starts count and the third does not, which leaves the counter at 2 and makes
    // the later full-screen scene the third counted start.
    for (int i = 0; i < 3; ++i) StartScene({.isBanner = true, .isInterstitial = i < 2});
    WaitForLoads();
    auto tap = [&](eng::Vec2 at) {
        input.InjectPointer(0, at, true);
        engine.RunFrame();
        input.InjectPointer(0, at, false);
        engine.RunFrame();
    };
    // Row 30 lies on the banner strip and row 400 well below it, so the two taps tell a blocked
    // touch from one that reaches the button.
    tap({640.0f, 30.0f});
    EXPECT_EQ(clicks, 0) << "a tap on the banner strip";
    tap({640.0f, 400.0f});
    EXPECT_EQ(clicks, 1) << "a tap below the banner";

    StartScene({.isBanner = false, .isInterstitial = true});  // the third counted start
    ASSERT_EQ(ads.Covering(), Cover::FullScreen);
    // This tap misses the close control, so the card is still there for Enter to close.
    tap({100.0f, 700.0f});
    input.InjectKey(eng::Key::Enter, true);
    engine.RunFrame();
    // Asked while the key is still held down: the advert used the press, and the game must not see
    // it as well.
    EXPECT_FALSE(eng::Input::WasKeyPressed(eng::Key::Enter));
    input.InjectKey(eng::Key::Enter, false);
    EXPECT_EQ(clicks, 1) << "nothing under the card got the tap";
    EXPECT_EQ(ads.Covering(), Cover::None) << "Enter pressed the card's own button";
    // With the card gone the same tap counts again, so input is held back only while an advert
    // covers the game.
    tap({640.0f, 400.0f});
    EXPECT_EQ(clicks, 2);
}

TEST_F(AdsTest, AnAdvertOverTheGameHoldsItsSoundAndLetsItGoOnClose) {
    // Nothing plays by itself with this backend; the test pulls the sound out through Render and
    // measures it.
    eng::AudioSystem audio{eng::AudioSystem::Backend::Manual};
    const eng::AudioClipRef music = eng::AudioClips::Load(GameController::SOUND_MUSIC_MENU);
    ASSERT_TRUE(music);
    ASSERT_TRUE(audio.StartVoice(music, 1.0f, 1.0f, true).index >= 0);
    // Room for 4096 frames of two samples each.
    std::vector<std::int16_t> pcm(2 * 4096);
    auto loudest = [&] {
        audio.Render(pcm.data(), 4096);
        int peak = 0;
        // Takes the largest swing in either direction, so 0 means that every sample in the block
        // is silent.
        for (const std::int16_t v : pcm) peak = std::max(peak, std::abs(static_cast<int>(v)));
        return peak;
    };
    StartScene({.isBanner = false});
    WaitForLoads();
    loudest();  // past the voice's fade-in
    EXPECT_GT(loudest(), 100);
    AdsManagerScript::Instance()->ShowRewardedAds();
    engine.RunFrame();
    ASSERT_EQ(ads.Covering(), Cover::Rewarded);
    // Exactly zero, since the sound is held and not just turned down.
    EXPECT_EQ(loudest(), 0);
    Press(eng::Key::Escape);
    // The test starts no second voice, so what is heard now is the looping one carrying on.
    EXPECT_GT(loudest(), 100);
}

TEST_F(AdsTest, DevelopmentBuildsUseTheNetworksTestIdsAndReleaseBuildsTheConfiguredOnes) {
    eng::Config::Set("ads.bannerId", "release-banner");
    eng::Config::Set("ads.interstitialId", "release-interstitial");
    eng::Config::Set("ads.rewardedId", "release-rewarded");
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "release" : "development");
        // Restarts the count for each kind of build, so three full-screen starts again reach the
        // third counted one. The banner scene before them does not count.
        AdsManagerScript::ResetClassStateForTests();
        AdsManagerScript::TodayForTests(kToday);
        std::vector<std::string> shown;
        StartScene({.isBanner = true, .isReleaseBuild = release});
        WaitForLoads();
        // The id is read while each advert is up, in the order banner, full-screen, rewarded; the
        // lists below rely on that order.
        shown.push_back(ads.ShownUnitId());
        for (int i = 0; i < 3; ++i) {
            StartScene({.isBanner = false, .isInterstitial = true, .isReleaseBuild = release});
            // One wait is enough: the advert loaded after the first start stays ready until the
            // third shows it.
            if (i == 0) WaitForLoads();
        }
        shown.push_back(ads.ShownUnitId());
        Press(eng::Key::Escape);
        AdsManagerScript::Instance()->ShowRewardedAds();
        engine.RunFrame();
        shown.push_back(ads.ShownUnitId());
        // Closes the clip so that the release pass does not begin under the development pass's
        // advert.
        Press(eng::Key::Escape);
        if (release)
            EXPECT_EQ(shown, (std::vector<std::string>{"release-banner", "release-interstitial", "release-rewarded"}));
        else
            EXPECT_EQ(shown, (std::vector<std::string>{DemoAdNetwork::kTestBannerId, DemoAdNetwork::kTestInterstitialId,
                                                       DemoAdNetwork::kTestRewardedId}));
    }
    EXPECT_FALSE(AdsManagerScript::kIsReleaseBuild) << "tests run on a development build";
}

TEST_F(AdsTest, TheDemoNetworksSettingsKeepTheirDefaultsWhenOutOfRange) {
    struct Case {
        const char* delayMs;
        const char* clipSec;
        const char* noFill;
        double wantDelaySec;
        double wantClipSec;
        bool wantNoFill;
    };
    const eng::ads::DemoAdDef defaults;
    // The second row holds the lowest accepted delay and clip length, 0 and 1. The last two go
    // outside on either side: -5 and 0 below, 60001 and 61 above. For noFill, neither "2" nor
    // "yes" turns it on.
    const Case cases[] = {
        {"200", "8", "1", 0.2, 8.0, true},
        {"0", "1", "0", 0.0, 1.0, false},
        {"-5", "0", "2", defaults.loadDelaySec, defaults.clipSec, false},
        {"60001", "61", "yes", defaults.loadDelaySec, defaults.clipSec, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.delayMs) + " ms, " + c.clipSec + " s, noFill " + c.noFill);
        eng::Config::Set("ads.loadDelayMs", c.delayMs);
        eng::Config::Set("ads.clipSec", c.clipSec);
        eng::Config::Set("ads.noFill", c.noFill);
        // Builds a separate definition from the text settings; the fixture's own network keeps its
        // 0.5 and 3.0 seconds.
        const eng::ads::DemoAdDef def = DemoAdNetwork::DefFromConfig();
        EXPECT_DOUBLE_EQ(def.loadDelaySec, c.wantDelaySec);
        EXPECT_DOUBLE_EQ(def.clipSec, c.wantClipSec);
        EXPECT_EQ(def.noFill, c.wantNoFill);
    }
}

// --- The rewarded offer -------------------------------------------------------------------------

class RewardedOfferTest : public AdsTest {
protected:
    void SetUp() override {
        AdsTest::SetUp();
        // Only stored here and run at the next load, so each visit gets a new panel and controller
        // with no memory of an earlier payout.
        buildScreen = [this](eng::Scene&) {
            eng::GameObject& canvas = eng::CreateCanvas("Canvas");
            eng::GameObject& panel = eng::CreateElement(canvas, "Offer");
            auto& controller = panel.AddComponent<RewardedController>();
            controller.buttonWatch = &eng::CreateButton(panel, "Watch", nullptr, "Free");
            controller.buttonGetBonus = &eng::CreateButton(panel, "Play", nullptr, ">");
            controller.textCoin = &eng::CreateLabel(panel, "Coin", "");
            controller.textBonusRewarded = &eng::CreateLabel(panel, "Bonus", "");
            eng::GameObject& na = eng::CreateElement(panel, "NA");
            eng::GameObject& complete = eng::CreateElement(panel, "Complete");
            // Both result panels start hidden, so finding one shown proves that the controller
            // opened it.
            na.SetActive(false);
            complete.SetActive(false);
            controller.panelRewardedNA = &na;
            controller.panelRewardedComplete = &complete;
            // Points into the current scene, so it is set anew by each load and must not be kept
            // across one.
            offer = &controller;
        };
    }
    bool Shown(const char* path) const {
        // A missing object counts as not shown.
        const eng::GameObject* o = eng::FindObject(std::string("Canvas/Offer/") + path);
        return o && o->ActiveSelf();
    }
    // Opens the offer's screen with the player's balance and the bonus the result panel set.
    void Visit(int coins, int bonus) {
        // Balance and bonus are stored before the load, so the new panel finds them when it
        // starts.
        GameController::SetPlayerCoin(coins);
        GameController::RewardedValue(bonus);
        StartScene({.isBanner = false});
    }
    RewardedController* offer = nullptr;
};

TEST_F(RewardedOfferTest, AWatchedVideoPaysTheAnnouncedBonusOncePerVisit) {
    Visit(250, 3000);
    EXPECT_FALSE(Shown("Watch")) << "no offer before a video has loaded";
    WaitForLoads();
    ASSERT_TRUE(Shown("Watch"));
    EXPECT_TRUE(Shown("Play"));

    offer->OpenRewardedAds();
    engine.RunFrame();
    EXPECT_EQ(ads.Covering(), Cover::Rewarded);
    EXPECT_FALSE(Shown("Watch"));
    // A tenth of a second past the 3 second clip, enough for the reward event: 250 + 3000 = 3250.
    Seconds(ads.Def().clipSec + 0.1);
    EXPECT_EQ(GameController::GetPlayerCoin(), 3250) << "paid on the reward event, while the clip is still up";
    Press(eng::Key::Escape);
    EXPECT_EQ(offer->textBonusRewarded->text, "You have rewarded 3,000 !");
    EXPECT_EQ(offer->textCoin->text, "3,250");
    EXPECT_TRUE(Shown("Complete"));

    // A show request that finds no video asks for the next one.
    AdsManagerScript::Instance()->ShowRewardedAds();
    WaitForLoads();
    // Time for a second payout or a returning offer to appear; a reward flag left set would raise
    // the balance to 6250.
    Seconds(2.0);
    EXPECT_EQ(GameController::GetPlayerCoin(), 3250) << "the flag was consumed";
    EXPECT_TRUE(AdsManagerScript::IsRewardedAdsLoaded()) << "the next video has loaded...";
    EXPECT_FALSE(Shown("Watch")) << "...but the offer does not come back on this visit";

    Visit(3250, 1000);
    WaitForLoads();
    EXPECT_TRUE(Shown("Watch")) << "the next visit offers it again";
}

TEST_F(RewardedOfferTest, AVideoClosedEarlyOrNeverLoadedPaysNothing) {
    Visit(100, 4000);
    WaitForLoads();
    offer->OpenRewardedAds();
    // Stops at 2.5 of 3 seconds, half a second before the reward would be earned.
    Seconds(ads.Def().clipSec - 0.5);
    Press(eng::Key::Escape);
    EXPECT_EQ(ads.Covering(), Cover::None);
    // Keeps running after the close to catch a payout that arrives late.
    Seconds(2.0);
    EXPECT_EQ(GameController::GetPlayerCoin(), 100);
    EXPECT_FALSE(AdsManagerScript::IsRewardedAdsCompleted());
    EXPECT_FALSE(Shown("Complete"));
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);

    // Clears the manager's state from the first half before the network stops filling, so the
    // second visit starts with no video.
    AdsManagerScript::ResetClassStateForTests();
    AdsManagerScript::TodayForTests(kToday);
    ads.NoFill(true);
    Visit(100, 4000);
    Seconds(3.0);
    EXPECT_FALSE(Shown("Watch")) << "no fill: no offer";
    // Called directly although the button is hidden, to reach the path where no video is ready:
    // the not-available panel opens and nothing is paid.
    offer->OpenRewardedAds();
    engine.RunFrame();
    EXPECT_TRUE(Shown("NA"));
    EXPECT_EQ(ads.Covering(), Cover::None);
    EXPECT_EQ(GameController::GetPlayerCoin(), 100);
}

TEST_F(RewardedOfferTest, ABalanceAtTheTopOfTheRangeStaysThereInsteadOfWrapping) {
    Visit(2147483000, 4000);
    WaitForLoads();
    offer->OpenRewardedAds();
    Seconds(ads.Def().clipSec + 0.1);
    // 2147483000 + 4000 is 3353 more than a 32-bit int can hold, so the balance stops at the
    // maximum instead of turning negative.
    EXPECT_EQ(GameController::GetPlayerCoin(), 2147483647);
}

}  // namespace
