/*
 * Builds the multiplayer lobby as trees of UI objects made in code and hands their parts to the
 * networking components. RegisterLobby installs BuildLobby and the row template; BuildLobby then
 * makes the tagged manager object if none is found, and binds a fresh MenuUIOnline to the race
 * card. The two halves meet through object names: BuildLobbyPanel names the controls and
 * BuildOnlineSetup looks them up by path. Click handlers that need a component keep an eng::Ref
 * and resolve it at the click, so a target that is gone makes the press do nothing.
 */
#include "scenes/LobbyScreens.h"

#include <cctype>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/network/NetworkIdentity.h"
#include "engine/network/NetworkSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RichText.h"
#include "engine/ui/UiFactory.h"
#include "net/DraggablePanel.h"
#include "net/EventSystemChecker.h"
#include "net/LobbyController.h"
#include "net/LobbyCountdownPanel.h"
#include "net/LobbyHookPlayer.h"
#include "net/LobbyInfoPanel.h"
#include "net/LobbyMainMenu.h"
#include "net/LobbyManager.h"
#include "net/LobbyPlayer.h"
#include "net/LobbyPlayerList.h"
#include "net/LobbyTexts.h"
#include "net/LobbyTopPanel.h"
#include "net/MenuUIOnline.h"
#include "menus/MenuUIOffline.h"
#include "net/MyNetworkDiscovery.h"
#include "scenes/MenuKit.h"
#include "scenes/SceneCommon.h"
#include "state/Catalogue.h"
#include "state/GameController.h"

