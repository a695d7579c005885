// Real track scenes played headless: a whole race from the countdown to the result panel, the
// controls a player touches, the options panel, the fuel service under the driving aid, and what
// every track scene must hold.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSystem.h"
#include "engine/physics/ChainCollider2D.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "race/CarServiceController.h"
#include "race/FinishController.h"
#include "race/PlayerInfo.h"
#include "scenes/AppLifecycle.h"
#include "scenes/TrackBackdrop.h"
#include "scenes/TrackLayout.h"
#include "state/Catalogue.h"
#include "state/Formatting.h"
#include "tests/scenario/TrackFixture.h"
#include "vehicle/SnowRain.h"
#include "vehicle/VehicleController.h"

namespace {

// Centres of the pedals' touch areas in the 1280x720 reference frame (y down).
constexpr eng::Vec2 kGasPedal{1146.0f, 582.0f};
// The mirror image of the gas pedal: 1280 - 1146 = 134, at the same height.
constexpr eng::Vec2 kBrakePedal{134.0f, 582.0f};

// The order is that of sVehicles, not of the ranks; callers that need ranks sort the result. The
// pointers belong to the vehicles of the current scene, so do not keep them across a restart.
std::vector<const PlayerInfo*> Racers() {
    std::vector<const PlayerInfo*> racers;
    for (const VehicleController* v : GameManagerOffline::sVehicles) racers.push_back(v->GetPlayerInfo());
    return racers;
}

// Null when no object carries the tag or it has no PlayerInfo, so callers assert before they use
// it.
const PlayerInfo* PlayerRacer() {
    eng::GameObject* player = eng::FindWithTag("Player");
    return player ? player->GetComponent<PlayerInfo>() : nullptr;
}

// A missing label comes back as text naming the path, so a failed comparison says what was not
// found instead of crashing on a null pointer.
std::string LabelText(const char* path) {
    const eng::GameObject* o = eng::FindObject(path);
    const auto* label = o ? o->GetComponent<eng::Label>() : nullptr;
    return label ? label->text : "<no label at " + std::string(path) + ">";
}

}  // namespace

