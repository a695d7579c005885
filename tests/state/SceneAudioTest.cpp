// Scene changes, pausing, panels, the controller's sounds and the music player across scenes.
#include <string>
#include <vector>

#include "StateFixture.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Toggle.h"
#include "state/Persistent.h"

namespace {

// A source without a clip gives "none", so a failed check prints readable text instead of
// following a null clip.
std::string ClipPath(const eng::AudioSource& source) { return source.Clip() ? source.Clip()->path : "none"; }

TEST_F(StateTest, EverySceneLoadRefillsTheTankAndRunsAtNormalSpeed) {
    Enter("MainScene");
    // Values that a load must reset are first moved away from their defaults, next to two race
    // counters that must come through unchanged.
    GameController::Fuel(3);
    GameController::IsGasPressed(true);
    GameController::IsBrakePressed(true);
    GameController::CoinCollected(7);
    GameController::PlayerRank(2);
    GameController::Pause();
    EXPECT_EQ(eng::Time::TimeScale(), 0.0f);

    // This only requests the load. The old scene stays active until the end of the frame, so
    // checks made before FinishLoad would still see MainScene.
    Controller().LoadMapScene(false);
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "Map_1");
    // The scene name alone would not prove this: Instance could still point at the controller of
    // the scene that was left.
    EXPECT_EQ(Controller().gameObject().OwnerScene().Name(), "Map_1") << "the new scene's controller claims Instance";
    EXPECT_EQ(GameController::Fuel(), 180);
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(GameController::IsGasPressed());
    EXPECT_FALSE(GameController::IsBrakePressed());
    EXPECT_EQ(GameController::CoinCollected(), 7) << "the last race's counters wait for the HUD's reset";
    EXPECT_EQ(GameController::PlayerRank(), 2);

    // The options panel pauses a race; the menu it leads to must run.
    GameController::Pause();
    // The last load left the tank at 180, so without emptying it the check after the next load
    // would prove nothing.
    GameController::Fuel(0);
    Controller().LoadMainScene();
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "MainScene");
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
    EXPECT_EQ(GameController::Fuel(), 180);

    GameController::Pause();
    GameController::Resume();
    EXPECT_EQ(eng::Time::TimeScale(), 1.0f);
}

TEST_F(StateTest, SceneOperationsGoWhereTheirNamesSay) {
    Enter("FirstScene");
    EXPECT_FALSE(eng::Platform::IsScreenKeptAwake()) << "the title follows the system's sleep setting";

    // The argument becomes the multiplayer flag, which is checked along with the scene.
    Controller().StartMainScene(true);
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "MainScene");
    EXPECT_TRUE(GameController::IsMultiplayer());
    EXPECT_TRUE(eng::Platform::IsScreenKeptAwake());

    // The track comes from the cached index, set here by the shop's write.
    GameController::SetMapIdx(3);
    // Scene names count from 1, so cached index 3 loads "Map_4".
    Controller().LoadMapScene(true);
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "Map_4");
    EXPECT_TRUE(GameController::IsMultiplayer()) << "a locally loaded track stays multiplayer";

    GameController::IsMultiplayer(false);
    // The scene has the same name before and after a reload, so the name cannot show that anything
    // happened. This reference turns false once its object is destroyed, which does.
    eng::ObjectRef oldController(&Controller().gameObject());
    GameController::ReloadScene();
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "Map_4");
    EXPECT_FALSE(oldController) << "a reload builds the scene anew";
    // The tracks start at build index 2, so Map_4 has 2 + 3 = 5.
    EXPECT_EQ(engine->ActiveScene().BuildIndex(), 5);

    Controller().LoadFirstScene();
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "FirstScene");
    EXPECT_FALSE(eng::Platform::IsScreenKeptAwake());

    // The next scene is found by build order, 0 to 1 to 2, and not by the chosen track: the second
    // step lands on Map_1 although the track index is still 3.
    GameController::LoadNextScene();
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "MainScene");
    GameController::LoadNextScene();
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "Map_1");

    // This way back to the menu must also leave the stop-connection flag raised.
    Controller().RestartToMainScene();
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "MainScene");
    EXPECT_TRUE(GameController::IsStopConnection());

    GameController::LoadScene("Map_6");
    FinishLoad();
    EXPECT_EQ(ActiveScene(), "Map_6");
}

