// The demo network's screens: where its controls are, what a touch or a key does to them, and how
// the banner, the full-screen card and the rewarded clip are drawn.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/ads/DemoAdNetwork.h"
#include "engine/ads/DemoAdObjects.h"
#include "engine/ads/DemoAdObjects.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Painter.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"

namespace eng::ads {

namespace {

// kNone has to stay -1, the value m_PressedControl starts with in the network's header.
enum ControlId { kNone = -1, kClose = 0, kAction = 1 };

constexpr Color kInk = Color::Hex(0x1d1830);
constexpr Color kPaper = Color::Hex(0xfff8ec);
constexpr Color kOrange = Color::Hex(0xff7a1a);
constexpr float kMargin = 40.0f;

// Everything in canvas units: the 1280x720 reference frame grown to the screen's shape, y up.
struct Layout {
    Vec2 canvas;
    Rect banner;
    Rect card;     // full-screen: the card; rewarded: the whole screen
    Rect art;
    Rect text;     // title and body
    Rect action;   // the main button
    Vec2 closeCenter;
    float closeRadius = 30.0f;
    Vec2 ringCenter;  // rewarded: the countdown
};

// Both TakeInput and Draw take their rectangles from here, so a control moved here moves its touch
// area with it. The banner strip is set for every cover; with no cover the other fields get the
// rewarded values, which the banner code does not read.
Layout LayoutFor(Vec2 canvas, DemoAdNetwork::Cover cover) {
    Layout l;
    l.canvas = canvas;
    l.banner = {0.0f, canvas.y - DemoAdNetwork::kBannerHeight, canvas.x, DemoAdNetwork::kBannerHeight};
    if (cover == DemoAdNetwork::Cover::FullScreen) {
        const float w = 1040.0f, h = 600.0f;
        l.card = {(canvas.x - w) * 0.5f, (canvas.y - h) * 0.5f, w, h};
        l.art = {l.card.x + 32.0f, l.card.y + 150.0f, 600.0f, 338.0f};
        // The right column takes what the picture leaves. On a 1280 wide canvas the card spans 120
        // to 1160, the picture 152 to 752, so the column starts at 784 and is 1160 - 32 - 784 =
        // 344 wide.
        const float column = l.art.XMax() + 32.0f;
        l.text = {column, l.card.y + 170.0f, l.card.XMax() - 32.0f - column, 330.0f};
        l.action = {column, l.card.y + 48.0f, l.text.w, 92.0f};
        l.closeCenter = {l.card.XMax() - 12.0f, l.card.YMax() - 12.0f};
    } else {
        l.card = {0.0f, 0.0f, canvas.x, canvas.y};
        l.art = l.card;
        // The 340 keeps the caption clear of the button: at 1280 wide the text runs from 40 to 900
        // and the button starts at 940. Both fit under the 150 unit caption bar that Draw paints.
        l.text = {kMargin, 22.0f, canvas.x - 2.0f * kMargin - 340.0f, 116.0f};
        l.action = {canvas.x - kMargin - 300.0f, 30.0f, 300.0f, 92.0f};
        l.closeCenter = {canvas.x - kMargin - 32.0f, canvas.y - kMargin - 32.0f};
        l.closeRadius = 32.0f;
        l.ringCenter = {kMargin + 40.0f, canvas.y - kMargin - 40.0f};
    }
    return l;
}

// Input measures the canvas from Screen while Draw measures it from the painter; the two sizes
// must agree for a touch to land on the control that is drawn there.
Vec2 CurrentCanvas() { return Canvas::CanvasSize(Screen::Width(), Screen::Height()); }

// A thumb needs more than the drawn circle.
bool HitsClose(const Layout& l, Vec2 p) {
    const float reach = std::max(l.closeRadius, 44.0f);
    const float dx = p.x - l.closeCenter.x, dy = p.y - l.closeCenter.y;
    return dx * dx + dy * dy <= reach * reach;
}

// --- drawing helpers --------------------------------------------------------------------------

void DrawLabel(Painter& p, const Affine2& m, Rect box, const std::string& text, float size, Color color, bool bold,
               HAlign h = HAlign::Left, VAlign v = VAlign::Middle, float outline = 0.0f, bool wrap = false) {
    TextBlock block;
    block.runs.push_back({text, size, color, bold});
    block.align = h;
    block.wrapWidth = wrap ? box.w : 0.0f;
    block.lineSpacing = 1.05f;
    if (outline > 0.0f) {
        block.outlineWidth = outline;
        block.outlineColor = kInk;
        block.shadowOffset = {0.0f, -outline};
    }
    p.DrawText(block, m, box, h, v);
}

// The sprite centred on box keeping its shape: inside it (fit), or over all of it (spread).
Rect Placed(const Sprite& sprite, Rect box, bool spread) {
    // A sprite without a size has no aspect ratio, so the box itself is used and the division
    // below never sees zero.
    if (sprite.widthPx <= 0 || sprite.heightPx <= 0) return box;
    const float aspect = static_cast<float>(sprite.widthPx) / static_cast<float>(sprite.heightPx);
    float w = box.w, h = box.w / aspect;
    // Starts from the full box width and switches to the full height when that breaks the rule. A
    // 400x200 sprite in a 130x56 box first gets 130x65: fitting, 65 is too tall, so it becomes
    // 112x56; spreading, 65 already covers the box and it overhangs by 4.5 above and below.
    if (spread ? h < box.h : h > box.h) {
        h = box.h;
        w = h * aspect;
    }
    return {box.x + (box.w - w) * 0.5f, box.y + (box.h - h) * 0.5f, w, h};
}
Rect Fit(const Sprite& sprite, Rect box) { return Placed(sprite, box, false); }
Rect Spread(const Sprite& sprite, Rect box) { return Placed(sprite, box, true); }

// A rounded button with the darker lip of the game's own buttons.
void DrawButton(Painter& p, const Affine2& m, Rect r, const std::string& text, Color color, bool pressed) {
    const float lip = pressed ? 2.0f : 7.0f;
    p.FillRoundedRect(m, r, r.h * 0.5f, color.Scaled(0.72f));
    // The top edge stays where it is and only the bottom of the face moves: in a button 92 tall
    // the face grows from 85 to 90 when pressed, swallowing most of the lip. The touch area is r
    // in both states.
    const Rect face{r.x, r.y + lip, r.w, r.h - lip};
    p.FillRoundedRect(m, face, face.h * 0.5f, pressed ? color.Scaled(0.9f) : color);
    p.FillRoundedRect(m, {face.x + 18.0f, face.YMax() - 18.0f, face.w - 36.0f, 8.0f}, 4.0f, Color::White().WithAlpha(0.28f));
    DrawLabel(p, m, face, text, 36.0f, Color::White(), true, HAlign::Center, VAlign::Middle, 2.5f);
}

void DrawClose(Painter& p, const Affine2& m, Vec2 c, float r, bool pressed) {
    p.FillCircle(m, {c.x, c.y - 3.0f}, r, kInk.WithAlpha(0.45f));
    p.FillCircle(m, c, r, pressed ? Color::Hex(0xdddddd) : Color::White());
    const float k = r * 0.36f;
    const Vec2 a[] = {{c.x - k, c.y - k}, {c.x + k, c.y + k}};
    const Vec2 b[] = {{c.x - k, c.y + k}, {c.x + k, c.y - k}};
    p.DrawPolyline(m, a, 6.0f, kInk);
    p.DrawPolyline(m, b, 6.0f, kInk);
}

// "Ad" (or "Test Ad") in the corner of every advert: a player always knows what they look at.
void DrawAdBadge(Painter& p, const Affine2& m, Vec2 topLeft, bool isTest, Color accent) {
    const float w = isTest ? 112.0f : 52.0f;
    // y points up, so the badge hangs down from the given corner.
    const Rect r{topLeft.x, topLeft.y - 34.0f, w, 34.0f};
    p.FillRoundedRect(m, r, 9.0f, accent);
    DrawLabel(p, m, r, isTest ? "Test Ad" : "Ad", 24.0f, kInk, true, HAlign::Center);
}

}  // namespace

// --- input ------------------------------------------------------------------------------------

void DemoAdNetwork::TakeInput() {
    InputSystem* input = InputSystem::Current();
    if (!input) return;
    const Vec2 canvas = CurrentCanvas();

    if (m_Cover == Cover::None) {
        // Touches on the banner stay on the banner.
        if (!IsBannerVisible()) {
            // Once the banner is gone, the rest of a touch that began on it goes to the game, and
            // a later touch reusing the same pointer id is not swallowed.
            m_BannerPressPointer = -1;
            return;
        }
        const Rect strip = LayoutFor(canvas, m_Cover).banner;
        input->DropPointerEvents([&](const PointerEvent& e) {
            if (e.kind == PointerEvent::Kind::Down && strip.Contains(Canvas::ScreenToCanvas(e.position)))
                m_BannerPressPointer = e.pointerId;
            // Ownership follows the pointer, not its position: a finger that went down on the
            // strip stays taken after sliding off, and one that slides onto it from the game is
            // left alone. This is worked out before the id is cleared, so the Up event is taken
            // along with its Down.
            const bool taken = e.pointerId == m_BannerPressPointer;
            if (taken && e.kind == PointerEvent::Kind::Up) m_BannerPressPointer = -1;
            return taken;
        });
        // Keys and gamepad buttons are left untouched while only a banner is up.
        return;
    }

    const Layout l = LayoutFor(canvas, m_Cover);
    // Turns a screen position into a control. The close control is tested first, so it wins
    // wherever its enlarged reach meets the button.
    auto controlAt = [&](Vec2 px) {
        const Vec2 p = Canvas::ScreenToCanvas(px);
        if (HitsClose(l, p)) return static_cast<int>(kClose);
        if (l.action.Contains(p)) return static_cast<int>(kAction);
        return static_cast<int>(kNone);
    };
    // Copies: pressing a control may close the advert and change what comes next.
    const std::vector<PointerEvent> events = input->PointerEvents();
    const bool back = input->BackPressed() || input->WasGamepadButtonPressed(GamepadButton::B);
    const bool enter = input->WasKeyPressed(Key::Enter) || input->WasKeyPressed(Key::Space) ||
                       input->WasGamepadButtonPressed(GamepadButton::A);
    // Wipes the frame's input for the systems that run after this one. Everything the advert needs
    // must be read above this line.
    input->ClearFrameInput();

    for (const PointerEvent& e : events) {
        // A press may have closed the advert; the events left over from this frame are then
        // dropped, not passed on to the game.
        if (m_Cover == Cover::None) break;
        if (e.kind == PointerEvent::Kind::Down) {
            m_PressedControl = controlAt(e.position);
        } else if (e.kind == PointerEvent::Kind::Up) {
            const int control = controlAt(e.position);
            // A control fires on release, and only if the touch also went down on it. Sliding from
            // the button to the close control and letting go does nothing.
            if (control != kNone && control == m_PressedControl) Press(control);
            m_PressedControl = -1;
        }
    }
    if (m_Cover != Cover::None && back) Press(kClose);
    // The cover is tested again because the back key may just have closed the advert; with both
    // pressed in one frame, closing goes first.
    if (m_Cover != Cover::None && enter) Press(kAction);
}

// Either control ends the cover; what differs is when it may. Closing works at any moment, the
// main button of a clip only after its reward is earned.
void DemoAdNetwork::Press(int control) {
    if (m_Cover == Cover::None || control == kNone) return;
    const bool clipDone = m_Cover != Cover::Rewarded || (m_Rewarded && m_Rewarded->rewarded);
    // The main button of a clip still playing is only a caption.
    if (control == kAction && !clipDone) return;

    const Cover was = m_Cover;
    // The kind and the owning pointer are copied before EndCover, so the advert stays alive and
    // identifiable until its close event has been raised.
    std::shared_ptr<void> keep = m_CoverKeepAlive;
    EndCover();
    if (was == Cover::FullScreen) {
        // The pointer is untyped, so the cover kind is the only record of what it holds. The cast
        // is valid because DemoInterstitial passes itself together with FullScreen; a new user of
        // that kind would break it.
        auto ad = std::static_pointer_cast<DemoInterstitial>(keep);
        // Idle must be set before the event: Request refuses an advert that is still Showing, so a
        // listener that loads the next one from OnAdClosed would otherwise be ignored.
        ad->state.phase = DemoAdPhase::Idle;
        ad->OnAdClosed.Raise();
    } else if (m_Rewarded) {
        m_Rewarded->state.phase = DemoAdPhase::Idle;
        m_Rewarded->OnAdClosed.Raise();
    }
}

// --- drawing ----------------------------------------------------------------------------------

void DemoAdNetwork::Draw(Painter& painter) {
    const Vec2 canvas = Canvas::CanvasSize(painter.Width(), painter.Height());
    const float scale = Canvas::ScaleFactor(painter.Width(), painter.Height());
    // Flips y, since the canvas counts up from the bottom and pixels count down from the top. At
    // scale 1.5 on a target 1080 pixels high, canvas y 720 lands on pixel row 0 and y 0 on row
    // 1080.
    const Affine2 m{scale, 0.0f, 0.0f, -scale, 0.0f, static_cast<float>(painter.Height())};
    const Layout l = LayoutFor(canvas, m_Cover);
    const double t = Time::UnscaledNow();

    if (m_Cover == Cover::None) {
        std::shared_ptr<DemoBanner> shown;
        // Locking skips banners their owners have released. If several are visible, the last one
        // in the list is drawn.
        for (const auto& weak : m_Banners)
            if (auto banner = weak.lock(); banner && banner->Visible()) shown = std::move(banner);
        if (!shown) return;
        const DemoCreative& c = CreativeFor(shown->creative);
        const Rect r = l.banner;
        painter.FillRect(m, r, c.background);
        painter.FillRect(m, {r.x, r.y, r.w, 4.0f}, c.accent);
        // Content sits in the reference width, centred, so it reads the same on wide screens.
        const float x0 = r.x + std::max(12.0f, (r.w - 1280.0f) * 0.5f + 12.0f);
        // Mirrors x0. A strip 1600 wide insets both ends by 160 + 12 = 172; at 1280 or narrower
        // the inset stays 12.
        const float x1 = r.XMax() - std::max(12.0f, (r.w - 1280.0f) * 0.5f + 12.0f);
        if (c.art) {
            const Rect thumb{x0, r.y + 8.0f, 92.0f, 52.0f};
            painter.FillRoundedRect(m, {thumb.x - 3.0f, thumb.y - 3.0f, thumb.w + 6.0f, thumb.h + 6.0f}, 8.0f, c.accent);
            painter.DrawSprite(*c.art, m, thumb, Color::White());
        }
        const bool isTest = shown->state.unitId == kTestBannerId;
        DrawAdBadge(painter, m, {x0 + 108.0f, r.YMax() - 15.0f}, isTest, c.accent);
        // Leaves 12 units after the badge, whose widths in DrawAdBadge are 112 and 52. Change them
        // together.
        const float textX = x0 + 108.0f + (isTest ? 124.0f : 64.0f);
        const Rect action{x1 - 170.0f, r.y + 11.0f, 170.0f, 46.0f};
        // A lighter slanted band behind the vehicle and the button.
        const float bandX = action.x - 190.0f;
        // Two triangles form a shape whose left edge leans 40 units. It starts 4 units up so the
        // accent line beneath stays visible.
        const ColoredVertex band[] = {{{bandX + 40.0f, r.YMax()}, c.background.Scaled(1.6f)},
                                      {{r.XMax(), r.YMax()}, c.background.Scaled(1.6f)},
                                      {{r.XMax(), r.y + 4.0f}, c.background.Scaled(1.6f)},
                                      {{bandX + 40.0f, r.YMax()}, c.background.Scaled(1.6f)},
                                      {{r.XMax(), r.y + 4.0f}, c.background.Scaled(1.6f)},
                                      {{bandX, r.y + 4.0f}, c.background.Scaled(1.6f)}};
        painter.DrawTriangles(m, band);
        if (c.vehicle) painter.DrawSprite(*c.vehicle, m, Fit(*c.vehicle, {bandX + 40.0f, r.y + 6.0f, 130.0f, 56.0f}), Color::White());
        DrawLabel(painter, m, {textX, r.y + 4.0f, bandX - 8.0f - textX, r.h - 4.0f}, c.banner, 28.0f,
                  Color::White(), true);
        painter.FillRoundedRect(m, {action.x, action.y - 3.0f, action.w, action.h}, 23.0f, c.accent.Scaled(0.7f));
        // A finger on the strip presses its button down, so the touch is seen to land.
        const bool pressed = m_BannerPressPointer >= 0;
        // The face sinks 2 of the 3 units by which the darker shape shows below it.
        const Rect face = pressed ? Rect{action.x, action.y - 2.0f, action.w, action.h} : action;
        painter.FillRoundedRect(m, face, 23.0f, pressed ? c.accent.Scaled(0.85f) : c.accent);
        DrawLabel(painter, m, face, c.action, 24.0f, kInk, true, HAlign::Center);
        return;
    }

    const DemoCreative& c = CreativeFor(m_CoverCreative);
    const bool isTest = m_CoverUnitId == kTestInterstitialId || m_CoverUnitId == kTestRewardedId;

    if (m_Cover == Cover::FullScreen) {
        painter.FillRect(m, {0.0f, 0.0f, canvas.x, canvas.y}, Color::Hex(0x0b0820, 0.86f));
        const Rect card = l.card;
        painter.FillRoundedRect(m, {card.x, card.y - 10.0f, card.w, card.h}, 34.0f, kInk.WithAlpha(0.55f));
        painter.FillRoundedRect(m, card, 34.0f, kPaper);
        // A coloured band behind the picture gives the card its brand colour.
        painter.FillRoundedRect(m, {card.x, card.y + 110.0f, card.w, card.h - 110.0f}, 34.0f, c.background);
        // Squares off the lower corners of the band above: its corner radius is 34 and this strip
        // is 40 tall, so it covers them fully.
        painter.FillRect(m, {card.x, card.y + 110.0f, card.w, 40.0f}, c.background);
        painter.FillRect(m, {card.x, card.y + 106.0f, card.w, 6.0f}, c.accent);
        if (c.art) {
            painter.FillRoundedRect(m, {l.art.x - 8.0f, l.art.y - 8.0f, l.art.w + 16.0f, l.art.h + 16.0f}, 18.0f, c.accent);
            painter.DrawSprite(*c.art, m, l.art, Color::White());
        }
        if (c.vehicle) {
            // Runs on unscaled time, so the vehicle keeps moving while the advert holds game time
            // at 0.
            const float bob = static_cast<float>(std::sin(t * 3.0)) * 4.0f;
            // The box overhangs the picture by 20 on the right and about 70 below, so the vehicle
            // seems to drive out of the frame.
            const Rect box{l.art.XMax() - 300.0f, l.art.y - 70.0f + bob, 320.0f, 180.0f};
            painter.DrawSprite(*c.vehicle, m, Fit(*c.vehicle, box), Color::White());
        }
        // The title gets the top 130 of the 330 unit column and the body the bottom 190, which
        // leaves a gap of 10.
        DrawLabel(painter, m, {l.text.x, l.text.YMax() - 130.0f, l.text.w, 130.0f}, c.title, 46.0f, Color::White(), true,
                  HAlign::Left, VAlign::Top, 3.0f, true);
        DrawLabel(painter, m, {l.text.x, l.text.y, l.text.w, l.text.h - 140.0f}, c.body, 28.0f,
                  Color::White().WithAlpha(0.92f), false, HAlign::Left, VAlign::Top, 0.0f, true);
        DrawButton(painter, m, l.action, c.action, kOrange, m_PressedControl == kAction);
        DrawLabel(painter, m, {card.x + 32.0f, card.y + 18.0f, l.art.w, 72.0f}, "Crestrun  \xC2\xB7  House advert", 26.0f,
                  kInk.WithAlpha(0.7f), true);
        DrawAdBadge(painter, m, {card.x + 24.0f, card.YMax() - 22.0f}, isTest, c.accent);
        DrawClose(painter, m, l.closeCenter, l.closeRadius, m_PressedControl == kClose);
        return;
    }

    // The rewarded clip: the track drifts by while the vehicle drives across it.
    const double played = m_Rewarded ? t - m_Rewarded->clipStartSec : 0.0;
    const bool done = m_Rewarded && m_Rewarded->rewarded;
    painter.FillRect(m, l.card, c.background);
    if (c.art) {
        Rect art = Spread(*c.art, {0.0f, 0.0f, canvas.x * 1.12f, canvas.y * 1.12f});
        // The picture is spread over an area 12% larger than the canvas, and the drift wraps at
        // those same 12%, so its right edge never comes into view. At 1280 wide that is 153.6
        // units, or about 11 seconds before it jumps back.
        art.x -= static_cast<float>(std::fmod(played * 14.0, static_cast<double>(canvas.x) * 0.12));
        painter.DrawSprite(*c.art, m, art, Color::White());
    }
    if (c.vehicle) {
        const float span = canvas.x + 520.0f;
        // The vehicle's box is 400 wide and starts at -420, just out of sight, and wraps after
        // canvas width + 520, when it has left on the right. At 1280 wide a lap is 1800 units, 7.5
        // seconds.
        const float x = static_cast<float>(std::fmod(played * 240.0, static_cast<double>(span))) - 420.0f;
        // The absolute value makes it hop upwards only, so it does not sink below the edge at 150.
        const float bob = static_cast<float>(std::abs(std::sin(played * 5.0))) * 10.0f;
        // It rides on the caption bar's bright edge.
        const Rect box{x, 150.0f + bob, 400.0f, 225.0f};
        painter.DrawSprite(*c.vehicle, m, Fit(*c.vehicle, box), Color::White());
    }
    painter.FillRect(m, {0.0f, 0.0f, canvas.x, 150.0f}, kInk.WithAlpha(0.82f));
    painter.FillRect(m, {0.0f, 150.0f, canvas.x, 5.0f}, c.accent);
    DrawLabel(painter, m, {l.text.x, l.text.y + 58.0f, l.text.w, 52.0f}, c.title, 40.0f, Color::White(), true);
    DrawLabel(painter, m, {l.text.x, l.text.y, l.text.w, 56.0f}, c.body, 26.0f, Color::White().WithAlpha(0.85f), false);

    // Countdown ring: the arc shrinks to nothing as the clip runs out.
    const double left = ClipSecondsLeft();
    const Vec2 rc = l.ringCenter;
    painter.FillCircle(m, rc, 40.0f, done ? Color::Hex(0x3cb93c) : kInk.WithAlpha(0.75f));
    // The floor on clipSec avoids dividing by zero. With 2 of 5 seconds left the fraction is 0.4.
    const float fraction = done ? 0.0f : static_cast<float>(left / std::max(0.001, m_Def.clipSec));
    if (fraction > 0.0f) {
        std::vector<Vec2> arc;
        // The point count shrinks with the arc so its segments keep about the same length: 0.4
        // gives 19 of them. At least two remain for the last sliver.
        const int steps = std::max(2, static_cast<int>(48 * fraction));
        for (int i = 0; i <= steps; ++i) {
            // Starts at twelve o'clock and goes clockwise, as y points up. A fraction of 0.4
            // sweeps 144 degrees, from 90 to -54.
            const float a = std::numbers::pi_v<float> * 0.5f - 2.0f * std::numbers::pi_v<float> * fraction * i / steps;
            arc.push_back({rc.x + 32.0f * std::cos(a), rc.y + 32.0f * std::sin(a)});
        }
        painter.DrawPolyline(m, arc, 8.0f, c.accent);
    }
    // Rounding up shows 5 at the start of a five second clip and keeps 1 showing through its last
    // second.
    DrawLabel(painter, m, {rc.x - 40.0f, rc.y - 40.0f, 80.0f, 80.0f}, done ? "\xE2\x9C\x93" : std::to_string(static_cast<int>(std::ceil(left))),
              34.0f, Color::White(), true, HAlign::Center);
    DrawLabel(painter, m, {rc.x + 54.0f, rc.y - 24.0f, 460.0f, 48.0f},
              done ? "Reward earned!" : "Watch to the end for your reward", 28.0f,
              done ? c.accent : Color::White(), true, HAlign::Left, VAlign::Middle, 2.5f);
    DrawAdBadge(painter, m, {rc.x + 54.0f, rc.y - 28.0f}, isTest, c.accent);

    // The button appears only when Press would accept it; until then its area is empty and
    // pressing it does nothing.
    if (done)
        DrawButton(painter, m, l.action, "COLLECT", Color::Hex(0x3cb93c), m_PressedControl == kAction);
    DrawClose(painter, m, l.closeCenter, l.closeRadius, m_PressedControl == kClose);
}

}  // namespace eng::ads
