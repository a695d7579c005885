// The single-player race manager: spawning from the roster, ranking with finished racers held,
// finish counting and completion, the rank panel and the finish panel after the fireworks.
#include <set>
#include <string>
#include <vector>

#include "RaceFixture.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "race/PlayerInfo.h"
#include "race/PlayerRank.h"
#include "state/Catalogue.h"
#include "vehicle/VehicleController.h"

namespace {

// Runs GameManagerOffline inside a loaded track and checks the ranks, panels and static race state
// it leaves behind. SetUp only stores a scene-building callback in content. EnterTrack is what
// brings the start object, the panels and the manager into being, so a test sets opponents,
// distance and vehicle id before that call and touches manager after it. From there a test moves
// vehicles by hand, lets frames pass so the manager can react, and reads the results from
// PlayerInfo, the rank rows and GameController.
const eng::Prefab kFireworks{"Test/Fireworks", [](eng::GameObject&) {}};

// Minimal rank row: four empty labels and a hidden finish mark, wired to the fields that
// PlayerRank fills. The height of 54 is the spacing the rank panel test expects between rows.
const eng::Prefab kRow{"Test/Row", [](eng::GameObject& root) {
    auto& rect = root.AddComponent<eng::RectTransform>();
    rect.sizeDelta = {440.0f, 54.0f};
    auto& row = root.AddComponent<PlayerRank>();
    row.textRank = &eng::CreateLabel(root, "Rank", "");
    row.textName = &eng::CreateLabel(root, "Name", "");
    row.textTime = &eng::CreateLabel(root, "Time", "");
    row.textDistance = &eng::CreateLabel(root, "Distance", "");
    eng::GameObject& mark = eng::CreateElement(root, "Finish");
    mark.SetActive(false);
    row.imageFinish = &mark;
}};

class RaceManagerTest : public RaceTest {
protected:
    // The callback captures this and assigns manager anew on each track load, so a test that
    // enters the track repeatedly sees the manager of the latest scene, never a stale one.
    void SetUp() override {
        RaceTest::SetUp();
        GameController::StartCountdown(0);
        content = [this](eng::Scene& scene) {
            eng::GameObject& start = scene.CreateObject("Start");
            // The tagged object marks the start. The spawn test relies on its x of 2.0 for the
            // player and on 2.0 - i for opponent i.
            start.Tag("Respawn");
            start.Position({2.0f, 1.5f, 0.0f});
            eng::GameObject& canvas = eng::CreateCanvas("Canvas");
            eng::GameObject& rankPanel = eng::CreateElement(canvas, "PanelRank");
            rankPanel.SetActive(false);
            eng::GameObject& rankContent = eng::CreateElement(rankPanel, "Content");
            eng::GameObject& finishPanel = eng::CreateElement(canvas, "PanelFinish");
            finishPanel.SetActive(false);
            eng::GameObject& managerObject = scene.CreateObject("GameManager");
            // Both panels are already hidden at this point, so a panel found active later was
            // opened during the race.
            manager = &managerObject.AddComponent<GameManagerOffline>();
            manager->rankPanel = &rankPanel;
            manager->rankContentPanel = &rankContent;
            manager->finishPanel = &finishPanel;
            manager->rowPrefab = &kRow;
            manager->fireworksPrefab = &kFireworks;
            // The manager keeps addresses, not copies, so the prefabs behind TestVehicles() must
            // outlive it, just as kRow and kFireworks do at namespace scope.
            for (const eng::Prefab& prefab : TestVehicles()) manager->vehiclePrefabs.push_back(&prefab);
        };
    }

    // Racers are placed by hand; the manager ranks them in its next frame.
    static void PlaceAt(const eng::ObjectRef& vehicle, float x) {
        // Height stays at the start's 1.5, so a placement changes only the x that ranking and
        // finishing depend on.
        vehicle->Position({x, 1.5f, 0.0f});
    }
    // Dereferences without a check: the vehicle must still exist and carry a PlayerInfo.
    static PlayerInfo& Info(const eng::ObjectRef& vehicle) { return *vehicle->GetComponent<PlayerInfo>(); }
    static int Rank(const eng::ObjectRef& vehicle) { return Info(vehicle).PlayerRank(); }
    bool RankPanelShown() const { return manager->rankPanel.Get()->ActiveSelf(); }
    bool FinishPanelShown() const { return manager->finishPanel.Get()->ActiveSelf(); }