namespace scenes {
namespace {

using eng::Color;
using eng::GameObject;
using eng::Vec2;

constexpr Color kCard = Color::Hex(0xfff8ec);
constexpr Color kInk = Color::Hex(0x2b2233);
constexpr Color kInkSoft = Color::Hex(0x8a7a6a);
constexpr Color kSettingBlue = Color::Hex(0x39a0ff);
// Below the advert banner the menu shows at the top.
constexpr float kBarY = -(64.0f + 52.0f);
// The back buttons are 88 high and centred on kBarY (-116), so they reach down to -160; cards
// start 8 units below that.
constexpr float kContentTop = -168.0f;
constexpr float kRowWidth = 560.0f;
// The step from one player row to the next. The row template itself is 8 lower, 72, which leaves
// the gap between rows.
constexpr float kRowHeight = 80.0f;

eng::RectTransform& Rt(GameObject& o) { return eng::RectTransform::Of(o); }

// A card hanging from the top of the content area, x from the centre.
eng::Image& Card(GameObject& parent, const char* name, float x, Vec2 size) {
    eng::Image& card = eng::CreatePanel(parent, name, kCard, 28.0f);
    card.shadowOffset = {0.0f, -8.0f};
    // The pivot is the middle of the top edge, so a taller card grows downwards and the top stays
    // in line. With x and width, -300 and 600 give a card from -600 to 0 around the centre, and
    // 330 and 540 give one from 60 to 600.
    Rt(card.gameObject()).Place({0.5f, 1.0f}, {x, kContentTop}, size, {0.5f, 1.0f});
    return card;
}

// Sets text, size, colour and alignment but no rectangle: the caller has to place or stretch the
// returned label.
eng::Label& Text(GameObject& parent, const char* name, std::string text, float size, Color color = kInk,
                 eng::HAlign align = eng::HAlign::Center) {
    eng::Label& label = eng::CreateLabel(parent, name, std::move(text), size, color);
    label.alignment = align;
    return label;
}

// The menu's title style: capitals, the first letter a size step larger.
eng::Label& Heading(GameObject& parent, std::string_view text) {
    // The text must have at least one character, since substr(1) throws on an empty one. "Lobby"
    // becomes "<size=+5>L</size>OBBY". The casts to unsigned char are needed because toupper is
    // undefined for negative char values. Capitals are made byte by byte, so this suits plain
    // ASCII headings.
    std::string caps;
    for (char ch : text.substr(1)) caps += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::string first(1, static_cast<char>(std::toupper(static_cast<unsigned char>(text.front()))));
    eng::Label& heading = kit::Title(parent, "Heading", "<size=+5>" + first + "</size>" + caps, 46.0f);
    Rt(heading.gameObject()).Place({0.5f, 1.0f}, {0.0f, kBarY}, {460.0f, 70.0f});
    return heading;
}

// A round colour control: the colour is the button's own image.
eng::Button& Swatch(GameObject& parent, const char* name, float size) {
    eng::Button& button = eng::CreateButton(parent, name, {});
    if (auto* image = button.gameObject().GetComponent<eng::Image>()) {
        // Half the side length turns the square into a circle, 52 giving a radius of 26. Nothing
        // is placed here, so the caller must give the button the same size it passed in.
        image->cornerRadius = size / 2.0f;
        image->shadowOffset = {0.0f, -3.0f};
    }
    // A white disabled tint keeps the swatch in its own colour while the button can't be pressed.
    button.colors.disabled = Color::White();
    return button;
}

// --- The lobby player's row ---------------------------------------------------------------

void BuildLobbyPlayerRow(GameObject& root) {
    // The builder registered for kLobbyPlayerTemplate. It fills the root it is given and passes
    // the controls to LobbyPlayer through its fields; no click handlers are added here, so a
    // control that isn't assigned to the player stays without effect.
    root.Name("LobbyPlayer");
    root.AddComponent<eng::NetworkIdentity>();
    auto& rect = root.AddComponent<eng::RectTransform>();
    rect.sizeDelta = {kRowWidth, kRowHeight - 8.0f};
    eng::Image& background = root.AddComponent<eng::Image>(Color::Hex(0xeeeeee), 18.0f);
    auto& player = root.AddComponent<LobbyPlayer>();
    player.rowBackground = &background;

    eng::Button& color = Swatch(root, "ButtonColor", 52.0f);
    // Along the 560 units of the row the colour takes 14 to 66, the avatar 76 to 138 and the name
    // 150 to 336. From the right edge come the ready button, 350 to 490, and the remove button,
    // 502 to 550. Widening one control means moving its neighbours.
    Rt(color.gameObject()).Place({0.0f, 0.5f}, {14.0f, 0.0f}, {52.0f, 52.0f}, {0.0f, 0.5f});
    player.colorButton = &color;

    eng::Button& avatar = eng::CreateButton(root, "ButtonAvatar", eng::Sprites::Load("Sprites/UI/RoundButton"));
    Rt(avatar.gameObject()).Place({0.0f, 0.5f}, {76.0f, 0.0f}, {62.0f, 62.0f}, {0.0f, 0.5f});
    eng::Image& head = eng::CreateImage(avatar.gameObject(), "Head", GameController::LoadAvatarHead(1));
    head.preserveAspect = true;
    // The picture covers most of the button, so it is taken out of raycasts to let the press reach
    // the button beneath.
    head.raycastTarget = false;
    Rt(head.gameObject()).Stretch(8.0f, 8.0f, 8.0f, 8.0f);
    player.avatarButton = &avatar;

    eng::InputField& name = eng::CreateInputField(root, "InputName", "Name", 28.0f);
    name.characterLimit = 16;
    Rt(name.gameObject()).Place({0.0f, 0.5f}, {150.0f, 0.0f}, {186.0f, 56.0f}, {0.0f, 0.5f});
    player.nameInput = &name;

    eng::Button& ready = eng::CreateButton(root, "ButtonReady", {}, "...", 28.0f);
    if (auto* image = ready.gameObject().GetComponent<eng::Image>()) image->cornerRadius = 16.0f;
    // The caption is a child named "Text"; both the child and its label are checked, so a button
    // without one merely keeps its normal weight.
    if (GameObject* label = ready.gameObject().Find("Text"))
        if (auto* l = label->GetComponent<eng::Label>()) l->bold = true;
    Rt(ready.gameObject()).Place({1.0f, 0.5f}, {-70.0f, 0.0f}, {140.0f, 56.0f}, {1.0f, 0.5f});
    player.readyButton = &ready;

    eng::Button& waiting = eng::CreateButton(root, "ButtonWaiting", {}, "Waiting", 24.0f);
    waiting.Interactable(false);
    if (auto* image = waiting.gameObject().GetComponent<eng::Image>()) {
        image->cornerRadius = 16.0f;
        image->color = Color::Hex(0x9a93a8);
    }
    Rt(waiting.gameObject()).Place({1.0f, 0.5f}, {-70.0f, 0.0f}, {140.0f, 56.0f}, {1.0f, 0.5f});
    // This button has exactly the rectangle of the ready button, so the two would overlap if both
    // were active. A new row starts with the ready button showing.
    waiting.gameObject().SetActive(false);
    player.waitingPlayerButton = &waiting;

    eng::Button& remove = eng::CreateButton(root, "ButtonRemove", {}, "X", 28.0f);
    if (auto* image = remove.gameObject().GetComponent<eng::Image>()) {
        image->color = Color::Hex(0xe8505b);
        image->cornerRadius = 24.0f;
    }
    if (GameObject* label = remove.gameObject().Find("Text"))
        if (auto* l = label->GetComponent<eng::Label>()) l->bold = true;
    // Fades the cross to a quarter when the row can't be removed, unlike the colour swatch, which
    // keeps its full look.
    remove.colors.disabled = Color::White().WithAlpha(0.25f);
    Rt(remove.gameObject()).Place({1.0f, 0.5f}, {-10.0f, 0.0f}, {48.0f, 48.0f}, {1.0f, 0.5f});
    player.removePlayerButton = &remove;
}

// --- The lobby manager's canvases ---------------------------------------------------------

struct MainMenuParts {
    GameObject* panel = nullptr;
};

// Builds the first screen: host, join by address, or find. LobbyMainMenu gets the manager, the
// discovery component and the address field before a button can be pressed, and the handlers just
// forward to it. The manager and discovery must therefore exist before this runs.
GameObject& BuildMainMenuPanel(GameObject& canvas, LobbyManager& manager, MyNetworkDiscovery& discovery) {
    GameObject& panel = eng::CreateElement(canvas, "PanelMainMenu");
    Rt(panel).Stretch();
    Heading(panel, "Multiplayer");

    eng::Image& card = Card(panel, "Card", 0.0f, {640.0f, 480.0f});
    GameObject& c = card.gameObject();
    eng::Label& caption = Text(c, "Caption", "Race friends on the same Wi-Fi", 28.0f, kInkSoft);
    Rt(caption.gameObject()).Place({0.5f, 1.0f}, {0.0f, -40.0f}, {600.0f, 40.0f});

    auto& menu = panel.AddComponent<LobbyMainMenu>();
    menu.lobbyManager = &manager;
    menu.discovery = &discovery;

    eng::Ref<LobbyMainMenu> menuRef(&menu);
    eng::Button& host = CreateMenuButton(c, "ButtonHost", "ButtonGreen", "Host a Game", 40.0f);
    Rt(host.gameObject()).Place({0.5f, 1.0f}, {0.0f, -140.0f}, {540.0f, 104.0f});
    host.onClick.AddListener([menuRef] {
        if (LobbyMainMenu* m = menuRef.Get()) m->OnClickHost();
    });

    // One column, then Join under the address it joins and Find beside it: up and down reach
    // every control, and left and right go between the two at the bottom.
    eng::InputField& address = eng::CreateInputField(c, "InputAddress", "Host address", 30.0f);
    Rt(address.gameObject()).Place({0.5f, 1.0f}, {0.0f, -256.0f}, {540.0f, 80.0f});
    menu.ipInput = &address;
    eng::Button& join = CreateMenuButton(c, "ButtonJoin", "ButtonBlue", "Join", 36.0f);
    // Join and Find are 264 wide with centres 276 apart, which leaves 12 between them and makes
    // the pair 540 wide, the same as the address field and the host button above.
    Rt(join.gameObject()).Place({0.5f, 1.0f}, {-138.0f, -370.0f}, {264.0f, 96.0f});
    join.onClick.AddListener([menuRef] {
        if (LobbyMainMenu* m = menuRef.Get()) m->OnClickJoin();
    });

    eng::Button& find = CreateMenuButton(c, "ButtonFind", "ButtonOrange", "Find a Game", 36.0f);
    Rt(find.gameObject()).Place({0.5f, 1.0f}, {138.0f, -370.0f}, {264.0f, 96.0f});
    find.onClick.AddListener([menuRef] {
        if (LobbyMainMenu* m = menuRef.Get()) m->OnClickFind();
    });
    // The lobby panel is built after this one, so BuildLobbyManager fills this field in once both
    // exist.
    menu.lobbyPanel = nullptr;

    // Not yet in a game: back goes to the title, like the menu's own back control.
    eng::Button& toTitle = CreateIconButton(panel, "ButtonTitle", "IconBack");
    // Same anchor, position and size as the ButtonBack that BuildStatusBar makes, so the two cover
    // each other when both are active. Move them together.
    Rt(toTitle.gameObject()).Place({0.0f, 1.0f}, {40.0f, kBarY}, {88.0f, 88.0f}, {0.0f, 0.5f});
    toTitle.onClick.AddListener([] {
        if (GameController* controller = GameController::Instance()) controller->LoadFirstScene();
    });
    // Keys and the gamepad start on the first thing a player does here; back stays the lobby's.
    panel.AddComponent<eng::FocusScope>().defaultSelection = &host;
    return panel;
}

// Builds the lobby with its player list and race card. The names inside RaceCard are a contract
// with BuildOnlineSetup, which finds the controls by paths such as "ButtonDistance/Text" or
// "ButtonMap/ImageMap". A renamed object raises no error: the lookup gives null and that control
// is left unbound.
GameObject& BuildLobbyPanel(GameObject& canvas, LobbyManager& manager) {
    GameObject& panel = eng::CreateElement(canvas, "PanelLobby");
    Rt(panel).Stretch();
    Heading(panel, "Lobby");

    eng::Image& players = Card(panel, "PlayersCard", -300.0f, {600.0f, 500.0f});
    eng::Label& title = Text(players.gameObject(), "Title", "<b>Players</b>", 32.0f);
    Rt(title.gameObject()).Place({0.5f, 1.0f}, {0.0f, -34.0f}, {560.0f, 44.0f});
    GameObject& rows = eng::CreateElement(players.gameObject(), "Rows");
    // Room for four rows, 4 * 80 = 320 units, to match the manager's maxPlayers of 4. Raising that
    // limit needs a taller area here.
    Rt(rows).Place({0.5f, 1.0f}, {0.0f, -64.0f}, {kRowWidth, 4.0f * kRowHeight}, {0.5f, 1.0f});
    auto& list = players.gameObject().AddComponent<LobbyPlayerList>();
    list.playerListContentTransform = &rows;
    list.rowHeight = kRowHeight;

    eng::Button& add = CreateMenuButton(rows, "ButtonAddPlayer", "ButtonGrey", "+ Player", 28.0f);
    Rt(add.gameObject()).sizeDelta = {240.0f, 64.0f};
    add.gameObject().SetActive(false);
    // The list and the manager both point at this one object: the list treats it as a row, the
    // manager as its add button. It starts hidden.
    list.addButtonRow = &add.gameObject();
    manager.addPlayerButton = &add.gameObject();
    eng::Ref<LobbyManager> managerRef(&manager);
    add.onClick.AddListener([managerRef] {
        if (LobbyManager* m = managerRef.Get()) m->AddLocalPlayer();
    });

    // What the host waits for, or when the race starts (LobbyManager writes it).
    eng::Label& notice = Text(players.gameObject(), "NoticeHost", std::string(LobbyTexts::kHostNotice), 24.0f, kInkSoft);
    notice.wrap = true;
    Rt(notice.gameObject()).Place({0.5f, 0.0f}, {0.0f, 40.0f}, {540.0f, 64.0f});
    notice.gameObject().SetActive(false);
    list.warningDirectPlayServer = &notice.gameObject();

    // The race setup card: its controls are bound to each menu scene's own online setup.
    eng::Image& race = Card(panel, "RaceCard", 330.0f, {540.0f, 500.0f});
    GameObject& r = race.gameObject();
    eng::Label& raceTitle = Text(r, "Title", "<b>Race</b>", 32.0f);
    Rt(raceTitle.gameObject()).Place({0.5f, 1.0f}, {0.0f, -34.0f}, {500.0f, 44.0f});

    eng::Button& map = eng::CreateButton(r, "ButtonMap", {});
    // The map and vehicle buttons have no sprite, so their look is the flat colour and rounding
    // set on the button's own image.
    if (auto* image = map.gameObject().GetComponent<eng::Image>()) {
        image->color = Color::Hex(0xbfe3f5);
        image->cornerRadius = 18.0f;
    }
    // Keeps the card's colour while the button is disabled. BuildOnlineSetup hands this button to
    // MenuUIOnline as panelMap.
    map.colors.disabled = Color::White();
    // The map spans 24 to 274 of the 540-wide card and the vehicle, placed from the right, 296 to
    // 516, which leaves 22 between them.
    Rt(map.gameObject()).Place({0.0f, 1.0f}, {24.0f, -64.0f}, {250.0f, 150.0f}, {0.0f, 1.0f});
    eng::Image& mapPicture = eng::CreateImage(map.gameObject(), "ImageMap", {});
    mapPicture.preserveAspect = true;
    mapPicture.raycastTarget = false;
    Rt(mapPicture.gameObject()).Stretch(6.0f, 6.0f, 6.0f, 6.0f);
    eng::Label& mapName = Text(r, "TextMap", "", 30.0f);
    mapName.bold = true;
    Rt(mapName.gameObject()).Place({0.0f, 1.0f}, {24.0f, -222.0f}, {250.0f, 40.0f}, {0.0f, 1.0f});

    eng::Button& vehicle = eng::CreateButton(r, "ButtonVehicle", {});
    if (auto* image = vehicle.gameObject().GetComponent<eng::Image>()) {
        image->color = Color::Hex(0xbfe3f5);
        image->cornerRadius = 18.0f;
    }
    Rt(vehicle.gameObject()).Place({1.0f, 1.0f}, {-24.0f, -64.0f}, {220.0f, 150.0f}, {1.0f, 1.0f});
    eng::Image& vehiclePicture = eng::CreateImage(vehicle.gameObject(), "ImageVehicle", {});
    vehiclePicture.preserveAspect = true;
    vehiclePicture.raycastTarget = false;
    Rt(vehiclePicture.gameObject()).Stretch(8.0f, 8.0f, 8.0f, 8.0f);
    eng::Label& vehicleName = Text(r, "TextVehicle", "", 30.0f);
    vehicleName.bold = true;
    Rt(vehicleName.gameObject()).Place({1.0f, 1.0f}, {-24.0f, -222.0f}, {220.0f, 40.0f}, {1.0f, 1.0f});

    // Makes one setting row at height y: a caption on the left and a blue button on the right
    // whose value label is a child named "Text". The label starts empty, and BuildOnlineSetup
    // finds it later by the button's name followed by "/Text".
    const auto setting = [&](const char* name, const char* caption, float y) {
        eng::Label& captionLabel = Text(r, (std::string(name) + "Caption").c_str(), caption, 26.0f, kInkSoft, eng::HAlign::Left);
        Rt(captionLabel.gameObject()).Place({0.0f, 1.0f}, {34.0f, y}, {200.0f, 56.0f}, {0.0f, 1.0f});
        eng::Button& button = eng::CreateButton(r, name, {});
        if (auto* image = button.gameObject().GetComponent<eng::Image>()) {
            image->color = kSettingBlue;
            image->cornerRadius = 16.0f;
            image->shadowOffset = {0.0f, -4.0f};
        }
        button.colors.disabled = Color::White();
        Rt(button.gameObject()).Place({1.0f, 1.0f}, {-34.0f, y}, {250.0f, 56.0f}, {1.0f, 1.0f});
        eng::Label& value = Text(button.gameObject(), "Text", "", 30.0f, Color::White());
        value.bold = true;
        Rt(value.gameObject()).Stretch();
        return std::pair<eng::Button*, eng::Label*>{&button, &value};
    };
    // Rows are 56 high and 66 apart, so 10 units lie between them. The last ends at -468, inside
    // the 500-high card.
    setting("ButtonDistance", "Distance", -280.0f);
    setting("ButtonEnemies", "Opponents", -346.0f);
    setting("ButtonLevel", "Level", -412.0f);
    return panel;
}

// The bar and the back button hang from the canvas rather than from a panel, so switching between
// the main menu and lobby panels leaves them in place. The red light, "Offline" and "None" are the
// starting state; the manager receives pointers to all three.
void BuildStatusBar(GameObject& canvas, LobbyManager& manager) {
    eng::Image& bar = eng::CreatePanel(canvas, "TopPanel", Color::Hex(0x2b2233, 0.7f), 30.0f);
    Rt(bar.gameObject()).Place({1.0f, 1.0f}, {-40.0f, kBarY}, {400.0f, 64.0f}, {1.0f, 0.5f});
    auto& top = bar.gameObject().AddComponent<LobbyTopPanel>();
    manager.topPanel = &top;
    eng::Image& light = eng::CreatePanel(bar.gameObject(), "ImageStatus", Color::Hex(0xff0000), 14.0f);
    Rt(light.gameObject()).Place({0.0f, 0.5f}, {20.0f, 0.0f}, {28.0f, 28.0f}, {0.0f, 0.5f});
    manager.imageInfo = &light;
    eng::Label& status = Text(bar.gameObject(), "TextStatus", "Offline", 26.0f, Color::White(), eng::HAlign::Left);
    status.bold = true;
    Rt(status.gameObject()).Place({0.0f, 0.5f}, {60.0f, 0.0f}, {150.0f, 50.0f}, {0.0f, 0.5f});
    manager.statusInfo = &status;
    eng::Label& host = Text(bar.gameObject(), "TextHost", "None", 24.0f, Color::White().WithAlpha(0.85f), eng::HAlign::Right);
    Rt(host.gameObject()).Place({1.0f, 0.5f}, {-20.0f, 0.0f}, {180.0f, 50.0f}, {1.0f, 0.5f});
    manager.hostInfo = &host;

    eng::Button& back = CreateIconButton(canvas, "ButtonBack", "IconBack");
    Rt(back.gameObject()).Place({0.0f, 1.0f}, {40.0f, kBarY}, {88.0f, 88.0f}, {0.0f, 0.5f});
    // This button does double duty: BuildLobbyManager's back handler checks whether it is active
    // before it acts on the back key. Hiding it switches off that key route too.
    manager.backButton = &back;
    eng::Ref<LobbyManager> managerRef(&manager);
    back.onClick.AddListener([managerRef] {
        if (LobbyManager* m = managerRef.Get()) m->GoBackButton();
    });
}

// Builds the countdown banner and the message panel. Both start inactive and are handed to the
// manager. They live on the second canvas, apart from the lobby's own screen, so they can still
// show while LobbyMenuLink has that screen switched off.
void BuildOverlay(GameObject& overlay, LobbyManager& manager) {
    eng::GameObject& countdown = eng::CreateElement(overlay, "PanelCountdown");
    Rt(countdown).Place({0.5f, 0.5f}, {0.0f, 0.0f}, {760.0f, 150.0f});
    eng::Image& banner = eng::CreatePanel(countdown, "Banner", Color::Hex(0x241d3d, 0.9f), 36.0f);
    banner.shadowOffset = {0.0f, -8.0f};
    // The banner is there to be read, so presses pass through it to the controls below.
    banner.raycastTarget = false;
    eng::Label& text = Text(countdown, "Text", "", 60.0f, Color::Hex(0xffd23f));
    text.bold = true;
    text.outlineWidth = 3.0f;
    Rt(text.gameObject()).Stretch();
    auto& countdownPanel = countdown.AddComponent<LobbyCountdownPanel>();
    countdownPanel.UIText = &text;
    countdown.SetActive(false);
    manager.countdownPanel = &countdownPanel;

    eng::GameObject& info = eng::CreateElement(overlay, "PanelInfo");
    Rt(info).Stretch();
    eng::Image& dim = eng::CreatePanel(info, "Dim", Color::Hex(0x14213d, 0.55f));
    (void)dim;
    eng::Image& card = eng::CreatePanel(info, "Card", kCard, 28.0f);
    card.shadowOffset = {0.0f, -8.0f};
    Rt(card.gameObject()).Place({0.5f, 0.5f}, {0.0f, -20.0f}, {660.0f, 320.0f});
    card.gameObject().AddComponent<DraggablePanel>();
    eng::Label& message = Text(card.gameObject(), "TextInfo", "", 34.0f);
    message.wrap = true;
    // Messages are drawn as plain text: a "<" inside one appears as it is and can't start a markup
    // tag.
    message.richText = false;
    Rt(message.gameObject()).Place({0.5f, 1.0f}, {0.0f, -100.0f}, {600.0f, 150.0f});
    eng::Button& button = CreateMenuButton(card.gameObject(), "ButtonInfo", "ButtonBlue", "Close", 36.0f);
    Rt(button.gameObject()).Place({0.5f, 0.0f}, {0.0f, 70.0f}, {300.0f, 96.0f});
    auto& infoPanel = info.AddComponent<LobbyInfoPanel>();
    infoPanel.infoText = &message;
    // The button's caption is kept so that it can change with the message; without a "Text" child
    // buttonText stays unset.
    if (GameObject* label = button.gameObject().Find("Text")) infoPanel.buttonText = label->GetComponent<eng::Label>();
    infoPanel.singleButton = &button;
    info.SetActive(false);
    manager.infoPanel = &infoPanel;
}

// Creates the kept manager object and its two canvases. The order matters: the manager and
// discovery components come first because the panels take references to them, the panels come
// next, and the links between them are set when both exist. The whole tree is switched off at the
// end.
void BuildLobbyManager(eng::Scene& scene) {
    GameObject& object = scene.CreateObject("LobbyManager");
    // BuildLobby searches for this tag to decide whether a manager already exists. Without it a
    // second manager would be built on the next menu visit.
    object.Tag("LobbyManager");
    object.AddComponent<EventSystemChecker>();
    auto& discovery = object.AddComponent<MyNetworkDiscovery>();
    object.AddComponent<LobbyHookPlayer>();
    // The lobby's settings; it must stay below the six lobby colours.
    auto& manager = object.AddComponent<LobbyManager>();
    manager.lobbyScene = GameController::MAIN_SCENE;
    // This name must be registered as a template, which RegisterLobby does, before a row can be
    // made from it.
    manager.lobbyPlayerTemplate = kLobbyPlayerTemplate;
    // Vehicle 0 is the starting template.
    manager.gamePlayerTemplate = GameController::FOLDER_VEHICLES_PREFAB() + Catalogue::VehicleTemplateName(0);
    manager.minPlayers = 1;
    manager.maxPlayers = 4;
    manager.maxPlayersPerConnection = 1;
    manager.discovery = &discovery;
    // With no network system running, the manager keeps the port it was created with.
    if (const eng::NetworkSystem* network = eng::NetworkSystem::Current()) manager.networkPort = network->settings.port;

    // One parent for both canvases, so a single SetActive shows or hides the lobby and its overlay
    // together. As a child of the manager object it lives as long as the manager.
    GameObject& canvases = eng::CreateObject("LobbyCanvases", &object);
    manager.canvas = &canvases;
    GameObject& canvas = eng::CreateCanvas("LobbyCanvas", 10, &canvases);
    // The lobby covers the menu: keys and the gamepad stay on its controls, and back in a game
    // leaves it as the back control does. Its first screen's own scope sits above this one.
    auto& scope = canvas.AddComponent<eng::FocusScope>();
    eng::Ref<LobbyManager> managerRef(&manager);
    scope.onBack.AddListener([managerRef] {
        LobbyManager* m = managerRef.Get();
        // The back key acts only while the on-screen back button is showing, so key and button
        // agree. A missing manager or button ends here with nothing done.
        const eng::Button* back = m ? m->backButton.Get() : nullptr;
        if (back && back->gameObject().ActiveInHierarchy()) m->GoBackButton();
    });
    CreateBackdrop(canvas, "Sprites/Title/Background");
    eng::Image& shade = eng::CreatePanel(canvas, "Shade", Color::Hex(0x14213d, 0.35f));
    // The backdrop and shade are made before the panels so that they lie behind them, and the
    // shade lets presses through.
    shade.raycastTarget = false;
    GameObject& mainMenu = BuildMainMenuPanel(canvas, manager, discovery);
    GameObject& lobby = BuildLobbyPanel(canvas, manager);
    lobby.SetActive(false);
    manager.mainMenuPanel = &mainMenu;
    manager.lobbyPanel = &lobby;
    // currentPanel has to name the panel that is active: the lobby panel was switched off just
    // above, which leaves the main menu.
    manager.currentPanel = &mainMenu;
    if (auto* menu = mainMenu.GetComponent<LobbyMainMenu>()) menu->lobbyPanel = &lobby;
    BuildStatusBar(canvas, manager);

    GameObject& overlay = eng::CreateCanvas("LobbyOverlay", 20, &canvases);
    BuildOverlay(overlay, manager);
    // The lobby is finished but hidden; nothing in this builder shows it.
    canvases.SetActive(false);
}

// Replaces a button's click action instead of adding to it. The race card outlives a menu scene
// while its handlers belong to that scene's setup, so without RemoveAllListeners a handler would
// pile up on each visit. A null object or one without a Button is skipped.
template <class Fn>
void Bind(GameObject* button, Fn&& action) {
    if (!button) return;
    if (auto* b = button->GetComponent<eng::Button>()) {
        b->onClick.RemoveAllListeners();
        b->onClick.AddListener(std::forward<Fn>(action));
    }
}

// Gives null when the parent is null, the path isn't found or the object has no label, so callers
// may assign the result without checking.
eng::Label* LabelAt(GameObject* parent, const char* path) {
    GameObject* o = parent ? parent->Find(path) : nullptr;
    return o ? o->GetComponent<eng::Label>() : nullptr;
}

// The next unlocked entry after current in a lock table, round again; current when none.
template <class Locks>
int NextUnlocked(const Locks& locks, int current, int count, int step) {
    for (int k = 1; k <= count; ++k) {
        const int i = ((current + step * k) % count + count) % count;
        if (i == 0 || locks[static_cast<std::size_t>(i)] != 0) return i;
    }
    return current;
}

// While the menu shows its track or vehicle carousel (opened from the lobby's race card), the
// lobby's own screen steps aside; back on the main panel it returns.
class LobbyMenuLink : public eng::Component {
public:
    // Both references are checked again each update, since the menu belongs to the scene while the
    // canvas belongs to the kept manager.
    eng::Ref<MenuUIOffline> menu;
    eng::ObjectRef lobbyCanvas;

protected:
    // Compares the wanted state with the current one and calls SetActive only on a change. Opening
    // the track carousel makes the active panel 1, so the canvas goes off; returning to 0 brings
    // it back. The component sits on the online setup's object and not on the canvas, or it would
    // switch itself off and never restore it.
    void OnUpdate() override {
        const MenuUIOffline* m = menu.Get();
        GameObject* c = lobbyCanvas.Get();
        if (!m || !c) return;
        const bool onMain = m->ActivePanel() == 0;
        if (c->ActiveSelf() != onMain) c->SetActive(onMain);
    }
    // If the scene ends while a carousel is open, the canvas is still off. It is turned on again
    // here because it outlives this link.
    void OnDestroy() override {
        if (GameObject* c = lobbyCanvas.Get()) c->SetActive(true);
    }
};

// The online setup of this menu scene, on the lobby panel's race card.
void BuildOnlineSetup(eng::Scene& scene, LobbyManager& manager, MenuUIOffline* menu) {
    // Without a lobby panel or its race card there is nothing to bind to, so no setup object is
    // created at all.
    GameObject* lobby = manager.lobbyPanel.Get();
    GameObject* card = lobby ? lobby->Find("RaceCard") : nullptr;
    if (!card) return;
    GameObject& object = scene.CreateObject("MenuUIOnline");
    object.AddComponent<eng::NetworkIdentity>();
    auto& setup = object.AddComponent<MenuUIOnline>();
    // These paths repeat the names given in BuildLobbyPanel. The fields belong to a setup made
    // anew for this scene, while the labels are the same ones as on the previous visit.
    setup.textMapDistance = LabelAt(card, "ButtonDistance/Text");
    setup.textTotalEnemies = LabelAt(card, "ButtonEnemies/Text");
    setup.textEnemyLevel = LabelAt(card, "ButtonLevel/Text");
    setup.textMap = LabelAt(card, "TextMap");
    setup.textVehicle = LabelAt(card, "TextVehicle");
    if (GameObject* o = card->Find("ButtonMap/ImageMap")) setup.imageMap = o->GetComponent<eng::Image>();
    if (GameObject* o = card->Find("ButtonVehicle/ImageVehicle")) setup.imageVehicle = o->GetComponent<eng::Image>();
    if (GameObject* o = card->Find("ButtonMap")) setup.panelMap = o->GetComponent<eng::Button>();
    setup.shownWith = lobby;

    eng::Ref<MenuUIOnline> ref(&setup);
    Bind(card->Find("ButtonDistance"), [ref] {
        if (MenuUIOnline* s = ref.Get()) s->OnChangeMapDistance();
    });
    Bind(card->Find("ButtonEnemies"), [ref] {
        if (MenuUIOnline* s = ref.Get()) s->OnChangeTotalEnemies();
    });
    Bind(card->Find("ButtonLevel"), [ref] {
        if (MenuUIOnline* s = ref.Get()) s->OnChangeEnemyLevel();
    });
    // The track and vehicle cards open the menu's carousels; the host's pick reaches every
    // device through the setup, each device's own vehicle through its lobby player.
    eng::Ref<MenuUIOffline> menuRef(menu);
    Bind(card->Find("ButtonMap"), [menuRef] {
        MenuUIOffline* m = menuRef.Get();
        // On a device that isn't the host the press does nothing, because the track is the host's
        // choice. The vehicle button below has no such test: it is each player's own pick.
        if (m && eng::NetworkSession::IsHost()) m->SetActivePanel(1);
    });
    Bind(card->Find("ButtonVehicle"), [menuRef] {
        if (MenuUIOffline* m = menuRef.Get()) m->SetActivePanel(2);
    });
    // Without an offline menu there are no carousels to follow, so no link is made and the two
    // picture buttons do nothing.
    if (menu) {
        auto& link = object.AddComponent<LobbyMenuLink>();
        link.menu = menu;
        // Links just the lobby's own canvas and not the parent of both, so the countdown and
        // messages can still appear over a carousel.
        if (GameObject* canvases = manager.canvas.Get()) link.lobbyCanvas = canvases->Find("LobbyCanvas");
    }
}

}  // namespace

void RegisterLobby() {
    SetLobbyBuilder(BuildLobby);
    // The builder above is set on each call, but the template and the networked calls are
    // registered once: finding the template means both were done.
    if (eng::Prefabs::Find(kLobbyPlayerTemplate)) return;
    eng::Prefabs::Register({kLobbyPlayerTemplate, BuildLobbyPlayerRow});
    LobbyPlayer::RegisterCalls();
}

// Runs on each multiplayer menu visit. The manager is looked up again after a possible build, so a
// new one and a kept one take the same path, and the setup is made every time because it belongs
// to the scene.
void BuildLobby(MenuSceneParts& parts) {
    eng::Scene& scene = eng::Engine::Current().ActiveScene();
    if (!eng::FindWithTag("LobbyManager")) BuildLobbyManager(scene);
    eng::GameObject* object = eng::FindWithTag("LobbyManager");
    LobbyManager* manager = object ? object->GetComponent<LobbyManager>() : nullptr;
    if (manager) BuildOnlineSetup(scene, *manager, parts.menu);
}

void BuildLobbyController(eng::Scene& scene, bool showLobby) {
    scene.CreateObject("LobbyController").AddComponent<LobbyController>().showLobby = showLobby;
}

}  // namespace scenes
