// The online race manager on one device's side: the host's opponents, the start in step with the
// host's scene time, host-only ranking, finishes counted once (also when the host's flag comes
// first), remote racers left to their owner, and a client whose host has gone quiet.
#include <string>
#include <vector>

#include "engine/network/NetworkBehaviour.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiFactory.h"
#include "net/GameManagerOnline.h"
#include "race/FuelService.h"
#include "race/PlayerInfo.h"
#include "race/RaceFixture.h"
#include "state/Catalogue.h"
#include "vehicle/VehicleController.h"

namespace {

// Fixture for one device's view of an online race. A test picks its network role, then calls
// EnterTrack, then adds player vehicles. `online` stays null until the content callback has built
// the scene, so tests touch it only after EnterTrack.
class OnlineRaceTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        GameController::IsMultiplayer(true);
        GameController::StartCountdown(0);
        // The finish lies at distance 100, and a racer's distance equals its x. Tests therefore
        // use x = 101 to cross the line and 30 or 50 to stay short of it.
        GameController::MapDistance(100);
        content = [this](eng::Scene& scene) {
            eng::GameObject& start = scene.CreateObject("Start");
            start.Tag("Respawn");
            start.Position({2.0f, 1.5f, 0.0f});
            eng::GameObject& offline = scene.CreateObject("GameManager");
            // The offline manager shares the scene so that a test can check its vehicle list stays
            // empty during an online race.
            offline.AddComponent<GameManagerOffline>();
            eng::GameObject& canvas = eng::CreateCanvas("Canvas");
            eng::GameObject& finish = eng::CreateElement(canvas, "PanelFinish");
            // Starts hidden, so finding it active later means the race's end opened it.
            finish.SetActive(false);
            eng::GameObject& onlineObject = scene.CreateObject("GameManagerOnline");
            online = &onlineObject.AddComponent<GameManagerOnline>();
            online->finishPanel = &finish;
            // The manager keeps pointers to the prefabs, so what TestVehicles() returns must
            // outlive the scene.
            for (const eng::Prefab& prefab : TestVehicles()) online->vehiclePrefabs.push_back(&prefab);
        };
    }
    void TearDown() override {
        // The vehicle list and the session role are static and outlive the scene. Left alone, they
        // would leak into the next test, and the single-player test sets no role of its own.
        GameManagerOnline::sVehicles.clear();
        eng::NetworkSession::SetRole(eng::NetworkRole::None);
        RaceTest::TearDown();
    }

    // A player's vehicle as the lobby makes it: tagged "Player", owned here or elsewhere.
    eng::ObjectRef AddPlayerVehicle(bool ownedHere, const std::string& id, float x) {
        eng::GameObject& vehicle = eng::Instantiate(TestVehicles()[0], {x, 1.5f, 0.0f});
        vehicle.Tag("Player");
        // Ownership is set on each networked component, not on the object. The cast skips
        // components that aren't networked.
        for (const auto& component : vehicle.Components())
            if (auto* networked = dynamic_cast<eng::NetworkBehaviour*>(component.get())) networked->SetOwnedHere(ownedHere);
        vehicle.GetComponent<PlayerInfo>()->PlayerId(id);
        return &vehicle;
    }
    // Both helpers dereference without a check: the vehicle must still exist and carry the
    // component.
    static PlayerInfo& Info(const eng::ObjectRef& v) { return *v->GetComponent<PlayerInfo>(); }
    static VehicleController& Drive(const eng::ObjectRef& v) { return *v->GetComponent<VehicleController>(); }

    GameManagerOnline* online = nullptr;
};

