/*
 * Builds ready-made UI objects: each builder creates a child object with a RectTransform, adds the
 * components that draw and react, and returns the main one for the caller to place and adjust.
 * CreateElement is the root of everything except the canvases, and the composite controls are
 * assembled from the simpler builders. Controls find their parts through references set here, so
 * those are wired before the initial state is applied.
 */
#include "engine/ui/UiFactory.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"

namespace eng {
namespace {

constexpr Color kInk = Color::Hex(0x2b2233);
constexpr Color kAccent = Color::Hex(0x3fa3ee);
constexpr Color kTrack = Color::Hex(0x2b2233, 0.6f);
constexpr Color kFill = Color::Hex(0xffc93c);

RectTransform& Rt(GameObject& o) { return RectTransform::Of(o); }

}  // namespace

GameObject& CreateCanvas(std::string name, int sortingOrder, GameObject* parent) {
    GameObject& o = CreateObject(std::move(name), parent);
    // No size is set: the layout walk gives a screen canvas its rectangle from Canvas::CanvasSize.
    o.AddComponent<RectTransform>();
    o.AddComponent<Canvas>().sortingOrder = sortingOrder;
    return o;
}

GameObject& CreateWorldCanvas(std::string name, GameObject& parent, Vec2 sizeUnits, float worldUnitsPerUnit) {
    GameObject& o = CreateObject(std::move(name), &parent);
    // With worldUnitsPerUnit 0.01, a sizeUnits of 200x50 covers 2x0.5 world units before the
    // object's own scale.
    o.AddComponent<RectTransform>().sizeDelta = sizeUnits;
    auto& canvas = o.AddComponent<Canvas>();
    canvas.renderMode = Canvas::Mode::WorldSpace;
    canvas.worldUnitsPerUnit = worldUnitsPerUnit;
    return o;
}

GameObject& CreateElement(GameObject& parent, std::string name) {
    GameObject& o = CreateObject(std::move(name), &parent);
    o.AddComponent<RectTransform>();
    return o;
}

Image& CreatePanel(GameObject& parent, std::string name, Color color, float cornerRadius) {
    GameObject& o = CreateElement(parent, std::move(name));
    Rt(o).Stretch();
    return o.AddComponent<Image>(color, cornerRadius);
}

Image& CreateImage(GameObject& parent, std::string name, SpriteRef sprite) {
    GameObject& o = CreateElement(parent, std::move(name));
    // One canvas unit per sprite pixel, so a 128x64 sprite gives a 128x64 element. The size is
    // read before the sprite is moved away; a null sprite keeps the default size.
    if (sprite) Rt(o).sizeDelta = {static_cast<float>(sprite->widthPx), static_cast<float>(sprite->heightPx)};
    return o.AddComponent<Image>(std::move(sprite));
}

Label& CreateLabel(GameObject& parent, std::string name, std::string text, float fontSize, Color color) {
    GameObject& o = CreateElement(parent, std::move(name));
    // The height leaves room around one line: font size 32 gives 48.
    Rt(o).sizeDelta = {400.0f, fontSize * 1.5f};
    Label& label = o.AddComponent<Label>(std::move(text), fontSize);
    label.color = color;
    return label;
}

Button& CreateButton(GameObject& parent, std::string name, SpriteRef sprite, std::string text, float fontSize) {
    GameObject& o = CreateElement(parent, std::move(name));
    Rt(o).sizeDelta = {320.0f, 96.0f};
    if (sprite) {
        o.AddComponent<Image>(std::move(sprite));
    } else {
        Image& bg = o.AddComponent<Image>(kAccent, 24.0f);
        bg.shadowOffset = {0.0f, -6.0f};
    }
    Button& button = o.AddComponent<Button>();
    if (!text.empty()) {
        // If the pointer hits the label, the press still reaches the button, because UiSystem
        // walks up from the hit object.
        Label& label = CreateLabel(o, "Text", std::move(text), fontSize);
        label.bold = true;
        label.outlineWidth = 2.0f;
        label.outlineColor = kInk.WithAlpha(0.8f);
        Rt(label.gameObject()).Stretch(12.0f, 8.0f, 12.0f, 8.0f);
    }
    return button;
}

Toggle& CreateToggle(GameObject& parent, std::string name, std::string text, bool isOn) {
    GameObject& o = CreateElement(parent, std::move(name));
    Rt(o).sizeDelta = {360.0f, 64.0f};
    o.AddComponent<Image>(Color::Clear());  // the whole row takes the click
    Toggle& toggle = o.AddComponent<Toggle>();
    Image& box = CreateImage(o, "Background", nullptr);
    box.color = Color::White();
    box.cornerRadius = 12.0f;
    box.shadowOffset = {0.0f, -4.0f};
    Rt(box.gameObject()).Place({0.0f, 0.5f}, {0.0f, 0.0f}, {56.0f, 56.0f}, {0.0f, 0.5f});
    Image& check = CreateImage(box.gameObject(), "Checkmark", nullptr);
    check.color = Color::Hex(0x5cc94a);
    check.cornerRadius = 8.0f;
    // An inset of 10 on each side of the 56 unit box leaves a 36 unit checkmark.
    Rt(check.gameObject()).Stretch(10.0f, 10.0f, 10.0f, 10.0f);
    if (!text.empty()) {
        Label& label = CreateLabel(o, "Label", std::move(text), 30.0f);
        label.alignment = HAlign::Left;
        // 76 is the 56 unit box plus a gap of 20.
        Rt(label.gameObject()).Stretch(76.0f, 0.0f, 0.0f, 0.0f);
    }
    toggle.targetGraphic = &box;
    toggle.graphic = &check;
    // Must follow the assignment of graphic: setting the state refreshes the graphic even when
    // isOn equals the default, which is what hides the checkmark of a toggle that starts off.
    toggle.SetIsOnWithoutNotify(isOn);
    return toggle;
}

Slider& CreateSlider(GameObject& parent, std::string name, float minValue, float maxValue, float value, bool withHandle) {
    GameObject& o = CreateElement(parent, std::move(name));
    Rt(o).sizeDelta = {480.0f, 40.0f};
    Slider& slider = o.AddComponent<Slider>();
    Image& bg = CreatePanel(o, "Background", kTrack, 20.0f);
    Rt(bg.gameObject()).Stretch(0.0f, 6.0f, 0.0f, 6.0f);
    GameObject& area = CreateElement(o, "Fill Area");
    // At the default height of 40 the insets leave a 16 unit fill inside a 28 unit background.
    Rt(area).Stretch(6.0f, 12.0f, 6.0f, 12.0f);
    Image& fill = CreatePanel(area, "Fill", kFill, 8.0f);
    slider.fillRect = &Rt(fill.gameObject());
    if (withHandle) {
        GameObject& slide = CreateElement(o, "Handle Slide Area");
        // The handle's centre travels along this area. The inset of 20 keeps the 44 unit handle to
        // about 2 units beyond the slider's ends.
        Rt(slide).Stretch(20.0f, 0.0f, 20.0f, 0.0f);
        Image& handle = CreateImage(slide, "Handle", nullptr);
        handle.color = Color::White();
        handle.cornerRadius = 22.0f;
        handle.shadowOffset = {0.0f, -3.0f};
        RectTransform& hr = Rt(handle.gameObject());
        // Anchored to the full height at the left edge; the slider moves the anchor with the
        // value. Height is the area's 40 plus 4, so with a width of 44 and a radius of 22 the
        // handle is round.
        hr.anchorMin = {0.0f, 0.0f};
        hr.anchorMax = {0.0f, 1.0f};
        hr.sizeDelta = {44.0f, 4.0f};
        slider.handleRect = &hr;
        slider.targetGraphic = &handle;
        // Pointers map across the same span the handle travels, so the handle's centre lands under
        // the pointer. Without a handle this stays unset and the slider's own rectangle is used.
        slider.fillArea = &Rt(slide);
    } else {
        slider.targetGraphic = &fill;
    }
    // The range goes in before the value, so that a value of 50 in 0..100 is not measured against
    // the default 0..1.
    slider.MaxValue(maxValue);
    slider.MinValue(minValue);
    slider.SetValueWithoutNotify(value);
    return slider;
}

InputField& CreateInputField(GameObject& parent, std::string name, std::string placeholderText, float fontSize) {
    GameObject& o = CreateElement(parent, std::move(name));
    Rt(o).sizeDelta = {520.0f, 80.0f};
    Image& bg = o.AddComponent<Image>(Color::White(), 16.0f);
    bg.shadowOffset = {0.0f, -4.0f};
    InputField& field = o.AddComponent<InputField>();
    Label& text = CreateLabel(o, "Text", {}, fontSize, kInk);
    text.alignment = HAlign::Left;
    Rt(text.gameObject()).Stretch(20.0f, 6.0f, 20.0f, 6.0f);
    // Same insets, size and alignment as the text, so typed characters appear where the
    // placeholder stood.
    Label& placeholder = CreateLabel(o, "Placeholder", std::move(placeholderText), fontSize, kInk.WithAlpha(0.45f));
    placeholder.alignment = HAlign::Left;
    Rt(placeholder.gameObject()).Stretch(20.0f, 6.0f, 20.0f, 6.0f);
    field.textComponent = &text;
    field.placeholder = &placeholder;
    return field;
}

}  // namespace eng