    GameManagerOffline* manager = nullptr;
};

// The first draw of a seed that gives roster start `wanted`.
std::uint64_t SeedGivingRosterStart(int wanted) {
    // Ends only if `wanted` can be drawn from the range; any other value would loop for ever. The
    // search leaves the generator one draw past the returned seed, so the caller has to seed
    // again.
    for (std::uint64_t seed = 1;; ++seed) {
        eng::Random::Seed(seed);
        if (eng::Random::Range(0, Catalogue::kEnemies) == wanted) return seed;
    }
}

TEST_F(RaceManagerTest, OpponentsTakeConsecutiveRosterEntriesOneUnitApartBehindThePlayer) {
    GameController::TotalEnemies(5);
    GameController::SetVehicleID(3);
    GameController::SetPlayerName("Ada");
    // Seeding again is needed because the search has already used up the draw it was looking for.
    // The spawn's first draw is then 11.
    eng::Random::Seed(SeedGivingRosterStart(11));
    EnterTrack();
    RunFrames(1);

    ASSERT_TRUE(manager->playerVehicle);
    EXPECT_EQ(manager->playerVehicle->Name(), "Vehicle3");
    EXPECT_EQ(manager->playerVehicle->Tag(), "Player");
    EXPECT_EQ(Info(manager->playerVehicle).PlayerName(), "Ada");
    EXPECT_EQ(manager->playerVehicle->Position().x, 2.0f);

    // Five consecutive entries from 11 run past the end of the roster: after index 12 the
    // selection wraps to 0.
    const int roster[] = {11, 12, 0, 1, 2};
    ASSERT_EQ(manager->enemyVehicles.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const eng::ObjectRef& enemy = manager->enemyVehicles[static_cast<std::size_t>(i)];
        ASSERT_TRUE(enemy);
        // Two numberings meet here. Name, id and vehicle follow the roster index, position and
        // sorting layer follow the spawn order: the first opponent has roster index 11, hence id
        // "Enemy12", but layer "Enemy1".
        const int a = roster[i];
        EXPECT_EQ(enemy->Tag(), "Enemy");
        EXPECT_EQ(enemy->Name(), "Vehicle" + std::to_string(Catalogue::kEnemyVehicles[static_cast<std::size_t>(a)]));
        EXPECT_EQ(Info(enemy).PlayerId(), "Enemy" + std::to_string(a + 1));
        EXPECT_EQ(Info(enemy).PlayerName(), Catalogue::kEnemyNames[static_cast<std::size_t>(a)]);
        EXPECT_EQ(Info(enemy).PlayerColor(), Catalogue::kRed);
        EXPECT_EQ(enemy->Position(), (eng::Vec3{2.0f - static_cast<float>(i), 1.5f, 0.0f}));
        const std::string layer = "Enemy" + std::to_string(i + 1);
        EXPECT_EQ(enemy->GetComponent<eng::SpriteRenderer>()->sortingLayer, layer);
        // The child sprites must share the body's layer, or parts of one vehicle would be drawn
        // between parts of another.
        for (int child = 1; child <= 4; ++child)
            EXPECT_EQ(enemy->GetChild(child)->GetComponent<eng::SpriteRenderer>()->sortingLayer, layer);
        // Ranked by x: the first opponent shares the player's spot, the others stand behind.
        if (i >= 1) {
            // Ranks 1 and 2 belong to the two vehicles at x 2.0, so opponent 1 at x 1.0 is third,
            // opponent 2 at x 0.0 fourth, and so on.
            EXPECT_EQ(Rank(enemy), i + 2);
        }
    }
    // The tie at x 2.0 may go either way, so the two ranks are compared as a set.
    EXPECT_EQ((std::set<int>{Rank(manager->playerVehicle), Rank(manager->enemyVehicles[0])}), (std::set<int>{1, 2}));
    // The list is static and outlives a scene. Entries left from an earlier race would push the
    // count above the player plus five opponents.
    EXPECT_EQ(GameManagerOffline::sVehicles.size(), 6u);
}

TEST_F(RaceManagerTest, FinishedRacersHoldTheirRanksWhileTheRestAreRankedBehindThem) {
    GameController::TotalEnemies(3);
    GameController::MapDistance(200);
    EnterTrack();
    const eng::ObjectRef player = manager->playerVehicle;
    const eng::ObjectRef a = manager->enemyVehicles[0];
    const eng::ObjectRef b = manager->enemyVehicles[1];
    const eng::ObjectRef c = manager->enemyVehicles[2];
    // Positions are given in the order player, a, b, c, the same order in which ranks() reports.
    // The frames afterwards let the manager notice crossings before anything is read.
    const auto place = [&](float xp, float xa, float xb, float xc) {
        PlaceAt(player, xp);
        PlaceAt(a, xa);
        PlaceAt(b, xb);
        PlaceAt(c, xc);
        RunFrames(3);
    };
    const auto ranks = [&] { return std::vector<int>{Rank(player), Rank(a), Rank(b), Rank(c)}; };

    // Nobody has reached 200 yet, so x alone decides: a at 150, the player at 123.9, b at 100, c
    // at 90.
    place(123.9f, 150.0f, 100.0f, 90.0f);
    EXPECT_EQ(ranks(), (std::vector<int>{2, 1, 3, 4}));

    // Reaching exactly 200 counts as finishing. b takes rank 1 for good and the other three are
    // ranked by x from 2 on.
    place(123.9f, 150.0f, 200.0f, 90.0f);  // b crosses first
    EXPECT_EQ(ranks(), (std::vector<int>{3, 2, 1, 4}));
    // By x alone c at 205 would lead b at 160. The held ranks keep b first and c second, and the
    // unfinished a and player follow as 3 and 4.
    place(123.9f, 150.0f, 160.0f, 205.0f);  // c crosses second; b rolls back behind the others
    EXPECT_EQ(ranks(), (std::vector<int>{4, 3, 1, 2}));
    // Three of four racers are home, which is not enough to complete the race while the player is
    // still driving.
    place(123.9f, 201.0f, 160.0f, 205.0f);  // a third
    EXPECT_EQ(manager->TotalFinish(), 3);
    EXPECT_FALSE(GameController::IsRaceCompleted());
    EXPECT_EQ(ranks(), (std::vector<int>{4, 3, 1, 2}));

    // The rank panel lists the racers top to bottom by rank; the player is still on the track.
    manager->DisplayRankPanel(true);
    RunFrames(2);
    const std::vector<PlayerRank*>& rows = manager->RankRows();
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows[row]->Rank(), static_cast<int>(row) + 1);
        const auto* rect = rows[row]->gameObject().GetComponent<eng::RectTransform>();
        // Rows hang downwards from the top of the content, so y is negative: row 2 sits at -108.
        EXPECT_EQ(rect->anchoredPosition.y, -54.0f * static_cast<float>(row));
    }
    // The player has rank 4, hence index 3. The reference is read again after later frames, so the
    // manager has to update its rows in place instead of rebuilding them.
    PlayerRank& playerRow = *rows[3];
    EXPECT_EQ(playerRow.textTime.Get()->text, "-");
    // The distance is cut to whole metres, not rounded: 123.9 shows as 123.
    EXPECT_EQ(playerRow.textDistance.Get()->text, "123 m");
    EXPECT_FALSE(playerRow.imageFinish.Get()->ActiveSelf());
    // The leader is b, now standing at 160. A finished racer's row shows the full track length,
    // not its present position.
    EXPECT_EQ(rows[0]->textDistance.Get()->text, "200 m");
    EXPECT_TRUE(rows[0]->imageFinish.Get()->ActiveSelf());
    EXPECT_EQ(rows[0]->textName.Get()->color, Catalogue::kRed);

    // The player crosses last and rolls on past the third finisher: both keep their ranks.
    place(200.0f, 201.0f, 160.0f, 205.0f);
    // At 215 the player is the furthest of all, yet rank 4 stays because the finish order counts.
    // The row's distance also stops at 200 m.
    place(215.0f, 201.0f, 160.0f, 205.0f);
    EXPECT_EQ(ranks(), (std::vector<int>{4, 3, 1, 2}));
    EXPECT_EQ(GameController::PlayerRank(), 4);
    EXPECT_TRUE(GameController::IsRaceCompleted());
    EXPECT_NE(playerRow.textTime.Get()->text, "-");
    EXPECT_EQ(playerRow.textDistance.Get()->text, "200 m");
}