// One race is played from the countdown to the result panel, and its outcome is then compared
// across every place that reports it: the racers' own data, the race manager, the HUD, the result
// panel and the JSON summary.
TEST_F(TrackTest, AWholeShortRaceFinishesWithConsistentRanksAndCounts) {
    StartRace({.race = 0, .distance = 250, .enemies = 5, .level = 0, .vehicle = 0});
    Frames(1);
    ASSERT_EQ(GameManagerOffline::sVehicles.size(), 6u);
    EXPECT_TRUE(IsShown("HUD/PanelCountdown"));
    EXPECT_FALSE(GameController::IsRaceStarted());

    // The condition reads the scene's clock; the 30 is only the limit after which the wait gives
    // up.
    ASSERT_TRUE(RunUntil([] { return eng::Time::TimeSinceSceneLoad() > 20.5; }, 30.0));
    EXPECT_TRUE(IsShown("HUD/PanelRank")) << "the rank panel opens by itself after 20 s";

    // A negative value means not finished yet. The condition below is evaluated again and again
    // while the race runs, and this guard makes it note only the first moment the player has a
    // rank.
    double finishedAt = -1.0;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (finishedAt < 0.0 && GameController::PlayerRank() > 0) finishedAt = eng::Time::TimeSinceSceneLoad();
            return IsShown("HUD/PanelFinish");
        },
        120.0))
        << "the player finishes 250 m and the result panel opens";
    const double shownAt = eng::Time::TimeSinceSceneLoad();
    EXPECT_NEAR(shownAt - finishedAt, 6.0, 0.1) << "the result panel follows the finish by 6 s";
    Frames(1);  // the panel fills itself in its first frame
    EXPECT_TRUE(IsShown("HUD/PanelGoal")) << "the goal at the line showed the finish banner";

    // Ranks: a permutation of 1..6; finishers first, in the order of their times.
    std::vector<const PlayerInfo*> racers = Racers();
    ASSERT_EQ(racers.size(), 6u);
    // Sorted by rank, index i must hold rank i + 1. A duplicate or a gap shows at once: with ranks
    // 1, 2, 2, 4 the third entry has 2 where 3 is expected.
    std::sort(racers.begin(), racers.end(), [](auto* a, auto* b) { return a->PlayerRank() < b->PlayerRank(); });
    int finished = 0;
    for (std::size_t i = 0; i < racers.size(); ++i) {
        SCOPED_TRACE(racers[i]->PlayerName());
        EXPECT_EQ(racers[i]->PlayerRank(), static_cast<int>(i) + 1);
        // Unfinished racers still have their rank checked above, but they do not add to the count
        // of finishers.
        if (!racers[i]->IsPlayerFinish()) continue;
        ++finished;
        // If an unfinished racer stood at index 1, the next finisher at index 2 would be only the
        // second one counted, and 2 would be compared with 1.
        EXPECT_EQ(static_cast<int>(i), finished - 1) << "no unfinished racer ranks above a finisher";
        // The reported distance stops at the race's length, although the car itself rolls on, as
        // the position check further down shows.
        EXPECT_FLOAT_EQ(racers[i]->PlayerDistance(), 250.0f);
        if (i > 0 && racers[i - 1]->IsPlayerFinish()) {
            // Equal times are allowed; only a later time ahead of an earlier one is wrong.
            EXPECT_LE(racers[i - 1]->PlayerTime(), racers[i]->PlayerTime());
        }
    }
    EXPECT_EQ(GameManagerOffline::sInstance->TotalFinish(), finished);

    const PlayerInfo* player = PlayerRacer();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->IsPlayerFinish());
    EXPECT_EQ(player->PlayerRank(), GameController::PlayerRank());
    EXPECT_GT(GameController::CoinCollected(), 0) << "coins lie on the racing line";
    EXPECT_EQ(GameController::CoinCollected() % 5, 0);
    // One is the stored purse and the other this race's takings; they agree only because the store
    // starts out empty.
    EXPECT_EQ(GameController::GetPlayerCoin(), GameController::CoinCollected()) << "a fresh store holds this race's coins";
    EXPECT_EQ(LabelText("HUD/Coins/Text Coin"), FormatThousands(GameController::GetPlayerCoin()))
        << "the HUD behind the result panel shows the coins of the last pickups too";
    // The car rolled out past the line and the camera went with it, keeping it in the left half
    // rather than behind the rank panel.
    const eng::GameObject* car = eng::FindWithTag("Player");
    ASSERT_NE(car, nullptr);
    EXPECT_GT(car->Position().x, 250.5f) << "it rolled on";
    // The camera's centre stands about 5 units ahead of the car, which puts the car left of the
    // middle.
    EXPECT_NEAR(eng::Camera::Main()->gameObject().Position().x - car->Position().x, 5.0f, 0.5f);

    // The result panel as the player reads it, and the summary line of --exit-after-race.
    EXPECT_EQ(LabelText("HUD/PanelFinish/Card/Text Title"), FinishController::RankText(player->PlayerRank()) + " Rank");
    EXPECT_EQ(LabelText("HUD/PanelFinish/Card/Text Coin"),
              "Coin Collected: $" + std::to_string(GameController::CoinCollected()));
    // This parse throws on malformed text, which the framework reports as a failure, so no check
    // for a discarded value is needed.
    const nlohmann::json summary = nlohmann::json::parse(RaceSummaryJson());
    EXPECT_EQ(summary["map"], 0);
    EXPECT_EQ(summary["distance"], 250);
    EXPECT_EQ(summary["rank"], player->PlayerRank());
    EXPECT_EQ(summary["coins"], GameController::CoinCollected());
    ASSERT_EQ(summary["racers"].size(), 6u);
    // The summary lists the racers in rank order, not in the order of sVehicles.
    for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(summary["racers"][i]["rank"], static_cast<int>(i) + 1);
}