TEST_F(StateTest, MusicPlayerSurvivesScenesAndSwitchesOnlyWhenTheSceneWantsTheOtherClip) {
    struct Step {
        const char* scene;
        int clipNumber;
        const std::string* clip;
    };
    // The list holds changes in both directions as well as neighbours that want the same clip,
    // such as Map_1 and Map_2.
    const std::vector<Step> steps{
        {"FirstScene", 0, &GameController::SOUND_MUSIC_MENU}, {"MainScene", 0, &GameController::SOUND_MUSIC_MENU},
        {"Map_1", 1, &GameController::SOUND_MUSIC_PLAY},      {"Map_2", 1, &GameController::SOUND_MUSIC_PLAY},
        {"MainScene", 0, &GameController::SOUND_MUSIC_MENU},
    };
    GameMusic* player = nullptr;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.scene);
        Enter(step.scene);
        // Each scene builds its own tagged music object, so a count of one after entering shows
        // that the newcomer has been removed.
        EXPECT_EQ(eng::FindObjectsWithTag("GameMusic").size(), 1u);
        // The pointer is taken in the first scene and compared in the later ones, which catches a
        // player that was replaced by an equal one.
        if (!player) player = GameMusic::Instance();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(GameMusic::Instance(), player) << "the first player is kept, later copies go";
        EXPECT_EQ(GameMusic::ClipNumber(), step.clipNumber);
        EXPECT_EQ(ClipPath(*player->Source()), *step.clip);
        EXPECT_TRUE(player->Source()->IsPlaying());
        EXPECT_TRUE(player->Source()->Loop());
    }

    // Same number again: the running music is not touched (a stand-in clip stays in place).
    const eng::AudioClipRef standIn = GameController::LoadAudioClip(GameController::SOUND_WIN);
    player->Source()->Clip(standIn);
    player->Source()->Play();
    Enter("FirstScene");
    EXPECT_EQ(player->Source()->Clip(), standIn);

    // Music off: the clip still follows the scene, but nothing starts.
    GameController::IsEnableMusic(false);
    // The source is stopped by hand, so if music played in Map_3 it would have been started by the
    // scene change.
    player->Source()->Stop();
    Enter("Map_3");
    EXPECT_EQ(ClipPath(*player->Source()), GameController::SOUND_MUSIC_PLAY);
    EXPECT_FALSE(player->Source()->IsPlaying());
}

TEST_F(StateTest, MusicThatStoppedPlayingIsNotKeptDecoded) {
    Enter("MainScene");
    const eng::AudioClipRef menu = GameMusic::Instance()->Source()->Clip();
    ASSERT_NE(menu, nullptr);
    Enter("Map_1");
    const eng::AudioClipRef race = GameMusic::Instance()->Source()->Clip();
    // A cached clip would be handed out again as the same object, so getting a different one shows
    // that the entry was dropped when the music changed.
    EXPECT_NE(GameController::LoadAudioClip(GameController::SOUND_MUSIC_MENU), menu) << "the cache let go of it";
    Enter("MainScene");
    EXPECT_NE(GameController::LoadAudioClip(GameController::SOUND_MUSIC_PLAY), race);
    // Scenes that keep the same music keep the same samples.
    const eng::AudioClipRef again = GameMusic::Instance()->Source()->Clip();
    Enter("FirstScene");
    EXPECT_EQ(GameMusic::Instance()->Source()->Clip(), again);
}

TEST_F(StateTest, MusicSwitchesActAtOnce) {
    Enter("MainScene");
    eng::GameObject& switches = engine->CreateObject("Switches");
    auto& soundToggle = switches.AddComponent<eng::Toggle>();
    auto& musicToggle = switches.AddComponent<eng::Toggle>();
    auto& onOff = switches.AddComponent<GameMusicOnOff>();
    // Both toggles are wired up before the object goes live, because the component fills them from
    // the settings when it starts.
    onOff.toggleSound = &soundToggle;
    onOff.toggleMusic = &musicToggle;
    // Sound off with music on gives the two switches different states, so a mix-up between them
    // would be seen.
    GameController::IsEnableSound(false);
    engine->GoLive(switches);
    engine->RunFrame();
    EXPECT_FALSE(soundToggle.IsOn()) << "the switches show the settings";
    EXPECT_TRUE(musicToggle.IsOn());
    EXPECT_FALSE(GameController::IsToggleSound()) << "showing the settings is not a change";

    GameMusic& player = *GameMusic::Instance();
    // The toggle is moved without its callback, so the direct call to ToggleMusic is what acts. It
    // takes the new state from the toggle, which therefore has to be set first.
    musicToggle.SetIsOnWithoutNotify(false);
    onOff.ToggleMusic();
    EXPECT_FALSE(player.Source()->IsPlaying());
    EXPECT_FALSE(player.isPlaying);
    EXPECT_FALSE(GameController::IsEnableMusic());
    musicToggle.SetIsOnWithoutNotify(true);
    onOff.ToggleMusic();
    EXPECT_TRUE(player.Source()->IsPlaying());
    EXPECT_TRUE(player.isPlaying);
    EXPECT_TRUE(GameController::IsEnableMusic());

    // The flag was still false after the switches were merely filled in, so it is this change that
    // raises it.
    soundToggle.SetIsOnWithoutNotify(true);
    onOff.ToggleSound();
    EXPECT_TRUE(GameController::IsEnableSound());
    EXPECT_TRUE(GameController::IsToggleSound());
}

