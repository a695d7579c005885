#pragma once
// The frame-rate readout: frames per second and the frame time, in the top left corner over
// everything else. A render pass; the app adds it last and feeds it the frame statistics. Its text
// changes twice a second, so it costs one small texture now and then, not one a frame.
//
// Shown by --fps or the options panel's setting; Shown() is the one switch both use.

#include <string>

#include "engine/core/FrameStats.h"
#include "engine/render/Renderer.h"

namespace eng {

class FrameRateReadout : public RenderPass {
public:
    explicit FrameRateReadout(const FrameStats& stats) : m_Stats(stats) {}

    static bool Shown();
    static void Shown(bool shown);

    // "60 fps  16.7 ms"
    static std::string Format(double framesPerSecond, double frameMs);

    void Draw(Painter& painter) override;

private:
    const FrameStats& m_Stats;
    std::string m_Text;
    double m_NextUpdateSec = 0.0;
};

}  // namespace eng