TEST_F(OnlineRaceTest, TheHostSpawnsTheOpponentsForEveryoneAndDrivesThemButNotTheRemoteRacer) {
    eng::NetworkSession::SetRole(eng::NetworkRole::Host);
    GameController::TotalEnemies(2);
    EnterTrack();
    const eng::ObjectRef own = AddPlayerVehicle(true, "Ada", 2.0f);
    const eng::ObjectRef remote = AddPlayerVehicle(false, "Bo", 2.0f);
    RunFrames(2);

    ASSERT_EQ(online->enemyVehicles.size(), 2u);
    // Two opponents plus the two player vehicles added above.
    EXPECT_EQ(GameManagerOnline::sVehicles.size(), 4u);
    EXPECT_TRUE(GameManagerOffline::sVehicles.empty());
    for (const eng::ObjectRef& enemy : online->enemyVehicles) EXPECT_GT(Drive(enemy).EnemySpeed(), 0.0f);

    EXPECT_TRUE(Drive(own).IsTrueLocalPlayer());
    EXPECT_TRUE(Drive(remote).IsRemoteRacer());
    // The remote racer carries the "Enemy" tag too, so the tag alone doesn't tell it from an
    // opponent. Its zero EnemySpeed does.
    EXPECT_EQ(remote->Tag(), "Enemy");
    EXPECT_EQ(Drive(remote).EnemySpeed(), 0.0f);

    // Racing: the opponents get their speed as a command, the remote racer no command at all
    // (its owner's placements move it), though the host still measures its distance.
    GameController::IsRaceStarted(true);
    // Far ahead of the vehicles near the start, so the host must rank it first even though it
    // sends it no commands.
    remote->Position({30.0f, 1.5f, 0.0f});
    RunFrames(10);
    for (const eng::ObjectRef& enemy : online->enemyVehicles) EXPECT_EQ(Drive(enemy).Movement(), Drive(enemy).EnemySpeed());
    EXPECT_EQ(Drive(remote).Movement(), 0.0f);
    EXPECT_EQ(Drive(remote).Rotation(), 0.0f);
    EXPECT_FLOAT_EQ(Info(remote).PlayerDistance(), remote->Position().x);
    EXPECT_EQ(Info(remote).PlayerRank(), 1);
}

TEST_F(OnlineRaceTest, EveryDeviceStartsWhenTheHostsClockPassesOneAndAHalfSeconds) {
    eng::NetworkSession::SetRole(eng::NetworkRole::Host);
    EnterTrack();
    ASSERT_TRUE(RunUntil([] { return GameController::IsRaceSync(); }, 3.0));
    // The tolerance leaves room for about two frames at 60 a second.
    EXPECT_NEAR(eng::Time::TimeSinceSceneLoad(), 1.5, 0.04);
    EXPECT_EQ(online->WaitTime(), 1.5f);
    // The host has marked its time as changed, which is what gets it sent to the clients.
    EXPECT_NE(online->ChangeMask() & GameManagerOnline::kServerTimeBit, 0u);

    // Restarts the fixture by hand to play the client's side in the same test. The calls stay
    // paired with those the framework makes, and the next EnterTrack points `online` at the new
    // manager.
    TearDown();
    SetUp();
    eng::NetworkSession::SetRole(eng::NetworkRole::Client);
    EnterTrack();
    // Twice the 1.5 s threshold, so a client going by its own scene clock would have started by
    // now.
    RunSeconds(3.0);
    EXPECT_FALSE(GameController::IsRaceSync()) << "a client waits for the host's time, not its own";
    EXPECT_TRUE(online->enemyVehicles.empty()) << "only the host spawns opponents";
    // The host's scene was 1.1 s old when this arrived: the client counts on from there and
    // starts 0.4 s later, not at the next value it hears.
    const auto hear = [&](float hostTime) {
        eng::NetWriter w;
        // Feeds the time in through the manager's own deserialising, with only the server time bit
        // set. A failed ASSERT in here leaves the lambda, not the test.
        NetRecords::Write(w, NetRecords::GameManagerOnlineRecord{hostTime}, GameManagerOnline::kServerTimeBit, false);
        eng::NetReader r(w.Data());
        ASSERT_TRUE(online->OnDeserialize(r, false));
    };
    hear(1.1f);
    const double heardAt = eng::Time::UnscaledNow();
    // Only one value is ever heard. Starting at 1.5 - 1.1 = 0.4 s later shows that the client
    // advances the host's clock itself between updates.
    ASSERT_TRUE(RunUntil([] { return GameController::IsRaceSync(); }, 1.0));
    EXPECT_NEAR(eng::Time::UnscaledNow() - heardAt, 0.4, 0.03);
    EXPECT_NEAR(online->HostClockEstimate(), 1.5, 0.03);
}