TEST_F(RaceManagerTest, WithoutOpponentsThePlayerAloneCompletesTheRace) {
    GameController::TotalEnemies(0);
    GameController::MapDistance(50);
    EnterTrack();
    EXPECT_TRUE(manager->enemyVehicles.empty());
    ASSERT_EQ(GameManagerOffline::sVehicles.size(), 1u);
    PlaceAt(manager->playerVehicle, 30.0f);
    RunFrames(3);
    EXPECT_EQ(Rank(manager->playerVehicle), 1);
    EXPECT_FALSE(GameController::IsRaceCompleted());
    // With nobody else to wait for, the player's own arrival at exactly 50 completes the race.
    PlaceAt(manager->playerVehicle, 50.0f);
    RunFrames(2);
    EXPECT_TRUE(GameController::IsRaceCompleted());
    EXPECT_EQ(GameController::PlayerRank(), 1);
}

// A hand-edited vehicle id: the menu shows vehicle 0 for it, so the race drives vehicle 0 too.
TEST_F(RaceManagerTest, AStoredVehicleIdOutsideTheTableRacesTheVehicleTheMenuShows) {
    GameController::TotalEnemies(0);
    // One id far beyond the table, one negative, and kVehicles itself, the first index past the
    // end.
    for (int stored : {999, -1, Catalogue::kVehicles}) {
        SCOPED_TRACE(stored);
        // Written straight to the store instead of through SetVehicleID, so the out-of-range
        // number itself is what the race has to cope with.
        eng::PreferenceStore::Global().SetInt("vehicleID", stored);
        EnterTrack();
        ASSERT_TRUE(manager->playerVehicle) << "no player vehicle";
        EXPECT_EQ(manager->playerVehicle->Name(), "Vehicle0");
    }
}

