/*
 * Puts the title screen together: basic scene pieces first, then the canvas with its backdrop,
 * car, logo, tagline, buttons and version label, then the quit popup and the lobby controller. The
 * button listeners run long after BuildTitleScene has returned, so they capture checked references
 * by value and look their target up on each click. TitleMotion is attached at the end and given
 * the logo, the car and the car's resting place, which it animates every frame.
 */
#include "scenes/TitleScene.h"

#include <cmath>
#include <memory>

#include "ads/AdsManagerScript.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/FocusScope.h"
#include "menus/SettingScript.h"
#include "scenes/LobbyScreens.h"
#include "scenes/MenuKit.h"
#include "scenes/SceneCommon.h"
#include "state/GameController.h"

namespace scenes {
namespace {

// Gives the title some life: the logo breathes and the car bobs on its crest as if idling.
class TitleMotion : public eng::Component {
public:
    eng::ObjectRef logo;
    eng::ObjectRef car;
    // The bob is written as an offset from this point each frame, not added to the current
    // position, so it can't drift.
    eng::Vec2 carRest;

protected:
    void OnUpdate() override {
        // Unscaled time keeps the motion going whatever the game's time scale is.
        const float t = static_cast<float>(eng::Time::UnscaledNow());
        if (eng::GameObject* l = logo.Get()) {
            // Stays between 0.975 and 1.025; one breath takes 2π / 2.2, about 2.9 seconds.
            const float s = 1.0f + 0.025f * std::sin(t * 2.2f);
            l->LocalScale({s, s});
        }
        if (eng::GameObject* c = car.Get()) {
            auto& rt = eng::RectTransform::Of(*c);
            // The absolute value makes the car hop from 0 to 3 units above its rest and never dip
            // below it into the road. It also doubles the rhythm to roughly 2.9 hops a second,
            // while the tilt below swings at half the sine's rate.
            rt.anchoredPosition = {carRest.x, carRest.y + 3.0f * std::abs(std::sin(t * 9.0f))};
            c->LocalRotation(0.8f * std::sin(t * 4.5f));
        }
    }
};

eng::GameObject& BuildQuitPanel(eng::GameObject& canvas) {
    eng::GameObject* card = nullptr;
    // The close callback has to be handed to Popup before the panel exists. This shared holder is
    // captured empty and filled in right after the call; every copy of the callback sees the same
    // holder.
    auto self = std::make_shared<eng::ObjectRef>();
    auto close = [self] {
        // The sound is optional: without a controller the panel still closes.
        if (GameController* c = GameController::Instance()) c->PlaySoundFile(GameController::SOUND_UI_CLOSE);
        if (eng::GameObject* o = self->Get()) o->SetActive(false);
    };
    // Popup must fill in card, since it is dereferenced at once for the texts and buttons.
    eng::GameObject& panel = kit::Popup(canvas, "PanelQuit", {640.0f, 400.0f}, &card, close);
    *self = &panel;
    eng::Label& title = kit::Title(*card, "Title", "LEAVING ALREADY?", 44.0f);
    title.color = kit::kGold;
    kit::Place(title.gameObject(), {0.5f, 1.0f}, {0.0f, -64.0f}, {600.0f, 64.0f});
    eng::Label& text = kit::Ink(*card, "Text", "The hills will be waiting for you.", 30.0f);
    kit::Place(text.gameObject(), {0.5f, 0.5f}, {0.0f, 30.0f}, {560.0f, 80.0f});
    eng::Button& stay = CreateMenuButton(*card, "ButtonStay", "ButtonGreen", "PLAY ON", 36.0f);
    // Centres at -140 and 140 with a width of 250 put the inner edges at -15 and 15, a gap of 30
    // between the buttons.
    kit::Place(stay.gameObject(), {0.5f, 0.0f}, {-140.0f, 44.0f}, {250.0f, 92.0f}, {0.5f, 0.0f});
    stay.onClick.AddListener(close);
    eng::Button& leave = CreateMenuButton(*card, "ButtonQuit", "ButtonRed", "QUIT", 36.0f);
    kit::Place(leave.gameObject(), {0.5f, 0.0f}, {140.0f, 44.0f}, {250.0f, 92.0f}, {0.5f, 0.0f});
    leave.onClick.AddListener([] { GameController::QuitApplication(); });
    // Relies on Popup having put a FocusScope on the panel; the pointer is not checked. Starting
    // on the stay button means a hasty confirm keeps the game running.
    panel.GetComponent<eng::FocusScope>()->defaultSelection = &stay;
    return panel;
}

}  // namespace

void BuildTitleScene(eng::Scene& scene) {
    eng::Ref<GameController> gc(&CreateSceneBasics(scene, SceneMusic::Menu));
    // The menu's banner would cover the quit control in the top corner when the player comes back.
    auto& ads = scene.CreateObject("AdsManager").AddComponent<AdsManagerScript>();
    ads.isBanner = false;
    ads.isInterstitial = false;

    eng::GameObject& canvas = eng::CreateCanvas("Canvas");
    eng::GameObject& backdrop = CreateBackdrop(canvas, "Sprites/Title/Background");

    // The art is drawn for 1920x1080; on the 1280x720 canvas everything is two thirds. The car
    // rides on the backdrop so that it stays on the road at every screen shape.
    eng::Image& car = eng::CreateImage(backdrop, "TitleCar", eng::Sprites::Load("Sprites/Title/TitleCar"));
    car.raycastTarget = false;
    const eng::Vec2 carRest{-375.0f, -74.0f};
    eng::RectTransform::Of(car.gameObject()).Place({0.5f, 0.5f}, carRest, {267.0f, 147.0f});

    eng::Image& logo = eng::CreateImage(canvas, "Logo", eng::Sprites::Load("Sprites/Title/Logo"));
    logo.raycastTarget = false;
    // The 800x200 box below is a limit, not the final shape: the picture keeps its own proportions
    // inside it.
    logo.preserveAspect = true;
    eng::RectTransform::Of(logo.gameObject()).Place({0.5f, 1.0f}, {0.0f, -150.0f}, {800.0f, 200.0f});

    eng::Label& tagline = eng::CreateLabel(canvas, "Tagline", "<b>Over the hills, first to the flag</b>", 30.0f);
    tagline.shadowOffset = {0.0f, -2.0f};
    eng::RectTransform::Of(tagline.gameObject()).Place({0.5f, 1.0f}, {0.0f, -275.0f}, {900.0f, 50.0f});

    eng::Button& single = CreateMenuButton(canvas, "ButtonSinglePlayer", "ButtonGreen", "Single Player", 42.0f);
    eng::RectTransform::Of(single.gameObject()).Place({0.5f, 0.0f}, {0.0f, 250.0f}, {400.0f, 120.0f});
    single.onClick.AddListener([gc] {
        if (GameController* c = gc.Get()) c->StartMainScene(false);
    });

    eng::Button& multi = CreateMenuButton(canvas, "ButtonMultiplayer", "ButtonBlue", "Multiplayer", 42.0f);
    // 140 below the button above; at a height of 120 that leaves a gap of 20.
    eng::RectTransform::Of(multi.gameObject()).Place({0.5f, 0.0f}, {0.0f, 110.0f}, {400.0f, 120.0f});
    multi.onClick.AddListener([gc] {
        if (GameController* c = gc.Get()) c->StartMainScene(true);
    });

    // The back key and the quit control ask first: a stray back press does not end the game.
    auto& settings = canvas.AddComponent<SettingScript>();
    eng::Ref<SettingScript> settingsRef(&settings);
    eng::Button& quit = CreateIconButton(canvas, "ButtonQuit", "IconQuit");
    eng::RectTransform::Of(quit.gameObject()).Place({1.0f, 1.0f}, {-40.0f, -40.0f}, {96.0f, 96.0f}, {1.0f, 1.0f});
    quit.onClick.AddListener([settingsRef] {
        if (SettingScript* s = settingsRef.Get()) s->ShowQuitPanel();
    });

    eng::Label& version = eng::CreateLabel(canvas, "Version", "v" + eng::Platform::VersionText(), 24.0f);
    version.alignment = eng::HAlign::Left;
    version.color = eng::Color::White().WithAlpha(0.85f);
    version.shadowOffset = {0.0f, -2.0f};
    eng::RectTransform::Of(version.gameObject()).Place({0.0f, 0.0f}, {40.0f, 24.0f}, {300.0f, 40.0f}, {0.0f, 0.0f});

    canvas.AddComponent<eng::FocusScope>().defaultSelection = &single;
    // The quit listener above reaches the panel through the settings component, so it is assigned
    // here, before the scene can receive a click.
    settings.panelQuit = &BuildQuitPanel(canvas);

    BuildLobbyController(scene, false);
    auto& motion = canvas.AddComponent<TitleMotion>();
    motion.logo = &logo.gameObject();
    motion.car = &car.gameObject();
    // Must be the same point the car was placed at, or it would jump on the first update.
    motion.carRest = carRest;
}

}  // namespace scenes