TEST_F(OnlineRaceTest, AClientRanksNothingAndCompletesEvenWhenTheHostsFinishFlagsComeFirst) {
    eng::NetworkSession::SetRole(eng::NetworkRole::Client);
    EnterTrack();
    const eng::ObjectRef own = AddPlayerVehicle(true, "Bo", 2.0f);
    const eng::ObjectRef other = AddPlayerVehicle(false, "Ada", 2.0f);
    GameController::IsRaceStarted(true);
    // Host time already past the 1.5 s start.
    online->ServerTime(2.0f);
    RunFrames(2);
    Info(own).PlayerRank(2);
    other->Position({50.0f, 1.5f, 0.0f});
    RunFrames(3);
    EXPECT_EQ(Info(own).PlayerRank(), 2) << "only the host ranks";

    // The host says Ada is through before this device's copy of her reaches the line, and even
    // says so for this device's own racer before it gets there.
    Info(other).IsPlayerFinish(true);
    Info(own).IsPlayerFinish(true);
    Info(own).PlayerRank(1);
    RunFrames(2);
    // Only Ada counts so far. The flag for this device's own racer is held back until that racer
    // crosses here.
    EXPECT_EQ(online->TotalFinish(), 1);
    EXPECT_FALSE(GameController::IsRaceCompleted());

    // Set before the move, because the crossing takes the current race time as the player's time.
    GameController::RaceTime(42.5f);
    own->Position({101.0f, 1.5f, 0.0f});
    RunFrames(2);
    EXPECT_EQ(online->TotalFinish(), 2);
    EXPECT_TRUE(GameController::IsRaceCompleted());
    EXPECT_EQ(GameController::PlayerTime(), 42.5f) << "the crossing this device saw is the player's finish";
    EXPECT_EQ(GameController::PlayerRank(), 1);
    EXPECT_TRUE(online->IsRankPanelActive() || online->rankPanel.Get() == nullptr);
    // The finish panel opens some time after the crossing, so the test waits it out.
    RunSeconds(6.2);
    EXPECT_TRUE(online->finishPanel.Get()->ActiveSelf());

    // Seeing the other racer cross later does not count it twice.
    other->Position({101.0f, 1.5f, 0.0f});
    // Ada was already counted through her flag, so the total stays at 2.
    RunFrames(2);
    EXPECT_EQ(online->TotalFinish(), 2);
}

TEST_F(OnlineRaceTest, OnlyTheDeviceWhoseRacerCrossedCelebrates) {
    eng::NetworkSession::SetRole(eng::NetworkRole::Host);
    EnterTrack();
    AddPlayerVehicle(true, "Ada", 2.0f);
    const eng::ObjectRef remote = AddPlayerVehicle(false, "Bo", 2.0f);
    GameController::IsRaceStarted(true);
    RunFrames(2);
    remote->Position({101.0f, 1.5f, 0.0f});
    // Longer than the wait after which the local finisher's panel is open in the test above, so a
    // hidden panel here isn't just a late one.
    RunSeconds(6.5);
    EXPECT_EQ(online->TotalFinish(), 1);
    EXPECT_FALSE(online->finishPanel.Get()->ActiveSelf());
    EXPECT_FALSE(GameController::IsRaceCompleted());
}

TEST_F(OnlineRaceTest, AClientLeavesOnceTheHostHasGoneQuiet) {
    eng::NetworkSession::SetRole(eng::NetworkRole::Client);
    EnterTrack();
    for (int i = 0; i < 4 * 60; ++i) {
        // A fresh host time before each frame, rising from 1.0 to about 4.98 over four seconds,
        // keeps the host from counting as silent.
        online->ServerTime(1.0f + static_cast<float>(i) / 60.0f);
        engine->RunFrame();
    }
    EXPECT_FALSE(online->IsHostLost());
    // Checks half a second before the limit and then half a second after it, so frame rounding
    // can't tip either result.
    RunSeconds(GameManagerOnline::kHostSilenceSec - 0.5);
    EXPECT_FALSE(online->IsHostLost());
    RunSeconds(1.0);
    EXPECT_TRUE(online->IsHostLost());
}

TEST_F(OnlineRaceTest, ARefuelCountsOnlyWhenThisDevicesRacerIsInTheRace) {
    eng::NetworkSession::SetRole(eng::NetworkRole::Client);
    GameController::PlayerId("Bo");
    EnterTrack();
    eng::GameObject& serviceObject = eng::CreateObject("FuelService");
    FuelService& service = serviceObject.AddComponent<FuelService>();
    // No racer is on the track yet, so this click must not count.
    service.Button_Service_Click();
    EXPECT_EQ(GameController::TotalRefuel(), 0);
    AddPlayerVehicle(false, "Ada", 2.0f);
    AddPlayerVehicle(true, "Bo", 2.0f);
    RunFrames(1);
    // Makes the second click start from an active object, whatever the first one did to it.
    serviceObject.SetActive(true);
    service.Button_Service_Click();
    EXPECT_EQ(GameController::TotalRefuel(), 1);
}

TEST_F(OnlineRaceTest, ASinglePlayerRaceLeavesTheOnlineManagerIdle) {
    GameController::IsMultiplayer(false);
    // Opponents are asked for, so the empty list below comes from the mode and not from a count of
    // zero.
    GameController::TotalEnemies(2);
    EnterTrack();
    RunSeconds(2.0);
    EXPECT_TRUE(online->enemyVehicles.empty());
    EXPECT_EQ(online->ServerTime(), 0.0f);
}

}  // namespace
