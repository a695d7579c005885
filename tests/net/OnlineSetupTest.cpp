// The online race setup: the host's cyclers and their hooks write every device's game state; a
// client's controls do nothing; the refresh on showing the panel brings a client back in line.
#include "engine/network/NetworkBehaviour.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiFactory.h"
#include "net/MenuUIOnline.h"
#include "net/NetRecords.h"
#include "race/RaceFixture.h"

namespace {

// Wires a MenuUIOnline to a bare panel in a test scene and checks how race choices pass between
// its replicated variables, its labels and the static GameController state. The scene is built by
// a callback that runs when EnterMenu loads it, so a test writes its starting choices to
// GameController before that call. After that the tests call cyclers, hooks or OnDeserialize
// directly and read back the three places, running frames or seconds where the setup reacts later.
// The network role is process-wide state, set by EnterMenu and put back in TearDown.
class OnlineSetupTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        GameController::IsMultiplayer(true);
        // The callback captures `this` and fills `panel` and `setup` when the scene loads; both
        // stay null until EnterMenu has run.
        engine->RegisterScene("MainScene", 1, [this](eng::Scene& scene) {
            AddController(scene);
            eng::GameObject& canvas = eng::CreateCanvas("Canvas");
            panel = &eng::CreateElement(canvas, "PanelOnline");
            // Nests the label inside a coloured panel, because Background() climbs from a label to
            // its parent to read the colour that marks a setting as active or passive.
            const auto setting = [&](const char* name) {
                eng::Image& background = eng::CreatePanel(*panel, name, eng::Color::Hex(0x39a0ff));
                return eng::Ref<eng::Label>(&eng::CreateLabel(background.gameObject(), "Text", ""));
            };
            // As in the lobby: the setup's object stays, the panel it is shown with comes and goes.
            setup = &eng::CreateObject("Setup").AddComponent<MenuUIOnline>();
            setup->textMapDistance = setting("Distance");
            setup->textTotalEnemies = setting("Enemies");
            setup->textEnemyLevel = setting("Level");
            setup->textMap = &eng::CreateLabel(*panel, "TextMap", "");
            setup->imageMap = &eng::CreateImage(*panel, "ImageMap", {});
            setup->textVehicle = &eng::CreateLabel(*panel, "TextVehicle", "");
            setup->panelMap = &eng::CreateButton(*panel, "PanelMap", {});
            setup->buttonStart = &eng::CreateButton(*panel, "ButtonStart", {}).gameObject();
            // The setup sits on an object outside the panel, so this reference is its link to the
            // panel; the tests below hide and show the panel and expect the setup to react.
            setup->shownWith = panel;
        });
    }
    void TearDown() override {
        // The role outlives the engine's scene, so it is reset here to keep a test from starting
        // as the host or client of the one before.
        eng::NetworkSession::SetRole(eng::NetworkRole::None);
        RaceTest::TearDown();
    }
    // Sets the role before the load, so the setup already finds it when the scene comes up; the
    // two frames then give it time to fill its labels.
    void EnterMenu(eng::NetworkRole role) {
        eng::NetworkSession::SetRole(role);
        ASSERT_TRUE(engine->LoadSceneNow("MainScene"));
        RunFrames(2);
    }
    static std::string Text(const eng::Ref<eng::Label>& label) { return label.Get()->text; }
    static eng::Color Background(const eng::Ref<eng::Label>& label) {
        return label.Get()->gameObject().Parent()->GetComponent<eng::Image>()->color;
    }

    eng::GameObject* panel = nullptr;
    MenuUIOnline* setup = nullptr;
};