TEST_F(TrackTest, AVehicleThatFallsBelowTheGroundIsPutBackAtTheStart) {
    StartRace({.race = 3, .distance = 500, .enemies = 1});
    Seconds(6.0);
    eng::GameObject* player = eng::FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    const std::string source = TrackResourcePath(3) + ".json";
    // The zone's place is read from the track's own file, so the test follows the track if its
    // floor is moved.
    const auto layout = LoadTrackLayoutFile((eng::Resources::Root() / source).string(), source);
    // Fatal, because the second zone is used right below.
    ASSERT_TRUE(layout && layout->respawnZones.size() >= 2);
    // As if it had tunnelled through the ground: inside the net below the terrain's floor.
    const eng::Vec2 under = layout->respawnZones[1].Center();
    // Only the height changes and x is kept, so the vehicle can get back near x = 0 only by being
    // put there.
    player->Position({player->Position().x, under.y, 0.0f});
    // A few frames let the physics notice the contact and the vehicle be moved.
    Frames(10);
    EXPECT_LT(player->Position().x, 2.0f);
    EXPECT_GT(player->Position().y, -5.0f) << "back on the start line, not lost under the track";
}

TEST_F(TrackTest, TheResultPanelRestartsTheTrackAndGoesBackToTheMenu) {
    StartRace({.race = 4, .distance = 250, .enemies = 1});
    ASSERT_TRUE(RunUntil([] { return IsShown("HUD/PanelFinish"); }, 120.0));
    Frames(1);
    Object("HUD/PanelFinish/Card/ButtonRestart")->GetComponent<eng::Button>()->Click();
    Frames(2);
    // Scene names count from 1 and tracks from 0, so race 4 is Map_5.
    EXPECT_EQ(engine->ActiveScene().Name(), "Map_5");
    EXPECT_FALSE(IsShown("HUD/PanelFinish"));
    EXPECT_TRUE(IsShown("HUD/PanelCountdown")) << "a new race counts down";
    // Rank 0 means not finished; the value of the race before must not carry over into the new
    // one.
    EXPECT_EQ(GameController::PlayerRank(), 0);
    // The player and one opponent. A larger number would mean that vehicles of the old scene were
    // still listed.
    EXPECT_EQ(GameManagerOffline::sVehicles.size(), 2u);

    // The new race is driven to its end as well, since the menu button belongs to the result
    // panel.
    ASSERT_TRUE(RunUntil([] { return IsShown("HUD/PanelFinish"); }, 120.0));
    Frames(1);
    Object("HUD/PanelFinish/Card/ButtonMenu")->GetComponent<eng::Button>()->Click();
    Frames(2);
    EXPECT_EQ(engine->ActiveScene().Name(), "MainScene");
}

// The gas and brake flags can each be held by a key or by a finger. The inputs are made to
// overlap, so the test shows that letting go of one source does not cancel another.
TEST_F(TrackTest, KeyboardAndBothPedalsHeldTogetherDriveTheSameFlags) {
    StartRace({.race = 1, .distance = 250, .enemies = 0}, /*autodrive=*/false);
    input->InjectKey(eng::Key::Right, true);
    Frames(1);
    EXPECT_TRUE(GameController::IsGasPressed()) << "gas may be held through the countdown";
    // Off the start line: the vehicle lets go of the brake while it stands behind it.
    ASSERT_TRUE(RunUntil([] { return GameController::Distance() > 3.0f; }, 8.0));

    // The finger goes down before the key goes up, so at no moment is the gas without a holder.
    input->InjectPointer(1, kGasPedal, true);
    input->InjectKey(eng::Key::Right, false);
    Frames(1);
    EXPECT_TRUE(GameController::IsGasPressed()) << "the finger still holds the on-screen pedal";
    // A second pointer number stands for a second finger; reusing 1 would move the first one off
    // the gas.
    input->InjectPointer(2, kBrakePedal, true);
    Frames(1);
    EXPECT_TRUE(GameController::IsGasPressed());
    EXPECT_TRUE(GameController::IsBrakePressed()) << "two fingers hold both pedals";
    input->InjectPointer(1, kGasPedal, false);
    input->InjectPointer(2, kBrakePedal, false);
    Frames(1);
    EXPECT_FALSE(GameController::IsGasPressed());
    EXPECT_FALSE(GameController::IsBrakePressed());
    // With both pedals released, the brake flag can now come from the key alone.
    input->InjectKey(eng::Key::A, true);
    Frames(1);
    EXPECT_TRUE(GameController::IsBrakePressed());
}

