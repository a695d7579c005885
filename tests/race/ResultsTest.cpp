// The result panel's texts by rank, its sound, and the restart and menu controls of the result
// and options panels.
#include <string>

#include "RaceFixture.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiFactory.h"
#include "menus/OptionScript.h"
#include "race/FinishController.h"

namespace {

// Checks what the finish and options panels read from GameController and what their buttons do to
// the scene, the time scale and the respawn request. BuildResultPanel runs from the content
// callback, so result and option are reassigned on each track load and pointers taken before a
// load must not be used after it. The usual path is to set up the race, enter the track, set the
// race figures and only then activate a panel and run a frame, since that is when it fills its
// texts.
class ResultsTest : public RaceTest {
protected:
    // The result panel as the race manager finds it: built inactive, shown after the finish.
    void BuildResultPanel(bool withOwnAudio) {
        eng::GameObject& canvas = eng::CreateCanvas("Canvas");
        eng::GameObject& panel = eng::CreateElement(canvas, "PanelFinish");
        // Hidden before the controller is added, so the panel does not fill itself while the track
        // loads. It picks up the values a test sets between EnterTrack and ShowResult.
        panel.SetActive(false);
        if (withOwnAudio) panel.AddComponent<eng::AudioSource>();
        result = &panel.AddComponent<FinishController>();
        result->imageChampion = &eng::CreateImage(panel, "Medal", {});
        // Pairs each label field with an object name and stores the new label through the field's
        // address. Only the first pair spells out std::pair: it fixes the element type to which
        // the braced ones convert. A new label field on FinishController needs an entry here.
        for (auto [field, name] : {std::pair{&result->textTitle, "Title"}, {&result->textMap, "Map"},
                                   {&result->textCoin, "Coin"}, {&result->textBroken, "Broken"},
                                   {&result->textRefuel, "Refuel"}, {&result->textTime, "Time"},
                                   {&result->textBestTime, "Best"}, {&result->textFreeBonus, "Bonus"}})
            *field = &eng::CreateLabel(panel, name, "");
        eng::GameObject& options = eng::CreateElement(canvas, "PanelOption");
        options.SetActive(false);
        option = &options.AddComponent<OptionScript>();
        option->textOptionMap = &eng::CreateLabel(options, "Map", "");
        option->textOptionEnemy = &eng::CreateLabel(options, "Enemy", "");
    }

    void ShowResult() {
        // Activation alone is not enough: the frame that follows gives the panel its chance to
        // fill the labels.
        result->gameObject().SetActive(true);
        engine->RunFrame();
    }
    // The reference must be set; there is no null check.
    static std::string Text(const eng::Ref<eng::Label>& label) { return label.Get()->text; }