TEST_F(StateTest, WithSoundOffThePlayCallsTouchNothingButStopStillStops) {
    Enter("MainScene");
    eng::AudioSource& own = ControllerAudio();
    // A sound has to be running before the setting goes off, or the stop below would have nothing
    // to end.
    Controller().PlaySoundFileX(GameController::SOUND_WIN);
    ASSERT_TRUE(Controller().IsPlayingSound());

    GameController::IsEnableSound(false);
    // Stopping must ignore the setting; otherwise a sound that was playing when the player
    // switched sound off could not be ended.
    Controller().StopSound();
    EXPECT_FALSE(Controller().IsPlayingSound());

    // The three ways to play are tried with a different clip from the one already loaded. Finding
    // the win sound still in place shows that the calls return before they swap the clip, not just
    // before they start it.
    Controller().PlaySoundFileX(GameController::SOUND_FUEL);
    Controller().PlayAudioClip(GameController::LoadAudioClip(GameController::SOUND_FUEL));
    Controller().PlaySoundFile(GameController::SOUND_FUEL);
    EXPECT_FALSE(Controller().IsPlayingSound());
    EXPECT_EQ(ClipPath(own), GameController::SOUND_WIN);

    eng::GameObject& engineObject = engine->CreateObject("Engine sound");
    auto& other = engineObject.AddComponent<eng::AudioSource>();
    engine->GoLive(engineObject);
    // These values differ from the 0.9 and 0.5 passed below, so even a partial setup of the source
    // would be noticed.
    other.Volume(0.3f);
    other.Pitch(1.25f);
    Controller().PlayAudioSource(GameController::SOUND_FUEL, &other, 0.9f, 0.5f, true);
    EXPECT_EQ(other.Volume(), 0.3f);
    EXPECT_EQ(other.Pitch(), 1.25f);
    EXPECT_FALSE(other.Loop());
    EXPECT_EQ(other.Clip(), nullptr);
    EXPECT_FALSE(other.IsPlaying());

    // Panels still open and close; only their sound is skipped.
    eng::GameObject& panel = engine->CreateObject("Panel");
    engine->GoLive(panel);
    Controller().ClosePanel(&panel);
    EXPECT_FALSE(panel.ActiveSelf());
    Controller().OpenPanel(&panel);
    EXPECT_TRUE(panel.ActiveSelf());
    // A null panel has to be accepted; the check is simply that the call returns.
    Controller().OpenPanel(nullptr);
}

TEST_F(StateTest, PlayAudioSourceConfiguresAndStartsAnotherSource) {
    Enter("Map_1");
    eng::GameObject& object = engine->CreateObject("Engine sound");
    auto& source = object.AddComponent<eng::AudioSource>();
    engine->GoLive(object);
    struct Case {
        float volume;
        float expected;
    };
    // Volume is clamped to the range 0 to 1: 1.7 becomes 1, -0.2 becomes 0 and 0.4 is kept. The
    // pitch of 0.5 arrives unchanged.
    for (const Case c : {Case{1.7f, 1.0f}, Case{-0.2f, 0.0f}, Case{0.4f, 0.4f}}) {
        SCOPED_TRACE("volume " + std::to_string(c.volume));
        Controller().PlayAudioSource(GameController::SOUND_FUEL, &source, c.volume, 0.5f, true);
        EXPECT_EQ(source.Volume(), c.expected);
        EXPECT_EQ(source.Pitch(), 0.5f);
        EXPECT_TRUE(source.Loop());
        EXPECT_EQ(ClipPath(source), GameController::SOUND_FUEL);
        EXPECT_TRUE(source.IsPlaying());
    }
    // The vehicle's engine sound: an empty path keeps the source's own clip.
    source.Stop();
    source.Clip(GameController::LoadAudioClip(GameController::SOUND_WIN));
    Controller().PlayAudioSource("", &source, 1.0f, 0.5f, true);
    EXPECT_EQ(ClipPath(source), GameController::SOUND_WIN);
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(StateTest, PersistentKeepsItsFirstObjectForTheRun) {
    // The component sits on a child, so the test can tell whether the whole tree up to its root is
    // kept or just the object that carries it.
    engine->RegisterScene("Bench", -1, [](eng::Scene& scene) {
        eng::GameObject& root = scene.CreateObject("Keeper");
        scene.CreateObject("Child", &root).AddComponent<Persistent>();
    });
    Enter("Bench");
    eng::ObjectRef first(&Persistent::Instance()->gameObject().Root());
    // Each entry builds another Keeper with its Child and runs a frame, in which the copy has to
    // remove itself.
    for (int i = 0; i < 2; ++i) Enter("Bench");
    EXPECT_TRUE(first) << "the topmost object is kept";
    EXPECT_EQ(&Persistent::Instance()->gameObject().Root(), first.Get());
    int keepers = 0;
    // Looking at Instance alone would miss a copy that stayed alive beside it, so the objects
    // themselves are counted.
    engine->ForEachObject([&](eng::GameObject& o) { keepers += o.GetComponent<Persistent>() ? 1 : 0; });
    EXPECT_EQ(keepers, 1) << "each later copy destroys itself";
}

}  // namespace