// The platform's events as a phone sends them: leaving the screen in the middle of a race
// pauses it behind its options panel, holds the sound and writes the save; coming back keeps the
// race paused with the sound going on; a LAN race is not paused for the others.
TEST_F(TrackTest, LeavingTheScreenPausesTheRaceSilencesItAndSavesButALanRaceRunsOn) {
    // With the manual backend the test asks for the sound itself through Render, so it can measure
    // how loud it is.
    eng::AudioSystem audio(eng::AudioSystem::Backend::Manual);
    AppLifecycle life;
    engine->AddSystem(&life);
    // The destructor takes the system out of the engine on every way out, including a failed
    // ASSERT. Being declared after life, it runs before life is destroyed, so the engine is not
    // left with a pointer to a dead object.
    struct Remove {
        eng::Engine& e;
        AppLifecycle& l;
        ~Remove() { e.RemoveSystem(&l); }
    } remove{*engine, life};
    // The process number in the name keeps test processes running side by side from using the same
    // file.
    const std::filesystem::path save = std::filesystem::temp_directory_path() /
                                       ("crest_life_" + std::to_string(::getpid()) + ".json");
    std::filesystem::remove(save);
    ASSERT_TRUE(eng::PreferenceStore::Global().Open(save));
    // Renders 2048 stereo frames, hence twice as many samples, and returns the largest deflection;
    // 0 means complete silence. Each sample is widened to int because 16 bits cannot hold the
    // positive value of -32768.
    auto loudest = [&] {
        std::vector<std::int16_t> out(2 * 2048);
        audio.Render(out.data(), 2048);
        int peak = 0;
        for (std::int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
        return peak;
    };

    StartRace({.race = 2, .distance = 250, .enemies = 2}, /*autodrive=*/false);
    Seconds(4.0);
    input->InjectKey(eng::Key::D, true);
    Seconds(2.0);
    ASSERT_TRUE(GameController::IsRaceStarted());
    ASSERT_TRUE(GameController::IsGasPressed());
    ASSERT_GT(loudest(), 0) << "engine and music are heard";
    // A value set just before leaving: finding it in the file below shows that going to the
    // background wrote the store.
    eng::PreferenceStore::Global().SetInt("lastThing", 42);

    input->InjectAppEvent(eng::AppEvent::Background);
    Frames(2);
    EXPECT_TRUE(IsShown("HUD/PanelOption"));
    EXPECT_EQ(eng::Time::TimeScale(), 0.0f);
    // The test has not released the key, so only the event can have cleared the flag.
    EXPECT_FALSE(GameController::IsGasPressed()) << "the held key is let go";
    EXPECT_EQ(loudest(), 0);
    std::ifstream file(save);
    const std::string onDisk((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(onDisk.find("lastThing"), std::string::npos) << "the save is on the disk";
    // The clock is read after the pause has taken hold, then compared after 60 more frames.
    const float clock = GameController::RaceTime();
    Frames(60);
    EXPECT_EQ(GameController::RaceTime(), clock);

    input->InjectAppEvent(eng::AppEvent::LowMemory);  // the caches let go; the race draws on
    input->InjectAppEvent(eng::AppEvent::Foreground);
    Frames(2);
    EXPECT_GT(loudest(), 0) << "the music goes on";
    EXPECT_TRUE(IsShown("HUD/PanelOption")) << "back to the paused race";
    // Coming back brings the sound but not the race: the time scale stays 0 until the player
    // resumes.
    EXPECT_EQ(eng::Time::TimeScale(), 0.0f);
    EXPECT_EQ(GameController::RaceTime(), clock);

    // The same race as a LAN race: it goes on for the others, this player's car lets go.
    Tap("HUD/PanelOption/Card/ButtonResume");
    ASSERT_FALSE(IsShown("HUD/PanelOption"));
    GameController::IsMultiplayer(true);
    // The key was never lifted while the event let go of the gas, so it is released and pressed
    // anew to get a fresh press.
    input->InjectKey(eng::Key::D, false);
    Frames(1);
    input->InjectKey(eng::Key::D, true);
    Frames(10);
    ASSERT_TRUE(GameController::IsGasPressed());
    const float lanClock = GameController::RaceTime();
    input->InjectAppEvent(eng::AppEvent::Background);
    Frames(30);
    EXPECT_FALSE(IsShown("HUD/PanelOption"));
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
    EXPECT_GT(GameController::RaceTime(), lanClock) << "the race goes on";
    // The race runs on, but the gas is still let go, or the car would keep accelerating with
    // nobody at the screen.
    EXPECT_FALSE(GameController::IsGasPressed());
    input->InjectAppEvent(eng::AppEvent::Foreground);
    Frames(1);
    // This flag is static and would otherwise still be set in the next test's race.
    GameController::IsMultiplayer(false);
    // The store moves back to memory before its file is deleted, so later changes no longer go to
    // that file.
    eng::PreferenceStore::Global().OpenInMemory();
    std::filesystem::remove(save);
}

TEST_F(TrackTest, TheBackKeyPausesTheRaceAndResumeLetsItRunOn) {
    StartRace({.race = 2, .distance = 250, .enemies = 2});
    Seconds(6.0);
    ASSERT_TRUE(GameController::IsRaceStarted());
    input->InjectBack();
    Frames(2);  // the key opens the panel; the panel writes its summary in its first frame
    ASSERT_TRUE(IsShown("HUD/PanelOption"));
    EXPECT_EQ(eng::Time::TimeScale(), 0.0f);
    EXPECT_EQ(LabelText("HUD/PanelOption/Card/Text Option Map"), "Map: Desert (Single Player)");
    // StartRace was given no level here, so this also shows that the default is Easy.
    EXPECT_EQ(LabelText("HUD/PanelOption/Card/Text Option Enemy"), "Enemy: 2 (Easy)");
    const float clock = GameController::RaceTime();
    const float x = GameController::Distance();
    Frames(60);
    EXPECT_EQ(GameController::RaceTime(), clock) << "the clock stands while paused";
    EXPECT_EQ(GameController::Distance(), x) << "so does the player's vehicle";

    // The click goes straight to the button, with no pointer position involved.
    Object("HUD/PanelOption/Card/ButtonResume")->GetComponent<eng::Button>()->Click();
    Frames(30);
    EXPECT_FALSE(IsShown("HUD/PanelOption"));
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
    EXPECT_GT(GameController::RaceTime(), clock);
}

TEST_F(TrackTest, TheDrivingAidCallsTheFuelServiceWhenTheTankRunsDry) {
    StartRace({.race = 0, .distance = 500, .enemies = 0});
    Seconds(5.0);
    // Nearly empty rather than empty, so that driving uses up the rest and the tank runs dry in
    // the ordinary way.
    GameController::Fuel(1);
    ASSERT_TRUE(RunUntil([] { return GameController::TotalRefuel() == 1; }, 20.0))
        << "the out-of-fuel panel's service is called";
    EXPECT_FALSE(IsShown("HUD/PanelFuelEmpty")) << "the control vanishes when pressed";
    // The limit of 7 s leaves 1.5 s to spare over the tanker's 5.5 s.
    ASSERT_TRUE(RunUntil([] { return GameController::Fuel() > 150; }, 7.0)) << "the tanker fills up after 5.5 s";
    const float x = GameController::Distance();
    Seconds(3.0);
    // More than 5 m in 3 s, so a car merely settling or creeping does not pass.
    EXPECT_GT(GameController::Distance(), x + 5.0f) << "and the aid drives on";
}

// What every track scene holds, track by track.
class EveryTrack : public TrackTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryTrack, HoldsTheRaceObjectsAndItsThemeEffects) {
    const int track = GetParam();
    StartRace({.race = track, .distance = 750, .enemies = 5}, /*autodrive=*/false);
    Frames(2);
    eng::GameObject* start = eng::FindWithTag("Respawn");
    ASSERT_NE(start, nullptr);
    // Several objects carry this tag and the lookup gives one of them, so which comes first
    // decides where vehicles are put.
    EXPECT_EQ(start->Name(), "Start") << "the race manager's spawn point comes before the respawn zones";
    EXPECT_NEAR(start->Position().x, 0.0f, 1.0f);

    eng::GameObject* ground = eng::FindObject("Ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(ground->CompareTag("Collidable"));
    const auto* chain = ground->GetComponent<eng::ChainCollider2D>();
    ASSERT_NE(chain, nullptr);
    // The ground must reach behind the start grid and past the longest race, even though this race
    // is only 750 m.
    EXPECT_LE(chain->Points().front().x, -30.0f);
    EXPECT_GE(chain->Points().back().x, 1020.0f) << "1000 m and the roll-out past the line";

    EXPECT_FLOAT_EQ(eng::FindObject("Finish Line")->Position().x, 750.0f);
    ASSERT_NE(eng::FindWithTag("GameController"), nullptr);
    EXPECT_NE(eng::FindWithTag("GameController")->GetComponent<CarServiceController>(), nullptr);
    EXPECT_EQ(GameManagerOffline::sVehicles.size(), 6u);
    EXPECT_NE(eng::FindWithTag("Player"), nullptr);

    const bool snowOrRain = eng::FindObject("Snow") || eng::FindObject("Rain");
    const std::string name(Catalogue::MapName(track));
    // Comparing the two truths works both ways: it fails if the weather is missing on these two
    // tracks and if it turns up on another one.
    EXPECT_EQ(snowOrRain, name == "Snowland" || name == "Mountain") << "snow on Snowland, rain on the mountain";
    if (snowOrRain) {
        eng::GameObject* weather = eng::FindObject("Snow") ? eng::FindObject("Snow") : eng::FindObject("Rain");
        EXPECT_NE(weather->GetComponent<SnowRain>(), nullptr);
    }
    EXPECT_EQ(engine->FindObjectOfType<DarknessOverlay>() != nullptr, name == "Cave");
    if (name == "Space") {
        // Gravity points down and is negative, so a greater value is a weaker pull: -5 would pass
        // and -9.81 would not.
        EXPECT_GT(physics->Gravity().y, -9.0f) << "lower gravity in space";
    } else {
        EXPECT_FLOAT_EQ(physics->Gravity().y, -9.81f);
    }
}

// Range leaves out its upper end, so the tracks are 0 to kPlayableMaps - 1.
INSTANTIATE_TEST_SUITE_P(Tracks, EveryTrack, ::testing::Range(0, Catalogue::kPlayableMaps),
                         [](const ::testing::TestParamInfo<int>& track) {
                             // The name becomes part of the test's name, so each must be unique
                             // and made of letters, digits or underscores.
                             return std::string(Catalogue::MapName(track.param));
                         });