TEST_F(RaceManagerTest, RankPanelOpensByItselfOnceAtTwentySecondsAndTheControlTogglesIt) {
    GameController::TotalEnemies(2);
    EnterTrack();
    // 19.9 and then 0.2 more seconds put the checks just before and just after the 20 second mark.
    RunSeconds(19.9);
    EXPECT_FALSE(RankPanelShown());
    RunSeconds(0.2);
    EXPECT_TRUE(RankPanelShown());
    // The player has a row too, so two opponents make three rows.
    EXPECT_EQ(manager->RankRows().size(), 3u);
    manager->OnClickRankPanel();
    EXPECT_FALSE(RankPanelShown());
    // The race time is now well past 20 seconds, so a manager that only compared the time would
    // open the panel again.
    RunSeconds(10.0);
    EXPECT_FALSE(RankPanelShown()) << "only once by itself";
    manager->OnClickRankPanel();
    EXPECT_TRUE(RankPanelShown());
}

TEST_F(RaceManagerTest, PlayersFinishOpensTheRankPanelAndTheFinishPanelSixSecondsLater) {
    GameController::TotalEnemies(1);
    GameController::MapDistance(100);
    EnterTrack();
    PlaceAt(manager->enemyVehicles[0], 100.0f);  // an opponent's finish celebrates nothing
    RunFrames(3);
    EXPECT_FALSE(RankPanelShown());
    EXPECT_EQ(eng::FindObject("Fireworks"), nullptr);

    CameraObject().Position({60.0f, 4.0f, -10.0f});
    PlaceAt(manager->playerVehicle, 100.0f);
    // Stops as soon as both the finish and the fireworks are there, so the six seconds below are
    // counted from about that moment.
    ASSERT_TRUE(RunUntil([] { return GameController::IsPlayerFinished() && eng::FindObject("Fireworks"); }, 1.0));
    EXPECT_TRUE(RankPanelShown());
    eng::GameObject* fireworks = eng::FindObject("Fireworks");
    // The expected height is derived from the camera at this moment: a camera at y 4 puts the
    // fireworks at -8.
    EXPECT_NEAR(fireworks->Position().y, eng::Camera::Main()->gameObject().Position().y - 12.0f, 1e-3f);
    // 5.9 and then 0.2 more seconds straddle the six second mark. The fireworks are looked up
    // afresh each time, because the pointer above is invalid once the object has been destroyed.
    RunSeconds(5.9);
    EXPECT_FALSE(FinishPanelShown());
    EXPECT_NE(eng::FindObject("Fireworks"), nullptr);
    RunSeconds(0.2);
    EXPECT_TRUE(FinishPanelShown());
    EXPECT_EQ(eng::FindObject("Fireworks"), nullptr);
}

}  // namespace
