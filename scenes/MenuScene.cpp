#include "scenes/MenuScene.h"

#include <string>

#include "engine/input/Input.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "scenes/SceneCommon.h"
#include "state/Catalogue.h"
#include "state/Formatting.h"
#include "state/GameController.h"

namespace scenes {
namespace {

// The back key returns to the title, like the back control.
class MenuBackKey : public eng::Component {
public:
    eng::Ref<GameController> controller;

protected:
    void OnUpdate() override {
        if (eng::Input::BackPressed())
            if (GameController* c = controller.Get()) c->LoadFirstScene();
    }
};

eng::Image& CreateCard(eng::GameObject& parent, const char* name, const std::string& caption, const std::string& title,
                       eng::SpriteRef picture, eng::Vec2 position) {
    eng::Image& card = eng::CreatePanel(parent, name, eng::Color::Hex(0xfff8ec), 28.0f);
    card.shadowOffset = {0.0f, -8.0f};
    eng::RectTransform::Of(card.gameObject()).Place({0.5f, 0.5f}, position, {440.0f, 380.0f});

    eng::Label& captionLabel = eng::CreateLabel(card.gameObject(), "Caption", caption, 26.0f, eng::Color::Hex(0x8a7a6a));
    eng::RectTransform::Of(captionLabel.gameObject()).Place({0.5f, 1.0f}, {0.0f, -34.0f}, {400.0f, 40.0f});

    eng::Image& frame = eng::CreatePanel(card.gameObject(), "PictureFrame", eng::Color::Hex(0xbfe3f5), 20.0f);
    eng::RectTransform::Of(frame.gameObject()).Place({0.5f, 0.5f}, {0.0f, 10.0f}, {392.0f, 220.0f});
    eng::Image& image = eng::CreateImage(frame.gameObject(), "Picture", std::move(picture));
    image.preserveAspect = true;
    image.raycastTarget = false;
    eng::RectTransform::Of(image.gameObject()).Stretch(8.0f, 8.0f, 8.0f, 8.0f);

    eng::Label& titleLabel =
        eng::CreateLabel(card.gameObject(), "Title", "<b>" + title + "</b>", 38.0f, eng::Color::Hex(0x2b2233));
    eng::RectTransform::Of(titleLabel.gameObject()).Place({0.5f, 0.0f}, {0.0f, 42.0f}, {400.0f, 56.0f});
    return card;
}

}  // namespace

void BuildMenuScene(eng::Scene& scene) {
    eng::Ref<GameController> gc(&CreateSceneBasics(scene, SceneMusic::Menu));

    eng::GameObject& canvas = eng::CreateCanvas("Canvas");
    CreateBackdrop(canvas, "Sprites/Title/Background");
    eng::Image& shade = eng::CreatePanel(canvas, "Shade", eng::Color::Hex(0x14213d, 0.35f));
    shade.raycastTarget = false;

    // Top bar: back, the screen's title, the coin balance.
    eng::Button& back = CreateIconButton(canvas, "ButtonBack", "IconBack");
    eng::RectTransform::Of(back.gameObject()).Place({0.0f, 1.0f}, {40.0f, -40.0f}, {96.0f, 96.0f}, {0.0f, 1.0f});
    back.onClick.AddListener([gc] {
        if (GameController* c = gc.Get()) c->LoadFirstScene();
    });

    const bool multiplayer = GameController::IsMultiplayer();
    eng::Label& heading = eng::CreateLabel(canvas, "Heading", multiplayer ? "<b>Multiplayer</b>" : "<b>Race Setup</b>", 56.0f);
    heading.outlineWidth = 3.0f;
    eng::RectTransform::Of(heading.gameObject()).Place({0.5f, 1.0f}, {0.0f, -88.0f}, {700.0f, 80.0f});

    eng::Image& coinPill = eng::CreatePanel(canvas, "CoinPill", eng::Color::Hex(0x2b2233, 0.7f), 30.0f);
    eng::RectTransform::Of(coinPill.gameObject()).Place({1.0f, 1.0f}, {-40.0f, -52.0f}, {260.0f, 64.0f}, {1.0f, 1.0f});
    eng::Image& coin = eng::CreateImage(coinPill.gameObject(), "Coin", eng::Sprites::Load("Sprites/UI/Coin"));
    eng::RectTransform::Of(coin.gameObject()).Place({0.0f, 0.5f}, {10.0f, 0.0f}, {52.0f, 52.0f}, {0.0f, 0.5f});
    eng::Label& coins = eng::CreateLabel(coinPill.gameObject(), "TextCoin",
                                         "<b>" + GameController::PlayerCoinToString() + "</b>", 34.0f);
    coins.alignment = eng::HAlign::Right;
    eng::RectTransform::Of(coins.gameObject()).Stretch(70.0f, 0.0f, 22.0f, 0.0f);

    GameController::GetMapIdx();  // the track lookups follow the index last read
    const int vehicle = GameController::GetVehicleID();
    CreateCard(canvas, "TrackCard", "Track", gc->MapName(),
               eng::Sprites::Load(GameController::FOLDER_MAPS + gc->MapID()), {-240.0f, 40.0f});
    CreateCard(canvas, "VehicleCard", "Vehicle", std::string(Catalogue::VehicleName(vehicle)),
               eng::Sprites::Load(GameController::FOLDER_VEHICLES_FULL + Catalogue::VehicleTemplateName(vehicle)),
               {240.0f, 40.0f});

    const std::string details = std::to_string(GameController::MapDistance()) + " m   \xC2\xB7   " +
                                std::to_string(GameController::TotalEnemies()) + " opponents   \xC2\xB7   " +
                                GameController::EnemyLevelToString();
    eng::Label& detailLabel = eng::CreateLabel(canvas, "Details", details, 30.0f);
    detailLabel.shadowOffset = {0.0f, -2.0f};
    eng::RectTransform::Of(detailLabel.gameObject()).Place({0.5f, 0.0f}, {0.0f, 178.0f}, {900.0f, 44.0f});

    eng::Button& start = CreateMenuButton(canvas, "ButtonStart", "ButtonGreen", "Start Race", 44.0f);
    eng::RectTransform::Of(start.gameObject()).Place({0.5f, 0.0f}, {0.0f, 80.0f}, {400.0f, 120.0f});
    start.onClick.AddListener([gc] {
        if (GameController* c = gc.Get()) c->LoadMapScene(false);
    });

    canvas.AddComponent<MenuBackKey>().controller = gc;
}

}  // namespace scenes