    FinishController* result = nullptr;
    OptionScript* option = nullptr;
};

TEST_F(ResultsTest, ResultPanelShowsRankMedalRewardAndSoundByRank) {
    struct Case {
        int rank;
        const char* title;
        const char* medal;
        const char* bonus;
        int reward;
        // A pointer to GameController's own string, so the table follows the constant instead of
        // repeating a path.
        const std::string* sound;
    };
    // Medal, bonus and reward change for ranks 1 to 3 and are the same from 4 on, with 12 and 21
    // as samples of higher ranks. Rank 0 shares the last medal and the lowest reward, yet it goes
    // with the win sound.
    const Case cases[] = {
        {1, "1st Rank", "Images/Medal_1", "Free $4,000", 4000, &GameController::SOUND_WIN},
        {2, "2nd Rank", "Images/Medal_2", "Free $3,000", 3000, &GameController::SOUND_WIN},
        {3, "3rd Rank", "Images/Medal_3", "Free $2,000", 2000, &GameController::SOUND_WIN},
        {4, "4th Rank", "Images/Medal_4", "Free $1,000", 1000, &GameController::SOUND_FAIL},
        {12, "12th Rank", "Images/Medal_4", "Free $1,000", 1000, &GameController::SOUND_FAIL},
        {21, "21th Rank", "Images/Medal_4", "Free $1,000", 1000, &GameController::SOUND_FAIL},
        // Shown before a rank was given.
        {0, "0th Rank", "Images/Medal_4", "Free $1,000", 1000, &GameController::SOUND_WIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        // GameController's state is static and would carry the previous case's rank and reward
        // into this one. The reset has to come before the track is entered and the new rank is
        // set.
        GameController::ResetClassStateForTests();
        content = [this](eng::Scene&) { BuildResultPanel(true); };
        EnterTrack();
        GameController::IsEnableSound(false);  // the panel's own source plays regardless
        // Set before the panel is first shown, because title, medal, reward and sound are all
        // chosen from it at that point.
        GameController::PlayerRank(c.rank);
        ShowResult();
        EXPECT_EQ(Text(result->textTitle), c.title);
        // The image was created with an empty sprite, so a sprite found here was set by the panel.
        // The assertion also guards the dereference below.
        ASSERT_TRUE(result->imageChampion.Get()->sprite);
        EXPECT_EQ(result->imageChampion.Get()->sprite->path, c.medal);
        EXPECT_EQ(Text(result->textFreeBonus), c.bonus);
        // The amount is also kept as a number apart from the label: "Free $4,000" goes with 4000.
        EXPECT_EQ(GameController::RewardedValue(), c.reward);
        auto* source = result->gameObject().GetComponent<eng::AudioSource>();
        // Stops the test before a missing clip would be dereferenced.
        ASSERT_TRUE(source->Clip());
        EXPECT_EQ(source->Clip()->path, *c.sound);
        EXPECT_TRUE(source->IsPlaying());
    }
}

TEST_F(ResultsTest, ResultPanelShowsTheRaceOnceAsItWasWhenFirstShown) {
    content = [this](eng::Scene&) { BuildResultPanel(false); };
    GameController::SetMapIdx(0);
    GameController::MapDistance(500);
    GameController::EnemyLevel(2);
    EnterTrack();
    // The race's figures are set once the track is loaded but before the panel is shown, as its
    // first frame is what captures them.
    GameController::CoinCollected(35);
    GameController::TotalBroken(2);
    GameController::TotalRefuel(1);
    GameController::PlayerTime(123.99f);
    GameController::SetBestTime(75.5f);
    GameController::PlayerRank(2);
    ShowResult();
    EXPECT_EQ(Text(result->textMap), "Map: City (" + GameController::EnemyLevelToString(2) + ")");
    EXPECT_EQ(Text(result->textCoin), "Coin Collected: $35");
    EXPECT_EQ(Text(result->textBroken), "Broken: 2 time(s)");
    EXPECT_EQ(Text(result->textRefuel), "Refuel: 1 time(s)");
    // The whole part stands before the colon and is not carried over at 60. The fraction is scaled
    // by 60 and cut: 0.99 gives 59.4, shown as 59. Likewise 75.5 becomes 75:30.
    EXPECT_EQ(Text(result->textTime), "Race Time: 123:59");
    EXPECT_EQ(Text(result->textBestTime), "Best Time: 75:30");

    // Filled once: later changes of the race state do not reach it.
    GameController::CoinCollected(99);
    GameController::PlayerRank(5);
    // Hiding and showing again is the case where a refill could happen. It would show $99 and "5th
    // Rank".
    result->gameObject().SetActive(false);
    ShowResult();
    EXPECT_EQ(Text(result->textCoin), "Coin Collected: $35");
    EXPECT_EQ(Text(result->textTitle), "2nd Rank");
}

TEST_F(ResultsTest, ShortTimesAndNoBestTimeKeepTwoDigits) {
    content = [this](eng::Scene&) { BuildResultPanel(false); };
    EnterTrack();
    // Each part is padded to two digits: 0 becomes 00, and 0.5 times 60 gives 30. The best time is
    // never set here, so its line falls back to zeros.
    GameController::PlayerTime(0.5f);
    ShowResult();
    EXPECT_EQ(Text(result->textTime), "Race Time: 00:30");
    EXPECT_EQ(Text(result->textBestTime), "Best Time: 00:00");
}

TEST_F(ResultsTest, RestartAndMenuLeaveASinglePlayerRaceAndStayInAMultiplayerOne) {
    content = [this](eng::Scene&) { BuildResultPanel(false); };
    EnterTrack();
    ShowResult();
    // The scene has the same name before and after a restart, so the name cannot prove a reload.
    // This reference turns false once the old controller's object is destroyed.
    eng::ObjectRef firstController(&Controller().gameObject());
    result->OnClickRestart();
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "Map_1");
    EXPECT_FALSE(firstController) << "the track is built anew";

    // result already points to the panel of the reloaded track, which starts hidden and has to be
    // shown again.
    ShowResult();
    result->OnClickMenu();
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "MainScene");

    // Online the scene stays: the restart asks the vehicle to go back to the start.
    GameController::LoadScene("Map_1");
    FinishLoad();
    // Switched on only after the load, so the track itself is entered as in a single-player race
    // and just the buttons see the multiplayer flag.
    GameController::IsMultiplayer(true);
    ShowResult();
    eng::ObjectRef controller(&Controller().gameObject());
    result->OnClickRestart();
    EXPECT_TRUE(GameController::IsRespawnRequested());
    result->OnClickMenu();  // no lobby to go back to
    // Gives a wrongly requested load the time to happen; without it the scene check below would
    // pass too early.
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "Map_1");
    // Still the same object, so the track was neither left nor loaded again under the same name.
    EXPECT_TRUE(controller);
}

TEST_F(ResultsTest, OptionsPanelSummarisesTheRaceAndPausesOnlyASinglePlayerRace) {
    content = [this](eng::Scene&) { BuildResultPanel(false); };
    GameController::TotalEnemies(3);
    GameController::EnemyLevel(1);
    EnterTrack();
    // Valid only until the next load. After the restart below the panel is reached through option
    // again.
    eng::GameObject& panel = option->gameObject();
    panel.SetActive(true);
    engine->RunFrame();
    EXPECT_EQ(eng::Time::TimeScale(), 0.0f);
    EXPECT_EQ(Text(option->textOptionMap), "Map: City (Single Player)");
    EXPECT_EQ(Text(option->textOptionEnemy), "Enemy: 3 (" + GameController::EnemyLevelToString(1) + ")");

    option->OnClickResume();
    EXPECT_FALSE(panel.ActiveSelf());
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);

    panel.SetActive(true);
    // Pressed while the options panel is open, so this shows that a pause cannot leak into the
    // newly loaded scene.
    option->OnClickRestart();
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "Map_1");
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f) << "a loaded scene runs again";

    option->gameObject().SetActive(true);
    option->OnClickMenu();
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "MainScene");
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);

    GameController::LoadScene("Map_1");
    FinishLoad();
    GameController::IsMultiplayer(true);
    option->gameObject().SetActive(true);
    // The frame gives the panel the chance to pause; the time scale of 1 afterwards shows that it
    // did not.
    engine->RunFrame();
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f) << "a multiplayer race goes on";
    EXPECT_EQ(Text(option->textOptionMap), "Map: City (Multiplayer)");
    option->OnClickRestart();
    EXPECT_TRUE(GameController::IsRespawnRequested());
}

}  // namespace
