// The foundation's scene flow as a player meets it: title, menu, a track and back, with the
// profile carried over from one run to the next.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "scenes/GameScenes.h"
#include "state/GameController.h"
#include "state/GameMusic.h"

namespace {

// Walks between the scenes by pressing their buttons directly, on an engine that has the game's
// scenes registered but no input or physics system added here. A click only starts a change of
// scene, so each step runs a few frames before it looks at the result. The preference store and
// the game's class state are shared by the whole process and outlive an engine, so the fixture
// resets both around each test and gives each test its own preference file.
struct SceneFlowTest : ::testing::Test {
    std::filesystem::path prefs;

    void SetUp() override {
        eng::Resources::SetRoot(CREST_RESOURCES);
        prefs = std::filesystem::temp_directory_path() /
                ("crest_flow_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".json");
        // A file left behind by an aborted run would bring its old profile into this one, so it
        // goes before the store is opened.
        std::filesystem::remove(prefs);
        eng::PreferenceStore::Global().Open(prefs);
        GameController::ResetClassStateForTests();
    }
    void TearDown() override {
        GameController::ResetClassStateForTests();
        // The store is moved off the file before the file is deleted.
        eng::PreferenceStore::Global().OpenInMemory();
        std::filesystem::remove(prefs);
    }

    static void Frames(eng::Engine& engine, int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    // Calls the button's click itself, with no pointer and no layout. A failed ASSERT leaves only
    // this helper, and the test that called it goes on.
    static void Click(const char* path) {
        eng::GameObject* object = eng::FindObject(path);
        ASSERT_NE(object, nullptr) << path;
        auto* button = object->GetComponent<eng::Button>();
        ASSERT_NE(button, nullptr) << path;
        button->Click();
    }
};

TEST_F(SceneFlowTest, TitleToMenuToTrackAndBackKeepsOneMusicPlayer) {
    eng::Engine engine;
    RegisterGameScenes(engine);
    ASSERT_TRUE(engine.LoadSceneNow("FirstScene"));
    Frames(engine, 2);
    GameMusic* music = GameMusic::Instance();
    ASSERT_NE(music, nullptr);

    Click("Canvas/ButtonSinglePlayer");
    Frames(engine, 2);
    EXPECT_EQ(engine.ActiveScene().Name(), "MainScene");
    EXPECT_FALSE(GameController::IsMultiplayer());

    // The setup walks track, vehicle, then the race card.
    Frames(engine, 2);
    Click("Canvas/PanelMaps/ButtonSelect");
    Frames(engine, 4);
    Click("Canvas/PanelGarage/ButtonSelect");
    Frames(engine, 4);
    Click("Canvas/PanelMain/ButtonStart");
    Frames(engine, 2);
    EXPECT_EQ(engine.ActiveScene().Name(), "Map_1");
    EXPECT_EQ(GameMusic::ClipNumber(), 1) << "a track asks for the race music";

    // Leaves the race paused on purpose, so that the check of the time scale below proves the way
    // back to the menu sets it to normal.
    GameController::Pause();
    GameController::Instance()->LoadMainScene();
    Frames(engine, 2);
    EXPECT_EQ(engine.ActiveScene().Name(), "MainScene");
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f) << "the menu runs at normal speed after a paused race";
    EXPECT_EQ(GameMusic::Instance(), music) << "the music player lives through every load";
    // The pointer check shows that the first player survived; the count shows that coming back to
    // the menu did not add a second one.
    EXPECT_EQ(eng::FindObjectsWithTag("GameMusic").size(), 1u);

    Click("Canvas/TopBar/ButtonBack");
    Frames(engine, 2);
    EXPECT_EQ(engine.ActiveScene().Name(), "FirstScene");

    Click("Canvas/ButtonMultiplayer");
    Frames(engine, 2);
    EXPECT_TRUE(GameController::IsMultiplayer());
}

TEST_F(SceneFlowTest, CoinsSetInOneRunAreShownInTheNext) {
    {
        // The block ends this engine before the store is opened again, so the second run shares no
        // scene or object with the first.
        eng::Engine engine;
        RegisterGameScenes(engine);
        ASSERT_TRUE(engine.LoadSceneNow("MainScene"));
        Frames(engine, 1);
        GameController::SetPlayerCoin(4321);
    }
    // A new run: fresh class state, the store read back from its file.
    GameController::ResetClassStateForTests();
    // Opens the same path as SetUp did, without removing the file, so the coins can come only from
    // what the first run wrote.
    eng::PreferenceStore::Global().Open(prefs);
    eng::Engine engine;
    RegisterGameScenes(engine);
    ASSERT_TRUE(engine.LoadSceneNow("MainScene"));
    Frames(engine, 1);
    eng::GameObject* label = eng::FindObject("Canvas/TopBar/Coins/Amount");
    ASSERT_NE(label, nullptr);
    // Searches within the text, so other characters around the amount do not matter, but 4321 must
    // be shown with its thousands comma.
    EXPECT_NE(label->GetComponent<eng::Label>()->text.find("4,321"), std::string::npos);
}

}  // namespace
