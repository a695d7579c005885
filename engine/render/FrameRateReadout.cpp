/*
 * Draws a small text box from frame statistics while a program-wide switch is on. The text is kept
 * between draws and rebuilt only when its time has come, while the box is placed anew from the
 * painter's height each time.
 */
#include "engine/render/FrameRateReadout.h"

#include <cmath>
#include <cstdio>

#include "engine/core/Time.h"
#include "engine/render/Painter.h"

namespace eng {
namespace {

bool g_Shown = false;
constexpr double kUpdateEverySec = 0.5;

}  // namespace

bool FrameRateReadout::Shown() { return g_Shown; }
void FrameRateReadout::Shown(bool shown) { g_Shown = shown; }

std::string FrameRateReadout::Format(double framesPerSecond, double frameMs) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0f fps  %.1f ms", framesPerSecond, frameMs);
    return text;
}

void FrameRateReadout::Draw(Painter& painter) {
    if (!g_Shown) return;
    const double now = Time::UnscaledNow();
    // Empty text forces a first build whatever the clock says.
    if (m_Text.empty() || now >= m_NextUpdateSec) {
        m_NextUpdateSec = now + kUpdateEverySec;
        m_Text = Format(m_Stats.RecentFramesPerSecond(), m_Stats.RecentFrameMs());
    }
    // Sized from the screen's height like the UI (720 rows is the reference), above the safe
    // margin where nothing of the game lives.
    const float scale = static_cast<float>(painter.Height()) / 720.0f;
    // Maps a y-up space 720 units high to pixels. At 1080 rows the scale is 1.5, so the box from y
    // = 688 to 714 covers pixel rows 48 up to 9.
    const Affine2 toScreen{scale, 0.0f, 0.0f, -scale, 0.0f, static_cast<float>(painter.Height())};
    const float h = 26.0f, w = 168.0f;
    const Rect box{6.0f, 720.0f - 6.0f - h, w, h};
    painter.SetClip(nullptr);
    painter.FillRoundedRect(toScreen, box, 8.0f, Color::Hex(0x140f24, 0.72f));
    TextBlock block;
    block.runs.push_back({m_Text, 18.0f, Color::Hex(0xb8f5a0), true});
    painter.DrawText(block, toScreen, box, HAlign::Center, VAlign::Middle);
}

}  // namespace eng
