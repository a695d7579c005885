#pragma once
// The building blocks of the menu screens: text in the game's style, cards, pills and popups.
// Layout is in the 1280x720 reference frame; the top 64 units are the advert banner's strip and
// stay free, and everything keeps a 40-unit margin from the screen's edges.

#include <functional>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusScope.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Toggle.h"

namespace scenes::kit {

inline constexpr eng::Color kInk = eng::Color::Hex(0x2b2233);
inline constexpr eng::Color kGold = eng::Color::Hex(0xffd23f);
inline constexpr eng::Color kCream = eng::Color::Hex(0xfff8ec);
inline constexpr eng::Color kMuted = eng::Color::Hex(0x8a7a6a);
inline constexpr float kMargin = 40.0f;
inline constexpr float kBannerHeight = 64.0f;

eng::RectTransform& Rt(eng::GameObject& o);
void Place(eng::GameObject& o, eng::Vec2 anchor, eng::Vec2 position, eng::Vec2 size, eng::Vec2 pivot = {0.5f, 0.5f});

// White bold text with a dark rim, for text over the scenery.
eng::Label& Title(eng::GameObject& parent, const char* name, std::string text, float size);
// Dark text on a card.
eng::Label& Ink(eng::GameObject& parent, const char* name, std::string text, float size,
                eng::HAlign align = eng::HAlign::Center, eng::Color color = kInk);
eng::Image& Picture(eng::GameObject& parent, const char* name, const std::string& path);
eng::Image& Pill(eng::GameObject& parent, const char* name, eng::Color color, float radius);
// A cream card with a soft shadow.
eng::Image& Card(eng::GameObject& parent, const char* name);
// A coin icon and an amount in a dark pill; returns the amount label.
eng::Label& CoinPill(eng::GameObject& parent, const char* name, const std::string& amount, float height);

// A popup: a full-screen shade that blocks what lies under it, a card of the given size in the
// middle, a focus scope whose back press runs close. Built inactive; returns the shade (the panel
// to show) and sets *card.
eng::GameObject& Popup(eng::GameObject& parent, const char* name, eng::Vec2 size, eng::GameObject** card,
                       std::function<void()> close);

void OnClick(eng::Button& button, std::function<void()> action);

// Keeps a one-line label's text inside its box: a name or an amount too wide for it is drawn
// smaller (its font size is never raised above the one it had here). Returns the label.
eng::Label& FitWidth(eng::Label& label);

// An on/off switch with its caption to the right: a grey pill with the knob on the left reading
// OFF, covered while on by a green one with the knob on the right reading ON. The whole row takes
// the click.
eng::Toggle& Switch(eng::GameObject& parent, const char* name, std::string caption, bool isOn);

}  // namespace scenes::kit