// The three settings start on the last entry of their lists, so a single step of each cycler shows
// the wrap: 1000 goes to 250, 5 enemies to 0, and Legend (5) to Easy (0).
TEST_F(OnlineSetupTest, TheHostsCyclersWriteItsStoreLabelsAndTheVariablesForTheClients) {
    GameController::MapDistance(1000);
    GameController::TotalEnemies(5);
    GameController::EnemyLevel(5);
    GameController::SetMapIdx(2);
    GameController::VehicleName("Monster Truck");
    EnterMenu(eng::NetworkRole::Host);
    EXPECT_EQ(Text(setup->textMapDistance), "1000m");
    EXPECT_EQ(Text(setup->textEnemyLevel), "Legend");
    EXPECT_EQ(Text(setup->textMap), "Desert");
    EXPECT_EQ(Text(setup->textVehicle), "Monster Truck");
    EXPECT_TRUE(setup->panelMap.Get()->Interactable());
    EXPECT_FALSE(setup->buttonStart.Get()->ActiveSelf());
    EXPECT_EQ(Background(setup->textEnemyLevel), setup->ActiveColor());

    // Filling the variables from the store on entry may have marked them as changed; clearing the
    // mask lets the check below see the cyclers' own bits and nothing older.
    setup->ClearChangeMask();
    setup->OnChangeMapDistance();
    setup->OnChangeTotalEnemies();
    setup->OnChangeEnemyLevel();
    EXPECT_EQ(setup->IMapDistance(), 250);
    EXPECT_EQ(GameController::MapDistance(), 250);
    EXPECT_EQ(Text(setup->textMapDistance), "250m");
    EXPECT_EQ(setup->ITotalEnemies(), 0);
    EXPECT_EQ(Text(setup->textTotalEnemies), "0");
    EXPECT_EQ(setup->IEnemyLevel(), 0);
    EXPECT_EQ(Text(setup->textEnemyLevel), "Easy");
    EXPECT_EQ(setup->ChangeMask(), MenuUIOnline::kMapDistanceBit | MenuUIOnline::kTotalEnemiesBit | MenuUIOnline::kEnemyLevelBit);

    // A track bought or picked in the shop reaches the variable on the next frame.
    setup->ClearChangeMask();
    GameController::SetMapIdx(4);
    // This flag tells the setup that the stored track has changed. The frame that copies index 4
    // into the variable also lowers the flag, so one pick is published once.
    GameController::IsMapHostChanged(true);
    RunFrames(1);
    EXPECT_FALSE(GameController::IsMapHostChanged());
    EXPECT_EQ(setup->IMapIdx(), 4);
    EXPECT_EQ(setup->ChangeMask(), MenuUIOnline::kMapIdxBit);
    EXPECT_EQ(Text(setup->textMap), "Playground");
}

TEST_F(OnlineSetupTest, AClientFollowsTheHostsHooksAndItsOwnControlsDoNothing) {
    EnterMenu(eng::NetworkRole::Client);
    EXPECT_FALSE(setup->panelMap.Get()->Interactable());
    EXPECT_EQ(Background(setup->textMapDistance), MenuUIOnline::kPassiveColor);

    // The host's deltas arrive as hook calls.
    setup->OnHookMapDistance(750);
    setup->OnHookTotalEnemies(3);
    setup->OnHookEnemyLevel(3);
    setup->OnHookMapIdx(2);
    EXPECT_EQ(GameController::MapDistance(), 750);
    EXPECT_EQ(GameController::TotalEnemies(), 3);
    EXPECT_EQ(GameController::EnemyLevel(), 3);
    EXPECT_EQ(eng::PreferenceStore::Global().GetInt("mapIdx"), 2) << "a client keeps the host's track as its own";
    EXPECT_EQ(Text(setup->textEnemyLevel), "Master");

    // Had the cyclers run, the labels would have moved on to 1000m and Grandmaster, and the
    // enemies to 4.
    setup->OnChangeMapDistance();
    setup->OnChangeTotalEnemies();
    setup->OnChangeEnemyLevel();
    EXPECT_EQ(Text(setup->textMapDistance), "750m");
    EXPECT_EQ(GameController::TotalEnemies(), 3);
    EXPECT_EQ(Text(setup->textEnemyLevel), "Master");

    // A client's own write never touches the store.
    setup->IEnemyLevel(1);
    EXPECT_EQ(GameController::EnemyLevel(), 3);

    // The initial record of a client that joins late stores the host's choices without hooks;
    // they reach the labels and the store a moment later, and again each time the panel shows.
    eng::NetWriter record;
    // The values are distance 500, 4 enemies, level 5 and track 1, which differ from the 750, 3, 3
    // and 2 that the hooks left behind, so a value that was not taken over shows up.
    NetRecords::Write(record, MenuUIOnline::Record{500, 4, 5, 1}, 0, true);
    eng::NetReader reader(record.Data());
    ASSERT_TRUE(setup->OnDeserialize(reader, true));
    // Deserializing has filled the variables, but the store still holds the hook's 3 until the
    // delayed refresh has run.
    EXPECT_EQ(GameController::EnemyLevel(), 3);
    RunSeconds(0.2);
    EXPECT_EQ(GameController::EnemyLevel(), 5);
    EXPECT_EQ(GameController::MapDistance(), 500);
    EXPECT_EQ(Text(setup->textMap), "Beach");
    // Puts the store out of step with the variable, which still holds 5, so that a refresh on
    // showing the panel is needed to bring the 5 back.
    GameController::EnemyLevel(0);
    panel->SetActive(false);
    // A frame passes while the panel is hidden, so the setup can notice that it went away before
    // it is shown again.
    RunFrames(1);
    panel->SetActive(true);
    RunSeconds(0.2);
    EXPECT_EQ(GameController::EnemyLevel(), 5);
    EXPECT_EQ(Text(setup->textEnemyLevel), "Legend");
}

