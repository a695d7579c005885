#pragma once
// Shorthands that build common UI elements as children of a parent object, each with its
// RectTransform (centred, 100x100 until placed). They create in the active scene, so they work in
// a scene builder.
//
//   GameObject& canvas = CreateCanvas("Canvas");
//   Image& panel = CreatePanel(canvas, "PanelPause", Color::Hex(0x202a44, 0.9f), 24);
//   RectTransform::Of(panel.gameObject()).Place({0.5f, 0.5f}, {0, 0}, {600, 400});
//   Label& title = CreateLabel(panel.gameObject(), "Title", "<b>Paused</b>", 48);
//   RectTransform::Of(title.gameObject()).Place({0.5f, 1}, {0, -60}, {560, 80});
//   Button& resume = CreateButton(panel.gameObject(), "ButtonResume", Sprites::Load("Sprites/UI/ButtonGreen"),
//                                 "Resume", 36);
//   RectTransform::Of(resume.gameObject()).Place({0.5f, 0}, {0, 80}, {320, 96});
//   resume.onClick.AddListener([] { Time::SetTimeScale(1); });

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/render/Sprite.h"

namespace eng {

class Button;
class Image;
class InputField;
class Label;
class Slider;
class Toggle;

// A screen-space canvas filling the screen.
GameObject& CreateCanvas(std::string name, int sortingOrder = 0, GameObject* parent = nullptr);
// A world-space canvas of sizeUnits canvas units at worldUnitsPerUnit, child of parent.
GameObject& CreateWorldCanvas(std::string name, GameObject& parent, Vec2 sizeUnits, float worldUnitsPerUnit = 0.01f);
// An empty element (a group to lay out children in).
GameObject& CreateElement(GameObject& parent, std::string name);
// A plain colour panel filling its parent; it blocks pointers to what lies under it.
Image& CreatePanel(GameObject& parent, std::string name, Color color, float cornerRadius = 0.0f);
Image& CreateImage(GameObject& parent, std::string name, SpriteRef sprite);
Label& CreateLabel(GameObject& parent, std::string name, std::string text, float fontSize = 32.0f,
                   Color color = Color::White());
// A button with a background image (the sprite, or a rounded colour when sprite is empty) and a
// centred label child named "Text" when text is not empty.
Button& CreateButton(GameObject& parent, std::string name, SpriteRef sprite, std::string text = {},
                     float fontSize = 32.0f);
// Background, a checkmark child "Checkmark" shown while on, and a label "Label" to its right.
Toggle& CreateToggle(GameObject& parent, std::string name, std::string text = {}, bool isOn = false);
// Background "Background", "Fill Area/Fill" and a round "Handle Slide Area/Handle" (none when
// withHandle is false).
Slider& CreateSlider(GameObject& parent, std::string name, float minValue, float maxValue, float value,
                     bool withHandle = true);
// A rounded box with children "Text" and "Placeholder".
InputField& CreateInputField(GameObject& parent, std::string name, std::string placeholderText,
                             float fontSize = 32.0f);

}  // namespace eng
