#include "scenes/MenuScene.h"

#include <array>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/AdsManagerScript.h"
#include "engine/core/Engine.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/FocusSystem.h"
#include "engine/render/Screen.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Mask.h"
#include "engine/ui/UiFactory.h"
#include "engine/ui/UiSystem.h"
#include "menus/MapScrolling.h"
#include "menus/MapSelection.h"
#include "menus/MenuUIOffline.h"
#include "menus/PartUpgradeScript.h"
#include "menus/SnapScrolling.h"
#include "menus/VehicleSelection.h"
#include "scenes/MenuKit.h"
#include "scenes/MenuPopups.h"
#include "scenes/LobbyScreens.h"
#include "scenes/SceneCommon.h"
#include "state/Catalogue.h"
#include "state/Formatting.h"
#include "state/GameController.h"

namespace scenes {
namespace {

using namespace kit;
using eng::Color;
using eng::GameObject;
using eng::Vec2;

LobbyBuilder& Lobby() {
    static LobbyBuilder builder;
    return builder;
}

constexpr Vec2 kTrackCard{520.0f, 350.0f};
constexpr Vec2 kVehicleCard{440.0f, 300.0f};

// What Enter on a carousel item does: the unlock control of a locked item, else the card.
eng::Button* PrimaryControl(GameObject* item) {
    GameObject* card = item ? item->GetChild(0) : nullptr;
    if (!card) return nullptr;
    // By the lock itself: the unlock control is shown or hidden only in the card's first frame.
    if (auto* shop = card->GetComponent<ShopItem>(); shop && shop->IsLocked())
        if (GameObject* unlock = item->GetChild(1))
            if (auto* b = unlock->GetComponent<eng::Button>()) return b;
    return card->GetComponent<eng::Button>();
}

void FocusOn(eng::Selectable* s) {
    if (eng::FocusSystem* f = eng::FocusSystem::Current()) f->SetFocus(s);
}

// Moves the focus to the panel's natural control once the panel's items exist.
class PanelFocus : public eng::Component {
public:
    eng::Ref<SnapCarousel> tracks;
    eng::Ref<SnapCarousel> vehicles;
    eng::Ref<eng::Button> start;
    eng::Ref<eng::FocusScope> scope;
    int pending = -1;

protected:
    void OnUpdate() override {
        if (pending < 0) return;
        eng::Selectable* target = nullptr;
        if (pending == 1 && tracks) target = PrimaryControl(tracks->SelectedItem());
        if (pending == 2 && vehicles) target = PrimaryControl(vehicles->SelectedItem());
        if (pending == 0) target = start.Get();
        if (pending != 0 && !target) return;  // the carousel makes its items in its first frame
        pending = -1;
        eng::FocusScope* s = scope.Get();
        if (!s) return;
        s->defaultSelection = target;
        // A popup over the screen (the profile asking for a name) keeps the focus until it
        // closes, and then hands it here.
        if (eng::FocusSystem* f = eng::FocusSystem::Current(); f && target && target->IsActiveAndEnabled())
            f->SetFocusIn(*s, target);
    }
};

// The panel's big button says what it will do with the centred card: choose it, or unlock it.
class SelectCaption : public eng::Component {
public:
    eng::Ref<SnapCarousel> carousel;
    eng::Ref<eng::Label> label;

protected:
    void OnUpdate() override {
        SnapCarousel* c = carousel.Get();
        eng::Label* l = label.Get();
        GameObject* card = c && c->SelectedItem() ? c->SelectedItem()->GetChild(0) : nullptr;
        if (!l || !card) return;
        const auto* shop = card->GetComponent<ShopItem>();
        const char* says = shop && shop->IsLocked() ? "UNLOCK" : "SELECT";
        if (l->text != says) l->text = says;
        // Arrows reach the centred card only: a neighbour peeking in at the edge is what the
        // carousel's own steps are for, and Enter on it would buy what the player is not looking at.
        for (GameObject* item : c->Items())
            for (int i = 0; i < item->ChildCount(); ++i)
                if (auto* b = item->GetChild(i)->GetComponent<eng::Button>()) b->navigable = item == c->SelectedItem();
    }
};

// One line per vehicle template from the content; a vehicle it leaves out shows no line.
std::array<std::string, Catalogue::kVehicles> VehicleTaglines() {
    std::array<std::string, Catalogue::kVehicles> lines;
    const std::optional<nlohmann::json> doc = eng::Resources::LoadJson("Prefabs/Vehicles/Taglines");
    if (!doc || !doc->is_object()) return lines;
    for (int v = 0; v < Catalogue::kVehicles; ++v) {
        const auto it = doc->find(Catalogue::VehicleTemplateName(v));
        if (it != doc->end() && it->is_string()) lines[static_cast<std::size_t>(v)] = it->get<std::string>();
    }
    return lines;
}

// A vehicle card's last line says what the vehicle is good at: what the player buys with it.
// The name and the picture move up to make room.
void VehicleCardNote(GameObject& card, const std::string& note) {
    if (note.empty()) return;
    if (GameObject* picture = card.Find("Picture"))
        Place(*picture, {0.5f, 1.0f}, {0.0f, -18.0f}, {kVehicleCard.x - 36.0f, kVehicleCard.y - 122.0f}, {0.5f, 1.0f});
    if (GameObject* name = card.Find("Name")) Place(*name, {0.5f, 0.0f}, {0.0f, 62.0f}, {kVehicleCard.x - 40.0f, 44.0f});
    // A locked card's lock and price rise with the picture, clear of the name.
    if (GameObject* unlock = card.Parent() ? card.Parent()->GetChild(1) : nullptr) {
        if (GameObject* lock = unlock->Find("Lock")) Place(*lock, {0.5f, 0.5f}, {0.0f, 52.0f}, {110.0f, 110.0f});
        if (GameObject* coin = unlock->Find("Coin")) Place(*coin, {0.5f, 0.5f}, {0.0f, -36.0f}, {230.0f, 60.0f});
        if (GameObject* price = unlock->Find("Price")) Place(*price, {0.5f, 0.5f}, {24.0f, -36.0f}, {170.0f, 56.0f});
    }
    eng::Label& line = FitWidth(Ink(card, "Note", note, 22.0f, eng::HAlign::Center, kMuted));
    line.richText = false;
    Place(line.gameObject(), {0.5f, 0.0f}, {0.0f, 25.0f}, {kVehicleCard.x - 48.0f, 28.0f});
}

eng::Button& SelectButton(GameObject& panel, eng::Ref<SnapCarousel> carousel) {
    eng::Button& select = CreateMenuButton(panel, "ButtonSelect", "ButtonGreen", "SELECT", 40.0f);
    Place(select.gameObject(), {1.0f, 0.0f}, {-kMargin, kMargin}, {280.0f, 100.0f}, {1.0f, 0.0f});
    OnClick(select, [carousel] {
        if (SnapCarousel* c = carousel.Get())
            if (eng::Button* b = PrimaryControl(c->SelectedItem())) b->Click();
    });
    auto& caption = select.gameObject().AddComponent<SelectCaption>();
    caption.carousel = carousel;
    if (GameObject* text = select.gameObject().Find("Text")) caption.label = text->GetComponent<eng::Label>();
    return select;
}

// Arrows on a carousel item step the carousel and the focus follows to the new centre item.
void StepWithArrows(eng::Button& control, eng::Ref<SnapCarousel> carousel) {
    control.onMove = [carousel](eng::MoveDirection d) {
        SnapCarousel* c = carousel.Get();
        if (!c || c->Items().empty() || (d != eng::MoveDirection::Left && d != eng::MoveDirection::Right)) return false;
        const bool right = d == eng::MoveDirection::Right;
        c->SlidePrevNext(right);
        const int target = std::clamp(c->SelectedPanID() + (right ? 1 : -1), 0, c->PanCount() - 1);
        FocusOn(PrimaryControl(c->Items()[static_cast<std::size_t>(target)]));
        return true;
    };
}

// A masked strip across the whole screen, however wide, that holds a carousel's moving content
// and takes its drags. centerY is from the middle of the screen, so that a taller screen keeps
// the row between the top bar and the controls below it.
GameObject& Viewport(GameObject& panel, float centerY, float height) {
    GameObject& viewport = eng::CreateElement(panel, "Viewport");
    eng::RectTransform& rt = Rt(viewport);
    rt.anchorMin = {0.0f, 0.5f};
    rt.anchorMax = {1.0f, 0.5f};
    rt.pivot = {0.5f, 0.5f};
    rt.anchoredPosition = {0.0f, centerY};
    rt.sizeDelta = {0.0f, height};
    viewport.AddComponent<eng::Image>(Color::Clear());
    viewport.AddComponent<eng::Mask>();
    return viewport;
}

template <class C>
C& CarouselContent(GameObject& viewport, Vec2 cardSize) {
    GameObject& content = eng::CreateElement(viewport, "Content");
    Place(content, {0.5f, 0.5f}, {0.0f, 0.0f}, cardSize);
    C& carousel = content.AddComponent<C>();
    eng::Ref<SnapCarousel> ref(&carousel);
    auto& drag = viewport.AddComponent<eng::EventTrigger>();
    // Where the finger went down, not where the drag was recognised: a drag back to its start
    // is a step back.
    drag.onBeginDrag.AddListener([ref](const eng::PointerEventData& e) {
        if (SnapCarousel* c = ref.Get()) c->Scrolling(true, e.pressPosition);
    });
    drag.onDrag.AddListener([ref](const eng::PointerEventData& e) {
        const float scale = eng::Canvas::ScaleFactor(eng::Screen::Width(), eng::Screen::Height());
        if (SnapCarousel* c = ref.Get()) c->OnDrag({e.delta.x / scale, 0.0f});
    });
    drag.onEndDrag.AddListener([ref](const eng::PointerEventData& e) {
        if (SnapCarousel* c = ref.Get()) c->Scrolling(false, e.position);
    });
    return carousel;
}

// Just outside the centred card, over the neighbours' edges: a wide screen would otherwise put
// them on a neighbour's lock and price.
void ArrowButtons(GameObject& panel, float centerY, float cardWidth, float gap, eng::Ref<SnapCarousel> carousel) {
    const float x = cardWidth * 0.5f + gap + 50.0f;
    eng::Button& prev = CreateIconButton(panel, "ButtonPrev", "IconPrev");
    Place(prev.gameObject(), {0.5f, 0.5f}, {-x, centerY}, {88.0f, 88.0f}, {0.5f, 0.5f});
    OnClick(prev, [carousel] {
        if (SnapCarousel* c = carousel.Get()) c->OnButtonPrev_Click();
    });
    eng::Button& next = CreateIconButton(panel, "ButtonNext", "IconNext");
    Place(next.gameObject(), {0.5f, 0.5f}, {x, centerY}, {88.0f, 88.0f}, {0.5f, 0.5f});
    OnClick(next, [carousel] {
        if (SnapCarousel* c = carousel.Get()) c->OnButtonNext_Click();
    });
    // For fingers: keys step the carousel from its card, which takes left and right itself.
    prev.navigable = next.navigable = false;
}

// The unlock control over a locked card: a shade with the lock, the coin and the price (the
// price label is its third child).
eng::Button& UnlockControl(GameObject& item, Vec2 size) {
    GameObject& o = eng::CreateElement(item, "ButtonUnlock");
    Place(o, {0.5f, 0.5f}, {0.0f, 0.0f}, size);
    o.AddComponent<eng::Image>(Color::Hex(0x1d1830, 0.55f), 28.0f);
    auto& button = o.AddComponent<eng::Button>();
    eng::Image& lock = Picture(o, "Lock", "Sprites/UI/Lock");
    Place(lock.gameObject(), {0.5f, 0.5f}, {0.0f, 40.0f}, {110.0f, 110.0f});
    eng::Image& tag = Pill(o, "Coin", kGold, 30.0f);
    Place(tag.gameObject(), {0.5f, 0.5f}, {0.0f, -52.0f}, {230.0f, 60.0f});
    eng::Image& coin = Picture(tag.gameObject(), "Icon", "Sprites/UI/Coin");
    Place(coin.gameObject(), {0.0f, 0.5f}, {6.0f, 0.0f}, {50.0f, 50.0f}, {0.0f, 0.5f});
    eng::Label& price = FitWidth(Ink(o, "Price", "", 34.0f));
    price.bold = true;
    Place(price.gameObject(), {0.5f, 0.5f}, {24.0f, -52.0f}, {170.0f, 56.0f});
    return button;
}

// One carousel item: the card (a button, its picture first and its name second) and the unlock
// control over it.
template <class Selection>
Selection& ShopCard(GameObject& item, Vec2 size, const std::string& picture, const std::string& name,
                    UnlockPopups& popups, eng::Ref<SnapCarousel> carousel) {
    Place(item, {0.5f, 0.5f}, {0.0f, 0.0f}, size);
    GameObject& card = eng::CreateElement(item, "Card");
    Place(card, {0.5f, 0.5f}, {0.0f, 0.0f}, size);
    card.AddComponent<eng::Image>(eng::Sprites::Load(size.x > 480.0f ? "Sprites/UI/CardTrack" : "Sprites/UI/CardVehicle"));
    auto& choose = card.AddComponent<eng::Button>();
    eng::Image& image = Picture(card, "Picture", picture);
    Place(image.gameObject(), {0.5f, 1.0f}, {0.0f, -18.0f}, {size.x - 36.0f, size.y - 96.0f}, {0.5f, 1.0f});
    eng::Label& label = FitWidth(Ink(card, "Name", name, 36.0f));
    label.bold = true;
    label.richText = false;
    Place(label.gameObject(), {0.5f, 0.0f}, {0.0f, 40.0f}, {size.x - 40.0f, 52.0f});

    auto& selection = card.AddComponent<Selection>();
    eng::Button& unlock = UnlockControl(item, size);
    selection.buttonUnlock = &unlock.gameObject();
    popups.Attach(selection);
    eng::Ref<Selection> ref(&selection);
    OnClick(unlock, [ref] {
        if (Selection* s = ref.Get()) s->DisplayUnlockPanel();
    });
    StepWithArrows(choose, carousel);
    StepWithArrows(unlock, carousel);
    return selection;
}

}  // namespace

void SetLobbyBuilder(LobbyBuilder builder) { Lobby() = std::move(builder); }

void BuildMenuScene(eng::Scene& scene) {
    CreateSceneBasics(scene, SceneMusic::Menu);
    const bool multiplayer = GameController::IsMultiplayer();
    // Before the screens: they reach it through Instance. The menu shows the banner and does not
    // count towards the full-screen advert, which belongs between races.
    auto& ads = scene.CreateObject("AdsManager").AddComponent<AdsManagerScript>();
    ads.isBanner = true;
    ads.isInterstitial = false;

    GameObject& canvas = eng::CreateCanvas("Canvas");
    CreateBackdrop(canvas, "Sprites/Title/Background");
    eng::Image& shade = eng::CreatePanel(canvas, "Shade", Color::Hex(0x14213d, 0.35f));
    shade.raycastTarget = false;
    auto& screenScope = canvas.AddComponent<eng::FocusScope>();
    auto& menu = canvas.AddComponent<MenuUIOffline>();
    eng::Ref<MenuUIOffline> menuRef(&menu);
    menu.rewardedAds.isLoaded = [] { return AdsManagerScript::IsRewardedAdsLoaded(); };
    menu.rewardedAds.show = [] {
        if (AdsManagerScript* a = AdsManagerScript::Instance()) a->ShowRewardedAds();
    };
    menu.rewardedAds.takeCompleted = [] {
        if (!AdsManagerScript::IsRewardedAdsCompleted()) return false;
        AdsManagerScript::IsRewardedAdsCompleted(false);
        return true;
    };

    MenuSceneParts parts;
    parts.canvas = &canvas;
    parts.menu = &menu;
    parts.screenScope = &screenScope;

    // Panels first, so the top bar and the popups draw over them.
    GameObject& mainPanel = eng::CreateElement(canvas, "PanelMain");
    Rt(mainPanel).Stretch();
    GameObject& panelMaps = eng::CreateElement(canvas, "PanelMaps");
    Rt(panelMaps).Stretch();
    GameObject& panelGarage = eng::CreateElement(canvas, "PanelGarage");
    Rt(panelGarage).Stretch();
    GameObject& topBar = eng::CreateElement(canvas, "TopBar");
    Rt(topBar).Stretch();
    topBar.AddComponent<eng::FocusGroup>();
    GameObject& popupLayer = eng::CreateElement(canvas, "Popups");
    Rt(popupLayer).Stretch();
    parts.mainPanel = &mainPanel;
    parts.panelMaps = &panelMaps;
    parts.panelGarage = &panelGarage;
    parts.popupLayer = &popupLayer;
    menu.PanelMaps = &panelMaps;
    menu.PanelGarage = &panelGarage;

    MenuPopups popups = BuildMenuPopups(popupLayer, menuRef);

    // --- Top bar: back, title, profile, coins, settings -------------------------------------
    const float barY = -(kBannerHeight + 52.0f);
    eng::Button& back = CreateIconButton(topBar, "ButtonBack", "IconBack");
    Place(back.gameObject(), {0.0f, 1.0f}, {kMargin, barY}, {88.0f, 88.0f}, {0.0f, 0.5f});
    OnClick(back, [menuRef] {
        if (MenuUIOffline* m = menuRef.Get()) m->OnClickButtonBack();
    });
    eng::Label& title = Title(topBar, "TextTitle", "", 46.0f);
    Place(title.gameObject(), {0.5f, 1.0f}, {0.0f, barY}, {460.0f, 70.0f});
    menu.textTitle = &title;
    BuildProfileChip(topBar, popups, {148.0f, barY});

    eng::Label& coins = CoinPill(topBar, "Coins", GameController::PlayerCoinToString(), 64.0f);
    Place(*coins.gameObject().Parent(), {1.0f, 1.0f}, {-(kMargin + 104.0f), barY}, {250.0f, 64.0f}, {1.0f, 0.5f});
    coins.gameObject().Tag("TextCoin");
    menu.textCoin = &coins;
    popups.upgrade->textCoin = &coins;

    eng::Button& gear = CreateIconButton(topBar, "ButtonSettings", "IconSettings");
    Place(gear.gameObject(), {1.0f, 1.0f}, {-kMargin, barY}, {88.0f, 88.0f}, {1.0f, 0.5f});
    OnClick(gear, [popups] { popups.OpenSettings(); });

    // --- Panel 1: the track carousel ----------------------------------------------------------
    const float carouselY = -30.0f;
    GameObject& mapsView = Viewport(panelMaps, carouselY, 380.0f);
    auto& tracks = CarouselContent<MapScrolling>(mapsView, kTrackCard);
    eng::Ref<SnapCarousel> tracksRef(&tracks);
    {
        UnlockPopups* shop = popups.mapShop;
        tracks.panPrefab = {"TrackItem", [shop, tracksRef](GameObject& item) {
                                item.AddComponent<eng::RectTransform>();
                                auto& selection =
                                    ShopCard<MapSelection>(item, kTrackCard, "Sprites/Maps/Map_1", "", *shop, tracksRef);
                                eng::Ref<MapSelection> ref(&selection);
                                OnClick(*selection.gameObject().GetComponent<eng::Button>(), [ref] {
                                    if (MapSelection* s = ref.Get()) s->Button_Map_Click();
                                });
                            }};
    }
    ArrowButtons(panelMaps, carouselY, kTrackCard.x, static_cast<float>(tracks.panOffset), tracksRef);
    eng::Label& mapsHint = Title(panelMaps, "Hint", "Choose a track", 30.0f);
    Place(mapsHint.gameObject(), {0.5f, 0.0f}, {0.0f, 88.0f}, {600.0f, 44.0f});
    SelectButton(panelMaps, tracksRef);

    // --- Panel 2: the vehicle carousel and the garage's part upgrades -------------------------
    const float garageY = 40.0f;
    GameObject& garageView = Viewport(panelGarage, garageY, 320.0f);
    auto& vehicles = CarouselContent<SnapScrolling>(garageView, kVehicleCard);
    eng::Ref<SnapCarousel> vehiclesRef(&vehicles);
    const auto taglines = std::make_shared<const std::array<std::string, Catalogue::kVehicles>>(VehicleTaglines());
    for (int v = 0; v < Catalogue::kVehicles; ++v) {
        UnlockPopups* shop = popups.vehicleShop;
        vehicles.panPrefabs.push_back(
            {"VehicleItem", [v, shop, vehiclesRef, taglines](GameObject& item) {
                 item.AddComponent<eng::RectTransform>();
                 auto& selection = ShopCard<VehicleSelection>(
                     item, kVehicleCard, GameController::FOLDER_VEHICLES_FULL + Catalogue::VehicleTemplateName(v),
                     std::string(Catalogue::VehicleName(v)), *shop, vehiclesRef);
                 selection.vehicleID = v;
                 VehicleCardNote(selection.gameObject(), (*taglines)[static_cast<std::size_t>(v)]);
                 if (GameObject* name = selection.gameObject().GetChild(1))
                     selection.textVehicleName = name->GetComponent<eng::Label>();
                 // Shown or hidden from the first drawn frame, before the card's own first step.
                 GameController::LoadLockedVehicles();
                 if (GameObject* unlock = selection.buttonUnlock.Get()) unlock->SetActive(selection.IsLocked());
                 eng::Ref<VehicleSelection> ref(&selection);
                 OnClick(*selection.gameObject().GetComponent<eng::Button>(), [ref] {
                     if (VehicleSelection* s = ref.Get()) s->Button_Vehicle_Click();
                 });
             }});
    }
    ArrowButtons(panelGarage, garageY, kVehicleCard.x, static_cast<float>(vehicles.panOffset), vehiclesRef);
    BuildPartRow(panelGarage, popups);
    SelectButton(panelGarage, vehiclesRef);

    // --- Panel 0: the race card --------------------------------------------------------------
    eng::Button& start = BuildMainPanel(mainPanel, menu, popups, &parts.lobbyRoot);

    auto& focus = canvas.AddComponent<PanelFocus>();
    focus.tracks = tracksRef;
    focus.vehicles = vehiclesRef;
    focus.start = &start;
    focus.scope = &screenScope;
    eng::Ref<PanelFocus> focusRef(&focus);
    eng::ObjectRef mainRef(&mainPanel);
    menu.onPanelChanged = [focusRef, mainRef](int panel) {
        if (GameObject* m = mainRef.Get()) m->SetActive(panel == 0);
        if (PanelFocus* f = focusRef.Get()) f->pending = panel;
    };

    if (multiplayer && Lobby()) {
        Lobby()(parts);
    } else if (multiplayer) {
        // A build without the lobby still tells the player where they are.
        eng::Image& note = Card(*parts.lobbyRoot, "LobbyMissing");
        Place(note.gameObject(), {0.5f, 0.5f}, {0.0f, 0.0f}, {640.0f, 200.0f});
        eng::Label& text = Ink(note.gameObject(), "Text", "Races on the local network are not in this build yet.", 30.0f);
        text.wrap = true;
        Rt(text.gameObject()).Stretch(40.0f, 20.0f, 40.0f, 20.0f);
    }
    BuildLobbyController(scene, true);
}

}  // namespace scenes
