/*
 * Builds the rewarded-video panel and wires it to a RewardedController on the panel's root. Each
 * button, note and label the controller works with is created here and handed over through its
 * public pointers. Both buttons lead to the same open action, the two notes start hidden, and the
 * labels for the bonus, the reward and the coin balance start empty. The caller gets back the
 * controller and the bonus label.
 */
#include "scenes/RewardOffer.h"

#include "ads/RewardedController.h"
#include "engine/core/Engine.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"
#include "scenes/SceneCommon.h"

namespace {

using eng::Color;
using eng::GameObject;

constexpr Color kInk = Color::Hex(0x1d1830);
constexpr Color kGold = Color::Hex(0xffc93c);

eng::RectTransform& Rt(GameObject& o) { return eng::RectTransform::Of(o); }

eng::Label& Text(GameObject& parent, const char* name, const char* text, float size, eng::HAlign align,
                 Color color = Color::White()) {
    eng::Label& label = eng::CreateLabel(parent, name, text, size, color);
    label.bold = true;
    label.alignment = align;
    label.outlineWidth = 2.5f;
    label.outlineColor = kInk;
    label.shadowOffset = {0.0f, -2.0f};
    return label;
}

// The note is inactive before its contents are added, so nothing in it shows until it is
// activated. It is also no raycast target, so its background does not catch presses.
eng::Image& Note(GameObject& parent, const char* name, Color color) {
    GameObject& o = eng::CreateElement(parent, name);
    eng::Image& image = o.AddComponent<eng::Image>(color, 26.0f);
    image.shadowOffset = {0.0f, -5.0f};
    image.raycastTarget = false;
    o.SetActive(false);
    return image;
}

}  // namespace

RewardOffer BuildRewardOffer(GameObject& parent, eng::Vec2 anchor, eng::Vec2 position) {
    GameObject& root = eng::CreateElement(parent, "PanelRewarded");
    Rt(root).Place(anchor, position, {310.0f, 130.0f}, {0.5f, 0.5f});
    auto& offer = root.AddComponent<RewardedController>();
    // The listeners keep this reference instead of a plain pointer and resolve it at each click,
    // so a click with no controller left does nothing.
    eng::Ref<RewardedController> offerRef(&offer);
    auto open = [offerRef] {
        if (RewardedController* o = offerRef.Get()) o->OpenRewardedAds();
    };

    eng::Button& play = scenes::CreateIconButton(root, "ButtonGetBonus", "IconPlay");
    Rt(play.gameObject()).Place({0.5f, 0.5f}, {-117.0f, 0.0f}, {68.0f, 68.0f}, {0.5f, 0.5f});
    play.onClick.AddListener(open);
    offer.buttonGetBonus = &play;

    eng::Button& watch = eng::CreateButton(root, "ButtonWatch", nullptr);
    // The button is created without a sprite, so its look comes from the colour and corners set
    // here; a radius of 30 on a height of 64 makes the ends almost fully round.
    if (auto* back = watch.gameObject().GetComponent<eng::Image>()) {
        back->color = kGold;
        back->cornerRadius = 30.0f;
    }
    // The two buttons share the 310 wide root: play covers -151 to -83 and watch -75 to 151 from
    // the centre, which leaves 8 between them and 4 at each side.
    Rt(watch.gameObject()).Place({0.5f, 0.5f}, {38.0f, 0.0f}, {226.0f, 64.0f}, {0.5f, 0.5f});
    eng::Label& bonus = Text(watch.gameObject(), "Text Free Bonus", "", 30.0f, eng::HAlign::Center);
    Rt(bonus.gameObject()).Stretch(8.0f, 0.0f, 8.0f, 0.0f);
    watch.onClick.AddListener(open);
    offer.buttonWatch = &watch;

    eng::Image& na = Note(root, "PanelRewardedNA", Color::Hex(0x3a2f63, 0.95f));
    // Over the watch row: the offer itself says why nothing plays.
    Rt(na.gameObject()).Place({0.5f, 0.5f}, {0.0f, 0.0f}, {310.0f, 68.0f}, {0.5f, 0.5f});
    eng::Label& naText = Text(na.gameObject(), "Text", "No video right now", 24.0f, eng::HAlign::Center);
    Rt(naText.gameObject()).Stretch(10.0f, 0.0f, 10.0f, 0.0f);
    offer.panelRewardedNA = &na.gameObject();

    eng::Image& done = Note(root, "PanelRewardedComplete", Color::Hex(0x2f9e44));
    Rt(done.gameObject()).Stretch();
    eng::Label& message = Text(done.gameObject(), "Text Bonus Rewarded", "", 26.0f, eng::HAlign::Center);
    message.wrap = true;
    // Hung from the top edge, the message fills heights 122 down to 54 of the panel's 130. The
    // balance label below reaches from 8 to 54, so a taller message would run into it.
    Rt(message.gameObject()).Place({0.5f, 1.0f}, {0.0f, -8.0f}, {290.0f, 68.0f}, {0.5f, 1.0f});
    offer.textBonusRewarded = &message;
    eng::Image& coin = eng::CreateImage(done.gameObject(), "Icon", eng::Sprites::Load("Sprites/UI/Coin"));
    coin.raycastTarget = false;
    Rt(coin.gameObject()).Place({0.5f, 0.0f}, {-74.0f, 10.0f}, {42.0f, 42.0f}, {0.5f, 0.0f});
    eng::Label& coins = Text(done.gameObject(), "Text Coin", "", 28.0f, eng::HAlign::Left, Color::Hex(0xffe14d));
    // Its pivot is the left end, so the amount grows to the right from -46, just past the coin
    // picture, which ends at -53.
    Rt(coins.gameObject()).Place({0.5f, 0.0f}, {-46.0f, 8.0f}, {190.0f, 46.0f}, {0.0f, 0.0f});
    offer.textCoin = &coins;
    offer.panelRewardedComplete = &done.gameObject();

    // Both are plain pointers to components on the panel's elements, so they must not be used
    // after the panel is destroyed.
    return {&offer, &bonus};
}
