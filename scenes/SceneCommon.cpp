/*
 * Builds the objects and widgets that scenes have in common. CreateSceneBasics chains the camera,
 * the controller object and the music player, while the remaining helpers add a backdrop or a
 * button under a parent the caller supplies. The one piece of shared state is the flag set by
 * FirstSceneLeadsToRace; CreateMusicPlayer reads it while building, so it has to be set
 * beforehand.
 */
#include "scenes/SceneCommon.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "state/GameController.h"
#include "state/GameMusic.h"
#include "state/GameMusicOnOff.h"
#include "state/SaveNotice.h"
#include "state/SoundMix.h"

namespace scenes {

eng::GameObject& CreateMainCamera(eng::Scene& scene, eng::Color background) {
    eng::GameObject& camera = scene.CreateObject("Main Camera");
    camera.Tag("MainCamera");
    camera.LocalPosition({0.0f, 0.0f, -10.0f});
    camera.AddComponent<eng::Camera>().backgroundColor = background;
    return camera;
}

GameController& CreateGameControllerObject(eng::Scene& scene) {
    eng::GameObject& object = scene.CreateObject("GameController");
    object.Tag("GameController");
    // Added before the controller, so the object already has its audio source when GameController
    // is created.
    object.AddComponent<eng::AudioSource>();
    SaveNotice::CreateOnce(scene);
    return object.AddComponent<GameController>();
}

namespace {
bool g_FirstSceneLeadsToRace = false;
}  // namespace

void FirstSceneLeadsToRace(bool leads) { g_FirstSceneLeadsToRace = leads; }

void CreateMusicPlayer(eng::Scene& scene, SceneMusic music) {
    // Without an audio system the mix is skipped, but the player and the switch are still built.
    if (eng::AudioSystem* audio = eng::AudioSystem::Current()) SoundMix::ForScene(*audio, music == SceneMusic::Race);
    // The first scene's player must already hold the menu music: GameMusic's clip number starts
    // at 0, so a scene that wants the menu music loads nothing itself.
    eng::GameObject& player = scene.CreateObject("GameMusic");
    player.Tag("GameMusic");
    auto& source = player.AddComponent<eng::AudioSource>();
    // Megabytes of samples the race would replace before a note of them played.
    if (!g_FirstSceneLeadsToRace) source.Clip(eng::AudioClips::Load(GameController::SOUND_MUSIC_MENU));
    source.Loop(true);
    source.Volume(0.6f);
    source.Group(eng::AudioSystem::Group::Music);
    // A later scene's copy is thrown away by GameMusic and must not start a second loop first.
    source.PlayOnCreate(GameMusic::Instance() == nullptr && GameController::IsEnableMusic());
    // Added after the Instance() test above: at that point this player has no GameMusic of its
    // own, so a non-null instance means an earlier scene's player is still there.
    player.AddComponent<GameMusic>();

    // A separate object from the player, so this scene's music request does not go away with a
    // discarded player.
    eng::GameObject& switches = scene.CreateObject("MusicSwitch");
    // The enum's values are used directly as clip numbers (Menu 0, Race 1), so reordering
    // SceneMusic would change which music a scene asks for.
    switches.AddComponent<GameMusicOnOff>().clipNumber = static_cast<int>(music);
}

GameController& CreateSceneBasics(eng::Scene& scene, SceneMusic music) {
    CreateMainCamera(scene, eng::Color::Hex(0x4fb0ea));
    GameController& controller = CreateGameControllerObject(scene);
    CreateMusicPlayer(scene, music);
    return controller;
}

namespace {

// Scales the reference-sized backdrop to cover the canvas, which grows past 1280x720 on screens
// of other shapes (Canvas.h).
class BackdropCover final : public eng::Component {
protected:
    void OnStart() override { Fit(); }
    // Fitted again each frame, so the backdrop follows a change of screen size.
    void OnUpdate() override { Fit(); }

private:
    void Fit() {
        const eng::Vec2 canvas = eng::Canvas::CanvasSize(eng::Screen::Width(), eng::Screen::Height());
        // The larger ratio covers both directions; the smaller would leave bars. A 1600x720 canvas
        // gives 1.25 and 1.0, so the picture becomes 1600x900 and loses 180 units of height.
        const float s = std::max(canvas.x / eng::Canvas::kReferenceWidth, canvas.y / eng::Canvas::kReferenceHeight);
        gameObject().LocalScale({s, s});
    }
};

}  // namespace

eng::GameObject& CreateBackdrop(eng::GameObject& canvas, const char* sprite) {
    eng::Image& background = eng::CreateImage(canvas, "Background", eng::Sprites::Load(sprite));
    background.raycastTarget = false;
    // Placed at the fixed reference size rather than stretched to the canvas, because
    // BackdropCover's factor is worked out from that size.
    eng::RectTransform::Of(background.gameObject())
        .Place({0.5f, 0.5f}, {0.0f, 0.0f}, {eng::Canvas::kReferenceWidth, eng::Canvas::kReferenceHeight});
    background.gameObject().AddComponent<BackdropCover>();
    return background.gameObject();
}

eng::Button& CreateMenuButton(eng::GameObject& parent, const char* name, const char* sprite, const char* text,
                              float fontSize) {
    eng::Button& button =
        eng::CreateButton(parent, name, eng::Sprites::Load(std::string("Sprites/UI/") + sprite), text, fontSize);
    if (eng::GameObject* label = button.gameObject().Find("Text")) {
        // The bottom inset is 10 units more than the top one, which puts the label's middle 5
        // units above the button's.
        eng::RectTransform::Of(*label).Stretch(16.0f, 14.0f, 16.0f, 4.0f);
        if (auto* l = label->GetComponent<eng::Label>()) {
            l->bold = true;
            l->shadowOffset = {0.0f, -3.0f};
        }
    }
    return button;
}

eng::Button& CreateIconButton(eng::GameObject& parent, const char* name, const char* icon) {
    eng::Button& button = eng::CreateButton(parent, name, eng::Sprites::Load("Sprites/UI/RoundButton"));
    eng::Image& glyph = eng::CreateImage(button.gameObject(), "Icon", eng::Sprites::Load(std::string("Sprites/UI/") + icon));
    // The glyph lies over the button's own image, so it must let pointers through for a press on
    // the icon to reach the button.
    glyph.raycastTarget = false;
    // Keeps an icon that is not square from being distorted by the area the insets leave.
    glyph.preserveAspect = true;
    eng::RectTransform::Of(glyph.gameObject()).Stretch(22.0f, 26.0f, 22.0f, 18.0f);
    return button;
}

}  // namespace scenes
