/*
 * Builds the menu's popups and its main panel in code, and runs the shop's unlock dialogue.
 * BuildMenuPopups comes first: its MenuPopups result is what the profile chip, the part row and
 * the main panel connect to. Most popups pair a panel that is built inactive with a script that
 * gets pointers to the labels and controls it fills in. In the shop, Attach links an item to a
 * shared pair of popups, Shown remembers the item and writes the text, and Buy or Cancel settles
 * it.
 */
#include "scenes/MenuPopups.h"

#include <memory>
#include <string>

#include "engine/ui/FocusSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiFactory.h"
#include "menus/BottomScript.h"
#include "menus/HelpMultiplayer.h"
#include "menus/LauncherScript.h"
#include "menus/MenuUIOffline.h"
#include "menus/MenuWidgets.h"
#include "menus/PartUpgradeScript.h"
#include "menus/PlayerName.h"
#include "menus/ProfileScript.h"
#include "menus/SettingScript.h"
#include "scenes/MenuKit.h"
#include "scenes/SceneCommon.h"
#include "state/Catalogue.h"
#include "state/Formatting.h"
#include "state/GameController.h"

namespace scenes {
namespace {

using namespace kit;
using eng::Color;
using eng::GameObject;
using eng::HAlign;
using eng::Vec2;

// Plays the close sound, then hides the panel. With no GameController the panel still closes, just
// silently. Settings don't come through here: they close through their own script.
void Close(const eng::ObjectRef& panel) {
    if (GameController* c = GameController::Instance()) c->PlaySoundFile(GameController::SOUND_UI_CLOSE);
    menus::Show(panel, false);
}

// Takes the kit's white title and turns it gold, centred 64 units below the card's top edge.
eng::Label& PopupTitle(GameObject& card, const char* text) {
    eng::Label& title = Title(card, "Title", text, 44.0f);
    title.color = kGold;
    Place(title.gameObject(), {0.5f, 1.0f}, {0.0f, -64.0f}, {640.0f, 64.0f});
    return title;
}

// Wrapped text placed from the card's centre, so a positive y moves it up, away from the buttons
// along the bottom.
eng::Label& Body(GameObject& card, const char* name, std::string text, Vec2 position, Vec2 size, float fontSize = 30.0f) {
    eng::Label& label = Ink(card, name, std::move(text), fontSize);
    label.wrap = true;
    Place(label.gameObject(), {0.5f, 0.5f}, position, size);
    return label;
}

// The pivot is on the bottom edge, so position.y is the space left under the button: 44 with a
// height of 92 fills 44 to 136 above the card's bottom. Two of the default width at x -145 and 145
// cover -275 to -15 and 15 to 275.
eng::Button& PopupButton(GameObject& card, const char* name, const char* sprite, const char* text, Vec2 position,
                         float width = 260.0f) {
    eng::Button& b = CreateMenuButton(card, name, sprite, text, 36.0f);
    Place(b.gameObject(), {0.5f, 0.0f}, position, {width, 92.0f}, {0.5f, 0.0f});
    return b;
}

// Expects the shade that Popup returned, which carries the focus scope, and not the card. On an
// object without a scope it does nothing.
void SetDefault(GameObject& popup, eng::Selectable& s) {
    if (auto* scope = popup.GetComponent<eng::FocusScope>()) scope->defaultSelection = &s;
}

// --- The shop's confirmation and refusal -----------------------------------------------------

UnlockPopups& BuildUnlockPopups(GameObject& layer, const char* name) {
    // The holder carries the UnlockPopups component and stays apart from the two panels, which are
    // switched on and off under it. BuildMenuPopups calls this twice, once for tracks and once for
    // vehicles, so each shop has its own pending item.
    GameObject& holder = eng::CreateElement(layer, name);
    Rt(holder).Stretch();
    auto& popups = holder.AddComponent<UnlockPopups>();
    eng::Ref<UnlockPopups> ref(&popups);

    GameObject* card = nullptr;
    // The back press takes the same way out as the CANCEL button, so the pending item is dropped
    // there as well.
    GameObject& confirm = Popup(holder, "PanelUnlock", {660.0f, 420.0f}, &card, [ref] {
        if (UnlockPopups* p = ref.Get()) p->Cancel();
    });
    PopupTitle(*card, "UNLOCK");
    // Empty for now: Shown writes the question each time, because the same popup serves all the
    // items attached to it.
    popups.textQuestion = &Body(*card, "Question", "", {0.0f, 30.0f}, {520.0f, 120.0f}, 32.0f);
    eng::Button& buy = PopupButton(*card, "ButtonBuy", "ButtonGreen", "BUY", {-145.0f, 44.0f});
    OnClick(buy, [ref] {
        if (UnlockPopups* p = ref.Get()) p->Buy();
    });
    eng::Button& cancel = PopupButton(*card, "ButtonCancel", "ButtonGrey", "CANCEL", {145.0f, 44.0f});
    OnClick(cancel, [ref] {
        if (UnlockPopups* p = ref.Get()) p->Cancel();
    });
    SetDefault(confirm, buy);
    popups.panelUnlock = &confirm;
    popups.buttonBuy = &buy;

    // Popup overwrites card here, so from this point on it is the refusal's card. The handlers
    // above captured ref and not card, and are unaffected.
    GameObject& refuse = Popup(holder, "PanelUnlockFailed", {660.0f, 420.0f}, &card, [ref] {
        if (UnlockPopups* p = ref.Get()) Close(p->panelUnlockFailed);
    });
    PopupTitle(*card, "NOT ENOUGH COINS");
    popups.textRefusal = &Body(*card, "Refusal", "", {0.0f, 30.0f}, {520.0f, 120.0f}, 32.0f);
    eng::Button& ok = PopupButton(*card, "ButtonOk", "ButtonOrange", "OK", {0.0f, 44.0f});
    OnClick(ok, [ref] {
        if (UnlockPopups* p = ref.Get()) Close(p->panelUnlockFailed);
    });
    SetDefault(refuse, ok);
    popups.panelUnlockFailed = &refuse;
    popups.buttonOk = &ok;
    return popups;
}

// --- Part upgrades ---------------------------------------------------------------------------

PartUpgradeScript& BuildUpgradePopup(GameObject& layer) {
    // The script goes on the layer and not on the popup, which is inactive while closed. The empty
    // texts and the engine picture below are starting values.
    auto& upgrade = layer.AddComponent<PartUpgradeScript>();
    eng::Ref<PartUpgradeScript> ref(&upgrade);
    GameObject* card = nullptr;
    GameObject& panel = Popup(layer, "PanelPartUpgrade", {820.0f, 470.0f}, &card, [ref] {
        if (PartUpgradeScript* u = ref.Get()) Close(u->panelPartUpgrade);
    });
    upgrade.panelPartUpgrade = &panel;
    eng::Image& tile = Pill(*card, "PictureTile", Color::Hex(0xbfe3f5), 28.0f);
    Place(tile.gameObject(), {0.0f, 1.0f}, {60.0f, -60.0f}, {250.0f, 250.0f}, {0.0f, 1.0f});
    eng::Image& picture = Picture(tile.gameObject(), "ImagePart", "Sprites/Objects/Engine");
    Rt(picture.gameObject()).Stretch(24.0f, 24.0f, 24.0f, 24.0f);
    upgrade.imagePart = &picture;
    eng::Label& title = Ink(*card, "TextTitle", "", 40.0f, HAlign::Left);
    title.bold = true;
    Place(title.gameObject(), {0.0f, 1.0f}, {340.0f, -66.0f}, {430.0f, 56.0f}, {0.0f, 1.0f});
    upgrade.textTitle = &title;
    eng::Label& description = Ink(*card, "TextDescription", "", 28.0f, HAlign::Left, kMuted);
    description.wrap = true;
    description.verticalAlignment = eng::VAlign::Top;
    Place(description.gameObject(), {0.0f, 1.0f}, {340.0f, -132.0f}, {430.0f, 120.0f}, {0.0f, 1.0f});
    upgrade.textDescription = &description;
    eng::Label& price = CoinPill(*card, "Price", "", 64.0f);
    // CoinPill returns the amount label inside the pill, so it is the label's parent that has to
    // be placed.
    Place(*price.gameObject().Parent(), {0.0f, 1.0f}, {340.0f, -262.0f}, {230.0f, 64.0f}, {0.0f, 1.0f});
    upgrade.textUpgradeCoin = &price;

    // The buttons cover -300 to 0 and 50 to 290 around the card's centre. The wider and
    // first-focused one is the upgrade.
    eng::Button& buy = PopupButton(*card, "ButtonUpgrade", "ButtonGreen", "UPGRADE", {-150.0f, 44.0f}, 300.0f);
    OnClick(buy, [ref] {
        if (PartUpgradeScript* u = ref.Get()) u->ButtonUpgrade_Click();
    });
    eng::Button& close = PopupButton(*card, "ButtonClose", "ButtonGrey", "CLOSE", {170.0f, 44.0f}, 240.0f);
    OnClick(close, [ref] {
        if (PartUpgradeScript* u = ref.Get()) Close(u->panelPartUpgrade);
    });
    SetDefault(panel, buy);
    return upgrade;
}

// --- Profile ---------------------------------------------------------------------------------

ProfileScript& BuildProfilePopup(GameObject& layer) {
    auto& profile = layer.AddComponent<ProfileScript>();
    eng::Ref<ProfileScript> ref(&profile);
    GameObject* card = nullptr;
    GameObject& panel = Popup(layer, "PanelProfile", {880.0f, 560.0f}, &card, [ref] {
        if (ProfileScript* p = ref.Get()) Close(p->panelProfile);
    });
    profile.panelProfile = &panel;
    PopupTitle(*card, "YOUR PROFILE");

    eng::InputField& field = eng::CreateInputField(*card, "InputName", "Type your name", 34.0f);
    Place(field.gameObject(), {0.5f, 1.0f}, {-60.0f, -150.0f}, {560.0f, 80.0f}, {0.5f, 1.0f});
    field.characterLimit = 2 * menus::kMaxNameLength;  // room to say the name is too long
    // A long name is drawn smaller as it is typed instead of running out of the field.
    if (eng::Label* typed = field.textComponent.Get()) FitWidth(*typed);
    profile.inputFieldName = &field;

    eng::Button& color = eng::CreateButton(*card, "ButtonColor", nullptr);
    // The field covers -340 to 220 and this round button 260 to 340, so together they are centred
    // on the card.
    Place(color.gameObject(), {0.5f, 1.0f}, {300.0f, -150.0f}, {80.0f, 80.0f}, {0.5f, 1.0f});
    if (auto* swatch = color.gameObject().GetComponent<eng::Image>()) {
        swatch->cornerRadius = 40.0f;
        // The button's own background serves as the swatch that shows the chosen colour; the
        // palette icon lies on top of it.
        profile.imageColorChange = swatch;
    }
    eng::Image& palette = Picture(color.gameObject(), "Icon", "Sprites/UI/IconPalette");
    Rt(palette.gameObject()).Stretch(16.0f, 16.0f, 16.0f, 16.0f);
    OnClick(color, [ref] {
        if (GameController* c = GameController::Instance()) c->PlaySoundFile(GameController::SOUND_UI_SELECT);
        if (ProfileScript* p = ref.Get()) p->OnClickColor();
    });

    eng::Label& pick = Ink(*card, "Caption", "Pick your driver", 28.0f, HAlign::Center, kMuted);
    Place(pick.gameObject(), {0.5f, 1.0f}, {0.0f, -252.0f}, {600.0f, 40.0f}, {0.5f, 1.0f});
    GameObject& avatars = eng::CreateElement(*card, "Avatars");
    Place(avatars, {0.5f, 1.0f}, {0.0f, -300.0f}, {800.0f, 92.0f}, {0.5f, 1.0f});
    // The group ties the avatar toggles together so that one choice replaces another.
    auto& group = avatars.AddComponent<eng::ToggleGroup>();
    profile.avatarList = &avatars;
    // Avatars count from 1, and the same number is used in the object name, the sprite path and
    // the value sent to OnClickAvatar.
    for (int a = 1; a <= Catalogue::kTotalAvatar; ++a) {
        GameObject& tile = eng::CreateElement(avatars, "Avatar" + std::to_string(a));
        // Tiles are 86 wide and 98 apart, starting at 12. The eighth ends at 12 + 98 * 7 + 86 =
        // 784, inside the 800-wide strip; a ninth would end at 882, outside it.
        Place(tile, {0.0f, 0.5f}, {12.0f + 98.0f * static_cast<float>(a - 1), 0.0f}, {86.0f, 86.0f}, {0.0f, 0.5f});
        tile.AddComponent<eng::Image>(Color::Hex(0xe9dfd0), 22.0f);
        auto& toggle = tile.AddComponent<eng::Toggle>();
        // Made before the head so that it lies behind it. As the toggle's graphic it marks the
        // chosen tile, and the head's inset leaves a gold edge visible.
        eng::Image& ring = Pill(tile, "Checkmark", kGold, 22.0f);
        Rt(ring.gameObject()).Stretch();
        eng::Image& head = Picture(tile, "Head", "Sprites/Avatar/" + std::to_string(a) + "_Head");
        Rt(head.gameObject()).Stretch(8.0f, 6.0f, 8.0f, 8.0f);
        toggle.graphic = &ring;
        toggle.Group(&group);
        toggle.onValueChanged.AddListener([ref, a](bool on) {
            // The event comes for a tile going off as well as on. Changing from avatar 2 to 5
            // concerns both tiles, and without the test on "on" the old one would be picked again.
            if (ProfileScript* p = ref.Get(); p && on) {
                if (GameController* c = GameController::Instance()) c->PlaySoundFile(GameController::SOUND_UI_SELECT);
                p->OnClickAvatar(a);
            }
        });
    }

    eng::Label& message = Ink(*card, "Message", "", 28.0f, HAlign::Center, Color::Hex(0xd9432f));
    message.bold = true;
    Place(message.gameObject(), {0.5f, 0.0f}, {0.0f, 150.0f}, {760.0f, 40.0f});
    profile.textMessage = &message;

    eng::Button& ok = PopupButton(*card, "ButtonOk", "ButtonGreen", "OK", {0.0f, 44.0f}, 300.0f);
    // This handler doesn't close the popup itself. OnChangeName decides, which leaves room for the
    // red message when a name isn't accepted.
    OnClick(ok, [ref] {
        if (ProfileScript* p = ref.Get()) p->OnChangeName();
    });
    SetDefault(panel, field);
    if (auto* scope = panel.GetComponent<eng::FocusScope>()) scope->mainSelection = &ok;
    return profile;
}

// --- Settings, links and the footer ------------------------------------------------------------

SettingScript& BuildSettingsPopup(GameObject& layer) {
    // The scripts are on the layer, outside the popup, and keep separate jobs: one handles the
    // switches and saving, the other opens the links.
    auto& settings = layer.AddComponent<SettingScript>();
    auto& links = layer.AddComponent<LauncherScript>();
    eng::Ref<SettingScript> ref(&settings);
    eng::Ref<LauncherScript> linksRef(&links);
    GameObject* card = nullptr;
    GameObject& panel = Popup(layer, "PanelSettings", {820.0f, 580.0f}, &card, [ref] {
        // Leaving by back closes through the script without calling SaveSettingPanel; that call is
        // made by the SAVE button alone.
        if (SettingScript* s = ref.Get()) s->ShowSettingPanel(false);
    });
    settings.panelSettings = &panel;
    PopupTitle(*card, "SETTINGS");

    eng::Toggle& sound = Switch(*card, "ToggleSound", "Sound effects", true);
    Place(sound.gameObject(), {0.5f, 1.0f}, {-175.0f, -136.0f}, {340.0f, 64.0f}, {0.5f, 1.0f});
    eng::Toggle& music = Switch(*card, "ToggleMusic", "Music", true);
    Place(music.gameObject(), {0.5f, 1.0f}, {205.0f, -136.0f}, {260.0f, 64.0f}, {0.5f, 1.0f});
    settings.toggleSound = &sound;
    settings.toggleMusic = &music;
    for (eng::Toggle* t : {&sound, &music})
        t->onValueChanged.AddListener([](bool) {
            if (GameController* c = GameController::Instance()) c->PlaySoundFile(GameController::SOUND_UI_SELECT);
        });
    // A second listener on the music switch, next to the click sound, so that the music reacts at
    // once. The sound effects switch has just the click sound.
    music.onValueChanged.AddListener([ref](bool) {
        if (SettingScript* s = ref.Get()) s->ToggleMusic();
    });

    struct Link {
        const char* name;
        const char* icon;
        const char* caption;
        // A pointer to the LauncherScript method that opens this link, so one loop can build all
        // the buttons.
        void (LauncherScript::*open)();
    };
    const Link linkRow[4] = {{"ButtonStore", "IconStore", "Store", &LauncherScript::OpenURL_Store},
                             {"ButtonSocial", "IconSocial", "Social", &LauncherScript::OpenURL_Social},
                             {"ButtonWebsite", "IconWeb", "Website", &LauncherScript::Open_URL_Website},
                             {"ButtonPolicy", "IconPolicy", "Privacy", &LauncherScript::Open_URL_Policy}};
    for (int i = 0; i < 4; ++i) {
        // A copy for the handler below to capture: linkRow is a local array and is gone by the
        // time a button is pressed.
        const Link link = linkRow[i];
        eng::Button& b = CreateIconButton(*card, link.name, link.icon);
        // Gives -270, -90, 90 and 270, a row centred on the card.
        const float x = -270.0f + 180.0f * static_cast<float>(i);
        Place(b.gameObject(), {0.5f, 1.0f}, {x, -226.0f}, {88.0f, 88.0f}, {0.5f, 1.0f});
        eng::Label& caption = Ink(*card, link.caption, link.caption, 24.0f, HAlign::Center, kMuted);
        Place(caption.gameObject(), {0.5f, 1.0f}, {x, -318.0f}, {170.0f, 34.0f}, {0.5f, 1.0f});
        OnClick(b, [linksRef, link] {
            if (LauncherScript* l = linksRef.Get()) (l->*link.open)();
        });
    }

    // This script is on the card itself, so unlike the two on the layer it is inactive while the
    // settings are closed.
    auto& footer = card->AddComponent<BottomScript>();
    footer.textIPAddress = &Ink(*card, "TextIPAddress", "", 24.0f, HAlign::Center, kMuted);
    // The two footer lines are 34 high, centred at 200 and 166, so they fill 149 to 217 above the
    // card's bottom. The SAVE button ends at 136.
    Place(footer.textIPAddress->gameObject(), {0.5f, 0.0f}, {0.0f, 200.0f}, {700.0f, 34.0f});
    footer.textVersion = &Ink(*card, "TextVersion", "", 24.0f, HAlign::Center, kMuted);
    Place(footer.textVersion->gameObject(), {0.5f, 0.0f}, {0.0f, 166.0f}, {700.0f, 34.0f});

    eng::Button& save = PopupButton(*card, "ButtonSave", "ButtonGreen", "SAVE", {0.0f, 44.0f}, 300.0f);
    OnClick(save, [ref] {
        if (SettingScript* s = ref.Get()) s->SaveSettingPanel();
    });
    SetDefault(panel, save);
    return settings;
}

// A popup with a title, a text and one button. It needs no script: the back press and the button
// both just close it.
GameObject& BuildNotice(GameObject& layer, const char* name, const char* title, const char* text, const char* button) {
    GameObject* card = nullptr;
    // The close action must be passed to Popup before the panel it closes exists. Both handlers
    // therefore share this holder, which is filled in right after Popup returns; a plain copy
    // taken now would stay empty.
    auto holder = std::make_shared<eng::ObjectRef>();
    GameObject& panel = Popup(layer, name, {700.0f, 420.0f}, &card, [holder] { Close(*holder); });
    *holder = &panel;
    PopupTitle(*card, title);
    Body(*card, "Text", text, {0.0f, 30.0f}, {580.0f, 140.0f});
    eng::Button& ok = PopupButton(*card, "ButtonOk", "ButtonGreen", button, {0.0f, 44.0f});
    OnClick(ok, [holder] { Close(*holder); });
    SetDefault(panel, ok);
    return panel;
}

}  // namespace

// --- UnlockPopups ----------------------------------------------------------------------------

void UnlockPopups::Attach(ShopItem& item) {
    // The panels are copied from this object, so Attach must come after BuildUnlockPopups has set
    // them. Many items may share one UnlockPopups. The callback holds a Ref, so an item that
    // outlives the popups calls nothing.
    item.panelUnlock = panelUnlock;
    item.panelUnlockFailed = panelUnlockFailed;
    eng::Ref<UnlockPopups> self(this);
    item.onPanelShown = [self](ShopItem& shown, GameObject& panel) {
        if (UnlockPopups* p = self.Get()) p->Shown(shown, panel);
    };
}

// Called through onPanelShown once an item has shown one of the two panels. Which one it was
// decides the text and the sound: a panel other than panelUnlock counts as a refusal.
void UnlockPopups::Shown(ShopItem& item, GameObject& panel) {
    // Remembers which item the question is about, since Buy gets no argument. The next panel shown
    // replaces it.
    m_Pending = &item;
    const bool asking = &panel == panelUnlock.Get();
    // A refusal sounds like one.
    if (GameController* c = GameController::Instance())
        c->PlaySoundFile(asking ? GameController::SOUND_UI_OPEN : GameController::SOUND_ERROR);
    const std::string price = FormatThousands(item.UnlockPrice());
    if (asking) {
        menus::SetText(textQuestion, "Unlock " + item.DisplayName() + " for " + price + " coins?");
    } else {
        // Widened before subtracting so that the difference can't overflow an int. A price of 5000
        // with 3200 coins gives 1800 still needed.
        const long long missing = static_cast<long long>(item.UnlockPrice()) - GameController::GetPlayerCoin();
        menus::SetText(textRefusal, item.DisplayName() + " costs " + price + " coins. Win races for the " +
                                        FormatThousands(missing) + " you still need!");
    }
}

void UnlockPopups::Buy() {
    ShopItem* item = m_Pending.Get();
    // Cleared before the unlock, so a second press finds no item and can't buy twice.
    m_Pending = {};
    menus::Show(panelUnlock, false);
    // The question is already hidden at this point. If the item is gone or Unlock fails, the focus
    // is left where it is; otherwise it moves to the item's card.
    if (!item || !item->Unlock()) return;
    // The unlock control the focus was on is gone; the card itself is what comes next.
    if (auto* card = item->gameObject().GetComponent<eng::Button>())
        if (eng::FocusSystem* f = eng::FocusSystem::Current()) f->SetFocus(card);
}

// Forgets the item before closing, so a later Buy without a new question does nothing. Unlike Buy,
// this plays the close sound.
void UnlockPopups::Cancel() {
    m_Pending = {};
    Close(panelUnlock);
}

// --- MenuPopups --------------------------------------------------------------------------------

void MenuPopups::OpenSettings() const {
    if (GameController* c = GameController::Instance()) c->PlaySoundFile(GameController::SOUND_UI_OPEN);
    // The panel is opened through its script and not just made visible, the counterpart of the way
    // it closes. Without a settings script there is just the sound.
    if (settings) settings->ShowSettingPanel(true);
}

// Makes the popups on one layer, where later ones lie above earlier ones, so the order of these
// calls is also the drawing order. The result holds pointers to what was built; the objects
// themselves belong to the layer. An empty menu reference is allowed.
MenuPopups BuildMenuPopups(GameObject& layer, eng::Ref<MenuUIOffline> menu) {
    MenuPopups popups;
    popups.mapShop = &BuildUnlockPopups(layer, "TrackShop");
    popups.vehicleShop = &BuildUnlockPopups(layer, "VehicleShop");
    popups.upgrade = &BuildUpgradePopup(layer);
    popups.settings = &BuildSettingsPopup(layer);

    GameObject& help = BuildNotice(layer, "PanelHelp", "PLAYING TOGETHER",
                                   "Join the same Wi-Fi. One player hosts the race; the others find the host or type "
                                   "the IP address shown in the host's settings.",
                                   "GOT IT");
    popups.help = &help;
    layer.AddComponent<HelpMultiplayer>().panelHelp = &help;
    popups.rewardedNA = &BuildNotice(layer, "PanelRewardedNA", "NO VIDEO RIGHT NOW",
                                     "There is no video to watch at the moment. Try again in a little while.", "OK");
    popups.rewardedComplete = &BuildNotice(layer, "PanelRewardedComplete", "+1,000 COINS",
                                           "Thanks for watching! The coins are in your purse.", "GREAT");
    // The menu gets the two video notices so that it can show them after an attempt to play one.
    // Without a menu they are built but not linked.
    if (MenuUIOffline* m = menu.Get()) {
        m->panelRewardedNA = popups.rewardedNA;
        m->panelRewardedComplete = popups.rewardedComplete;
    }
    // Last, so that the profile asking for a first name is above everything.
    popups.profile = &BuildProfilePopup(layer);
    return popups;
}

// Needs popups from BuildMenuPopups: without a profile script the chip is drawn but keeps its
// starting picture, shows no name and has no click action. position is the middle of its left
// edge.
void BuildProfileChip(GameObject& bar, const MenuPopups& popups, Vec2 position) {
    eng::Button& chip = eng::CreateButton(bar, "ButtonProfile", nullptr);
    Place(chip.gameObject(), {0.0f, 1.0f}, position, {252.0f, 72.0f}, {0.0f, 0.5f});
    if (auto* bg = chip.gameObject().GetComponent<eng::Image>()) {
        bg->color = kCream;
        bg->cornerRadius = 36.0f;
        bg->shadowOffset = {0.0f, -5.0f};
    }
    eng::Image& head = Picture(chip.gameObject(), "Avatar", "Sprites/Avatar/1_Head");
    Place(head.gameObject(), {0.0f, 0.5f}, {6.0f, 2.0f}, {62.0f, 62.0f}, {0.0f, 0.5f});
    eng::Label& name = FitWidth(Ink(chip.gameObject(), "TextName", "", 26.0f, HAlign::Left));
    name.bold = true;
    // A player typed this name, so characters such as "<" are to be shown and not read as markup.
    name.richText = false;
    name.outlineWidth = 1.5f;
    // The outline has the same colour as the letters, which makes them heavier instead of giving
    // them an edge.
    name.outlineColor = kInk;
    Rt(name.gameObject()).Stretch(78.0f, 0.0f, 16.0f, 0.0f);
    if (ProfileScript* p = popups.profile) {
        // The script receives the chip's picture and label here, so the profile popup and this
        // chip are kept up to date by the same object.
        p->imageColor = &head;
        p->textName = &name;
        eng::Ref<ProfileScript> ref(p);
        OnClick(chip, [ref] {
            if (GameController* c = GameController::Instance()) c->PlaySoundFile(GameController::SOUND_UI_OPEN);
            if (ProfileScript* profile = ref.Get()) profile->OnClickName();
        });
    }
}

void BuildPartRow(GameObject& panel, const MenuPopups& popups) {
    // In the order of the part numbers: part 1 is entry 0. The label table further down must
    // follow the same order, or a level would appear on the wrong tile.
    const char* icons[4] = {"Engine", "Suspension", "Fuel", "Turbo"};
    eng::Ref<PartUpgradeScript> ref(popups.upgrade);
    for (int part = 1; part <= 4; ++part) {
        eng::Button& tile = eng::CreateButton(panel, "ButtonPart" + std::to_string(part), nullptr);
        // With 200-wide tiles 212 apart the left edges are 40, 252, 464 and 676, and the row ends
        // at 876 of the 1280-wide frame.
        Place(tile.gameObject(), {0.0f, 0.0f}, {kMargin + 212.0f * static_cast<float>(part - 1), kMargin},
              {200.0f, 150.0f}, {0.0f, 0.0f});
        if (auto* bg = tile.gameObject().GetComponent<eng::Image>()) {
            bg->color = kCream;
            bg->cornerRadius = 24.0f;
        }
        eng::Image& icon = Picture(tile.gameObject(), "Icon", std::string("Sprites/Objects/") + icons[part - 1]);
        Place(icon.gameObject(), {0.0f, 1.0f}, {12.0f, -12.0f}, {72.0f, 72.0f}, {0.0f, 1.0f});
        // The level text is a starting value; the label is handed to the upgrade script below.
        eng::Label& level = Ink(tile.gameObject(), "Level", "1/20", 30.0f, HAlign::Right);
        level.bold = true;
        Place(level.gameObject(), {1.0f, 1.0f}, {-14.0f, -26.0f}, {100.0f, 44.0f}, {1.0f, 1.0f});
        eng::Label& name = Ink(tile.gameObject(), "Name", PartUpgradeScript::Part(part).name, 24.0f);
        name.bold = true;
        Place(name.gameObject(), {0.5f, 0.0f}, {0.0f, 30.0f}, {190.0f, 36.0f});
        if (PartUpgradeScript* u = popups.upgrade) {
            // Maps the part number to the script's four separate fields, so the loop can fill the
            // right one.
            eng::Ref<eng::Label>* labels[4] = {&u->textPart1, &u->textPart2, &u->textPart3, &u->textPart4};
            *labels[part - 1] = &level;
        }
        OnClick(tile, [ref, part] {
            if (PartUpgradeScript* u = ref.Get()) u->ButtonPart_Click(part);  // with the open sound
        });
    }
    eng::Label& caption = Title(panel, "GarageCaption", "Upgrade your parts", 26.0f);
    // The tiles reach up to 40 + 150 = 190, so the caption's bottom edge at 202 leaves 12 units.
    Place(caption.gameObject(), {0.0f, 0.0f}, {kMargin, 202.0f}, {500.0f, 36.0f}, {0.0f, 0.0f});
    caption.alignment = HAlign::Left;
}

// Fills the menu's main panel and gives MenuUIOffline its labels and buttons. The start button is
// returned, and the container for the lobby goes out through lobbyRoot, which must not be null.
// popups must already be built, because the help button copies its panel.
eng::Button& BuildMainPanel(GameObject& panel, MenuUIOffline& menu, const MenuPopups& popups, GameObject** lobbyRoot) {
    eng::Ref<MenuUIOffline> menuRef(&menu);
    GameObject& content = eng::CreateElement(panel, "PanelContent");
    Rt(content).Stretch();
    // The cards and cyclers are under this one element, so the menu can hide them together; the
    // offer, START and HOW TO PLAY are outside it.
    menu.panelContent = &content;

    // The cards and cyclers hang from the middle of the screen (their bottom 184 units below it):
    // on a taller screen they stay between the top bar and the controls at the bottom.
    const float rowBottom = -184.0f;
    // The track card reopens the track carousel.
    eng::Button& track = eng::CreateButton(content, "ButtonMap", eng::Sprites::Load("Sprites/UI/CardRace"));
    // In the 720-high frame the middle is at 360, so the card's bottom is at 176, 20 above the
    // bottom controls, which end at 40 + 116 = 156. Its top is at 548.
    Place(track.gameObject(), {0.0f, 0.5f}, {kMargin, rowBottom}, {500.0f, 372.0f}, {0.0f, 0.0f});
    menu.panelMap = &track;
    OnClick(track, [menuRef] {
        if (MenuUIOffline* m = menuRef.Get()) {
            if (GameController* c = GameController::Instance()) c->PlaySoundFile(GameController::SOUND_UI_OPEN);
            m->SetActivePanel(1);
        }
    });
    GameObject& t = track.gameObject();
    eng::Image& map = Picture(t, "ImageMap", "Sprites/Maps/Map_1");
    Place(map.gameObject(), {0.5f, 1.0f}, {0.0f, -20.0f}, {360.0f, 203.0f}, {0.5f, 1.0f});
    menu.imageMap = &map;
    eng::Label& name = FitWidth(Ink(t, "TextContent1", "", 36.0f, HAlign::Left));
    name.bold = true;
    // The name is shown as plain text, so nothing in it is taken for markup.
    name.richText = false;
    Place(name.gameObject(), {0.0f, 1.0f}, {28.0f, -230.0f}, {444.0f, 42.0f}, {0.0f, 1.0f});
    menu.textContent1 = &name;
    eng::Label& description = Ink(t, "TextContent2", "", 24.0f, HAlign::Left, kMuted);
    description.wrap = true;
    description.verticalAlignment = eng::VAlign::Top;
    description.lineSpacing = 0.9f;
    Place(description.gameObject(), {0.0f, 1.0f}, {28.0f, -272.0f}, {444.0f, 56.0f}, {0.0f, 1.0f});
    menu.textContent2 = &description;
    eng::Label& empty = Ink(t, "TextContent3", "", 24.0f);
    Place(empty.gameObject(), {0.5f, 0.0f}, {0.0f, 0.0f}, {10.0f, 10.0f});
    menu.textContent3 = &empty;
    eng::Label& best = Ink(t, "TextContent4", "", 24.0f, HAlign::Left, Color::Hex(0xb5651d));
    best.bold = true;
    Place(best.gameObject(), {0.0f, 0.0f}, {28.0f, 14.0f}, {444.0f, 34.0f}, {0.0f, 0.0f});
    menu.textContent4 = &best;

    // The vehicle card reopens the garage. It sits midway between the track card and the
    // cyclers, so a wide screen spreads the row instead of leaving a hole beside the cyclers.
    eng::Button& vehicle = eng::CreateButton(content, "ButtonVehicle", eng::Sprites::Load("Sprites/UI/CardGarage"));
    // At a width of 1280 the card covers 560 to 900, with the track card ending at 540 and the
    // cyclers starting at 920: 20 on both sides. The offset of 90 makes up for the track card
    // being wider than the cyclers.
    Place(vehicle.gameObject(), {0.5f, 0.5f}, {90.0f, rowBottom}, {340.0f, 372.0f}, {0.5f, 0.0f});
    OnClick(vehicle, [menuRef] {
        if (MenuUIOffline* m = menuRef.Get()) {
            if (GameController* c = GameController::Instance()) c->PlaySoundFile(GameController::SOUND_UI_OPEN);
            m->SetActivePanel(2);
        }
    });
    GameObject& v = vehicle.gameObject();
    eng::Image& car = Picture(v, "ImageVehicle", "Sprites/Garage/MiniCar");
    Place(car.gameObject(), {0.5f, 1.0f}, {0.0f, -16.0f}, {308.0f, 200.0f}, {0.5f, 1.0f});
    menu.imageVehicle = &car;
    eng::Label& carName = FitWidth(Ink(v, "TextVehicle", "", 34.0f));
    carName.bold = true;
    carName.richText = false;
    Place(carName.gameObject(), {0.5f, 1.0f}, {0.0f, -222.0f}, {310.0f, 46.0f}, {0.5f, 1.0f});
    menu.textVehicle = &carName;
    eng::Label& garage = Ink(v, "Hint", "Garage & upgrades", 24.0f, HAlign::Center, kMuted);
    Place(garage.gameObject(), {0.5f, 0.0f}, {0.0f, 34.0f}, {310.0f, 36.0f});

    // The three cyclers: each label holds exactly the value its cycler reads back.
    struct Cycler {
        const char* name;
        const char* caption;
        // Pointers to members: label says which menu field receives the value label, and change
        // which method a press runs. A further cycler needs both in MenuUIOffline.
        eng::Ref<eng::Label> MenuUIOffline::*label;
        void (MenuUIOffline::*change)();
    };
    const Cycler cyclers[3] = {
        {"ButtonDistance", "Distance", &MenuUIOffline::textMapDistance, &MenuUIOffline::OnChangeMapDistance},
        {"ButtonEnemies", "Opponents", &MenuUIOffline::textTotalEnemies, &MenuUIOffline::OnChangeTotalEnemies},
        {"ButtonLevel", "Level", &MenuUIOffline::textEnemyLevel, &MenuUIOffline::OnChangeEnemyLevel}};
    for (int i = 0; i < 3; ++i) {
        // Copied so that the click handler owns its entry; the table is local to this function.
        const Cycler cycler = cyclers[i];
        eng::Button& b = CreateMenuButton(content, cycler.name, "ButtonBlue", "", 32.0f);
        // The bottom edges are at 88, -36 and -160 from the middle. With a height of 104 and a
        // step of 124, 20 units lie between the buttons.
        Place(b.gameObject(), {1.0f, 0.5f}, {-kMargin, rowBottom + 272.0f - 124.0f * static_cast<float>(i)}, {320.0f, 104.0f},
              {1.0f, 0.0f});
        eng::Label& caption = Title(b.gameObject(), "Caption", cycler.caption, 24.0f);
        caption.alignment = HAlign::Left;
        Place(caption.gameObject(), {0.0f, 0.5f}, {24.0f, 6.0f}, {150.0f, 40.0f}, {0.0f, 0.5f});
        eng::Label& value = FitWidth(Title(b.gameObject(), "Value", "", 34.0f));
        value.alignment = HAlign::Right;
        value.richText = false;
        Place(value.gameObject(), {1.0f, 0.5f}, {-22.0f, 6.0f}, {180.0f, 48.0f}, {1.0f, 0.5f});
        menu.*cycler.label = &value;
        OnClick(b, [menuRef, cycler] {
            if (MenuUIOffline* m = menuRef.Get()) {
                if (GameController* c = GameController::Instance()) c->PlaySoundFile(GameController::SOUND_UI_SLIDE);
                (m->*cycler.change)();
            }
        });
    }

    // Where the offer was once its video has started: the corner says when the next one comes
    // instead of going bare. The offer draws over it while it is there.
    eng::Image& done = Pill(panel, "OfferDone", Color::Hex(0x1d1830, 0.55f), 28.0f);
    // Decoration only, so it must not catch presses.
    done.raycastTarget = false;
    Place(done.gameObject(), {0.0f, 0.0f}, {kMargin, kMargin}, {500.0f, 116.0f}, {0.0f, 0.0f});
    eng::Image& doneIcon = Picture(done.gameObject(), "Icon", "Sprites/UI/IconVideo");
    doneIcon.color = Color::White().WithAlpha(0.6f);
    Place(doneIcon.gameObject(), {0.0f, 0.5f}, {22.0f, 6.0f}, {76.0f, 76.0f}, {0.0f, 0.5f});
    eng::Label& doneTitle = Title(done.gameObject(), "Title", "VIDEO WATCHED", 32.0f);
    doneTitle.alignment = HAlign::Left;
    Place(doneTitle.gameObject(), {0.0f, 0.5f}, {114.0f, 20.0f}, {360.0f, 44.0f}, {0.0f, 0.5f});
    eng::Label& doneText = Title(done.gameObject(), "Text", "Come back for another", 24.0f);
    doneText.alignment = HAlign::Left;
    Place(doneText.gameObject(), {0.0f, 0.5f}, {114.0f, -20.0f}, {360.0f, 36.0f}, {0.0f, 0.5f});

    // The rewarded offer, under the track card.
    eng::Button& watch = eng::CreateButton(panel, "ButtonWatch", eng::Sprites::Load("Sprites/UI/ButtonOrange"));
    // Exactly the rectangle of OfferDone, and made after it, so the offer hides the pill
    // completely while it is active. Change both together.
    Place(watch.gameObject(), {0.0f, 0.0f}, {kMargin, kMargin}, {500.0f, 116.0f}, {0.0f, 0.0f});
    eng::Image& video = Picture(watch.gameObject(), "Icon", "Sprites/UI/IconVideo");
    Place(video.gameObject(), {0.0f, 0.5f}, {22.0f, 6.0f}, {76.0f, 76.0f}, {0.0f, 0.5f});
    eng::Label& offer = Title(watch.gameObject(), "Offer", "FREE 1,000", 36.0f);
    offer.alignment = HAlign::Left;
    Place(offer.gameObject(), {0.0f, 0.5f}, {114.0f, 22.0f}, {300.0f, 46.0f}, {0.0f, 0.5f});
    eng::Image& coin = Picture(watch.gameObject(), "Coin", "Sprites/UI/Coin");
    Place(coin.gameObject(), {1.0f, 0.5f}, {-26.0f, 22.0f}, {56.0f, 56.0f}, {1.0f, 0.5f});
    eng::Label& watchText = Title(watch.gameObject(), "Text", "Watch a short video", 24.0f);
    watchText.alignment = HAlign::Left;
    Place(watchText.gameObject(), {0.0f, 0.5f}, {114.0f, -18.0f}, {340.0f, 36.0f}, {0.0f, 0.5f});
    // The button is also the offer's panel: hiding panelRewardedOpen takes away the picture, the
    // texts and the click in one go and uncovers the pill behind.
    menu.panelRewardedOpen = &watch.gameObject();
    menu.buttonWatch = &watch;
    OnClick(watch, [menuRef] {
        if (MenuUIOffline* m = menuRef.Get()) m->OpenRewardedAds();
    });

    eng::Button& start = CreateMenuButton(panel, "ButtonStart", "ButtonGreen", "START", 52.0f);
    Place(start.gameObject(), {1.0f, 0.0f}, {-kMargin, kMargin}, {320.0f, 116.0f}, {1.0f, 0.0f});
    menu.buttonStart = &start;
    OnClick(start, [menuRef] {
        if (MenuUIOffline* m = menuRef.Get()) m->OnClickStart();
    });

    eng::Button& help = CreateMenuButton(panel, "ButtonHelp", "ButtonBlue", "HOW TO PLAY", 34.0f);
    // Takes the same rectangle as START and is made after it, so it would cover START if both were
    // active. The menu holds both buttons so that it can show the one that applies.
    Place(help.gameObject(), {1.0f, 0.0f}, {-kMargin, kMargin}, {320.0f, 116.0f}, {1.0f, 0.0f});
    menu.buttonHelp = &help;
    // The handler captures this copy because popups is a reference to the caller's object, which
    // may be gone when the button is pressed.
    eng::ObjectRef helpPanel = popups.help;
    OnClick(help, [helpPanel] {
        if (GameController* c = GameController::Instance()) c->PlaySoundFile(GameController::SOUND_UI_OPEN);
        menus::Show(helpPanel, true);
    });

    GameObject& lobby = eng::CreateElement(panel, "Lobby");
    // Keeps the lobby to the band the cards use: 176 free below and 64 + 108 = 172 above, which
    // leaves 372 of the 720 units, the height of a card.
    Rt(lobby).Stretch(kMargin, 176.0f, kMargin, kBannerHeight + 108.0f);
    // Read once, while the panel is built; a later change of mode doesn't alter it here.
    lobby.SetActive(GameController::IsMultiplayer());
    *lobbyRoot = &lobby;
    return start;
}

}  // namespace scenes
