/*
 * Makes the reusable pieces of the menu's look, such as titles, pills, popups and switches, and
 * returns a reference to each so that the caller can place and adjust it. Two components keep
 * working after the build, both by checking on each update: FitText shrinks a label that outgrows
 * its width, and SwitchLook keeps a switch's picture in step with its toggle.
 */
#include "scenes/MenuKit.h"

#include "engine/ui/UiFactory.h"
#include "state/GameController.h"

namespace scenes::kit {

eng::RectTransform& Rt(eng::GameObject& o) { return eng::RectTransform::Of(o); }

void Place(eng::GameObject& o, eng::Vec2 anchor, eng::Vec2 position, eng::Vec2 size, eng::Vec2 pivot) {
    Rt(o).Place(anchor, position, size, pivot);
}

eng::Label& Title(eng::GameObject& parent, const char* name, std::string text, float size) {
    eng::Label& label = eng::CreateLabel(parent, name, std::move(text), size);
    label.bold = true;
    // Outline and shadow change together at size 48: the lobby's 46-unit heading gets the thinner
    // 2.5 outline and the 2-unit shadow.
    label.outlineWidth = size >= 48.0f ? 4.0f : 2.5f;
    label.outlineColor = kInk;
    label.shadowOffset = {0.0f, size >= 48.0f ? -4.0f : -2.0f};
    return label;
}

eng::Label& Ink(eng::GameObject& parent, const char* name, std::string text, float size, eng::HAlign align,
                eng::Color color) {
    eng::Label& label = eng::CreateLabel(parent, name, std::move(text), size, color);
    label.alignment = align;
    return label;
}

eng::Image& Picture(eng::GameObject& parent, const char* name, const std::string& path) {
    eng::Image& image = eng::CreateImage(parent, name, GameController::LoadSprite(path));
    // Lets presses through, so a picture laid on a button doesn't block it.
    image.raycastTarget = false;
    image.preserveAspect = true;
    return image;
}

eng::Image& Pill(eng::GameObject& parent, const char* name, eng::Color color, float radius) {
    eng::GameObject& o = eng::CreateElement(parent, name);
    eng::Image& image = o.AddComponent<eng::Image>(color, radius);
    image.raycastTarget = false;
    return image;
}

eng::Image& Card(eng::GameObject& parent, const char* name) {
    eng::GameObject& o = eng::CreateElement(parent, name);
    eng::Image& image = o.AddComponent<eng::Image>(kCream, 28.0f);
    image.shadowOffset = {0.0f, -8.0f};
    return image;
}

eng::Label& CoinPill(eng::GameObject& parent, const char* name, const std::string& amount, float height) {
    // All sizes follow from the height. At 50 the radius is 25, which rounds the ends fully, the
    // coin is 40 wide and ends at 46, and the 26-unit amount starts at 50.
    eng::Image& pill = Pill(parent, name, eng::Color::Hex(0x2b2233, 0.72f), height * 0.5f);
    eng::Image& coin = Picture(pill.gameObject(), "Coin", "Sprites/UI/Coin");
    Place(coin.gameObject(), {0.0f, 0.5f}, {6.0f, 0.0f}, {height - 10.0f, height - 10.0f}, {0.0f, 0.5f});
    eng::Label& text = eng::CreateLabel(pill.gameObject(), "Amount", amount, height * 0.52f);
    text.bold = true;
    text.alignment = eng::HAlign::Right;
    Rt(text.gameObject()).Stretch(height, 0.0f, height * 0.4f, 0.0f);
    return FitWidth(text);
}

// card is an output and must not be null: it receives the box to fill, while the returned root is
// the object to show and hide.
eng::GameObject& Popup(eng::GameObject& parent, const char* name, eng::Vec2 size, eng::GameObject** card,
                       std::function<void()> close) {
    eng::Image& shade = eng::CreatePanel(parent, name, eng::Color::Hex(0x14102a, 0.62f));
    eng::GameObject& root = shade.gameObject();
    eng::Image& box = eng::CreateImage(root, "Card", eng::Sprites::Load("Sprites/UI/Panel"));
    // Lowered by half the banner's height, so the card is centred in the space below the banner.
    Place(box.gameObject(), {0.5f, 0.5f}, {0.0f, -kBannerHeight * 0.5f}, size);
    auto& scope = root.AddComponent<eng::FocusScope>();
    // An empty std::function throws when called, so a popup without a close action gets no
    // listener.
    if (close) scope.onBack.AddListener(std::move(close));
    root.SetActive(false);
    *card = &box.gameObject();
    return root;
}

void OnClick(eng::Button& button, std::function<void()> action) { button.onClick.AddListener(std::move(action)); }

namespace {

class FitText final : public eng::Component {
public:
    // The unshrunk size. Each fit starts from it, so a shorter text returns to full size.
    float baseSize = 0.0f;

protected:
    void OnUpdate() override {
        auto* label = gameObject().GetComponent<eng::Label>();
        if (!label) return;
        const float width = Rt(gameObject()).LocalRect().w;
        // Measures again only when the text or the width has changed.
        if (label->text == m_Text && width == m_Width) return;
        m_Text = label->text;
        m_Width = width;
        // Reset before measuring, because the preferred size depends on the current font size.
        label->fontSize = baseSize;
        // Text widths grow in proportion to the size; the small margin covers rounding of glyphs.
        const float needed = label->PreferredSize().x;
        // A base of 30 with 200 units of room and 250 needed gives 30 * 0.97 * 200 / 250 = 23.28.
        // A width of zero leaves the base size.
        if (needed > width && needed > 0.0f && width > 0.0f) label->fontSize = baseSize * 0.97f * width / needed;
    }

private:
    std::string m_Text;
    // No real width is negative, so the first update measures even an empty text.
    float m_Width = -1.0f;
};

// One face of a switch: the pill, its knob and its word.
eng::Image& SwitchFace(eng::GameObject& parent, const char* name, eng::Color color, bool on) {
    constexpr eng::Vec2 kSize{112.0f, 56.0f};
    eng::Image& pill = Pill(parent, name, color, kSize.y * 0.5f);
    Rt(pill.gameObject()).Stretch();
    eng::Image& knob = Pill(pill.gameObject(), "Knob", eng::Color::White(), 22.0f);
    knob.shadowOffset = {0.0f, -3.0f};
    // The knob sits at the right end for on and at the left for off, with the word opposite. At 44
    // in a 56-high pill it has 6 units around it.
    Place(knob.gameObject(), {on ? 1.0f : 0.0f, 0.5f}, {on ? -6.0f : 6.0f, 0.0f}, {44.0f, 44.0f}, {on ? 1.0f : 0.0f, 0.5f});
    eng::Label& word = eng::CreateLabel(pill.gameObject(), "Word", on ? "ON" : "OFF", 22.0f,
                                        on ? eng::Color::White() : kMuted);
    word.bold = true;
    Place(word.gameObject(), {on ? 0.0f : 1.0f, 0.5f}, {on ? 12.0f : -12.0f, 0.0f}, {50.0f, 40.0f},
          {on ? 0.0f : 1.0f, 0.5f});
    return pill;
}

// Shows the face of the switch's state, children and all (a toggle's graphic hides only itself).
class SwitchLook final : public eng::Component {
public:
    eng::Ref<eng::Toggle> toggle;
    // Only this face is switched; the off face stays active beneath it.
    eng::ObjectRef on;

protected:
    void OnUpdate() override {
        if (eng::Toggle* t = toggle.Get())
            if (eng::GameObject* face = on.Get(); face && face->ActiveSelf() != t->IsOn()) face->SetActive(t->IsOn());
    }
};

}  // namespace

eng::Label& FitWidth(eng::Label& label) {
    // Call once per label, after its font size is set: the present size becomes the base, and each
    // call adds another component.
    auto& fit = label.gameObject().AddComponent<FitText>();
    fit.baseSize = label.fontSize;
    return label;
}

eng::Toggle& Switch(eng::GameObject& parent, const char* name, std::string caption, bool isOn) {
    eng::GameObject& o = eng::CreateElement(parent, name);
    // Invisible, but it gives the whole object, caption included, an area to press; the faces
    // themselves ignore the pointer.
    o.AddComponent<eng::Image>(eng::Color::Clear());
    eng::Toggle& toggle = o.AddComponent<eng::Toggle>();
    eng::GameObject& track = eng::CreateElement(o, "Background");
    Place(track, {0.0f, 0.5f}, {0.0f, 0.0f}, {112.0f, 56.0f}, {0.0f, 0.5f});
    eng::Image& off = SwitchFace(track, "Off", eng::Color::Hex(0xd9d0c3), false);
    off.shadowOffset = {0.0f, -4.0f};
    // Made after the off face, so it covers that one while active.
    eng::Image& on = SwitchFace(track, "Checkmark", eng::Color::Hex(0x5cc94a), true);
    eng::Label& label = Ink(o, "Label", std::move(caption), 30.0f, eng::HAlign::Left);
    Rt(label.gameObject()).Stretch(132.0f, 0.0f, 0.0f, 0.0f);
    toggle.targetGraphic = &off;
    toggle.SetIsOnWithoutNotify(isOn);
    // Set here as well, so the picture is right before SwitchLook first updates.
    on.gameObject().SetActive(isOn);
    auto& look = o.AddComponent<SwitchLook>();
    look.toggle = &toggle;
    look.on = &on.gameObject();
    return toggle;
}

}  // namespace scenes::kit