TEST_F(OnlineSetupTest, BeforeAGameTheSetupLeavesTheStoreAlone) {
    GameController::MapDistance(750);
    EnterMenu(eng::NetworkRole::None);
    // Half a second is well past the 0.2 s that a client's refresh is given above, so a stray
    // write to the store would have happened by now.
    RunSeconds(0.5);
    EXPECT_EQ(GameController::MapDistance(), 750);
    // Hosting later: the setup takes the host's role and publishes the store's choices.
    eng::NetworkSession::SetRole(eng::NetworkRole::Host);
    // Hiding and showing the panel makes the setup start over under the role that was just set.
    panel->SetActive(false);
    RunFrames(1);
    panel->SetActive(true);
    RunFrames(1);
    EXPECT_EQ(setup->IMapDistance(), 750);
    EXPECT_EQ(Text(setup->textMapDistance), "750m");
    EXPECT_TRUE(setup->panelMap.Get()->Interactable());
}

// The next value is worked out from the label's text, so the text has to be parsed back, unit
// included: "750m" gives 1000.
TEST(OnlineSetupRules, CyclersStepThroughTheirListsAndStrayLabelsStartOver) {
    EXPECT_EQ(MenuUIOnline::NextMapDistance("250m"), 500);
    EXPECT_EQ(MenuUIOnline::NextMapDistance("750m"), 1000);
    EXPECT_EQ(MenuUIOnline::NextMapDistance("1000m"), 250);
    // 12 is not in the list of distances, so the cycler begins again at the first entry, 250.
    EXPECT_EQ(MenuUIOnline::NextMapDistance("12"), 250);
    EXPECT_EQ(MenuUIOnline::NextTotalEnemies("5"), 0);
    EXPECT_EQ(MenuUIOnline::NextTotalEnemies("2"), 3);
    // Text without a number counts as 0 and steps to 1, while a number below the range, as in the
    // next line, ends at the top value 5.
    EXPECT_EQ(MenuUIOnline::NextTotalEnemies("x"), 1);
    EXPECT_EQ(MenuUIOnline::NextTotalEnemies("-8"), 5);
    EXPECT_EQ(MenuUIOnline::NextEnemyLevel("Easy"), 1);
    EXPECT_EQ(MenuUIOnline::NextEnemyLevel("Grandmaster"), 5);
    EXPECT_EQ(MenuUIOnline::NextEnemyLevel("Legend"), 0);
    EXPECT_EQ(MenuUIOnline::NextEnemyLevel("legend"), 0);
}

}  // namespace
