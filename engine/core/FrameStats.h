#pragma once
// Frame times as the player feels them: the wall time between the starts of consecutive frames,
// and the process's CPU time spent on them. Feeds the frame-rate readout (a short recent
// window) and the frame benchmark (every frame of the run).

#include <cstddef>
#include <vector>

namespace eng {

class FrameStats {
public:
    // keepAll: remember every frame time (a benchmark); otherwise only the recent ones.
    explicit FrameStats(bool keepAll = false) : m_KeepAll(keepAll) {}

    // A frame started at wall time nowSec, the process having used cpuSec of CPU so far.
    void FrameStarted(double nowSec, double cpuSec);

    std::size_t Frames() const { return m_Count; }
    // The wall time from the start of the frame before to the start of the last one.
    double LastFrameSec() const { return m_LastFrameSec; }
    // Over the recorded frames: frames per second and frame time percentiles (0..1) in ms.
    double FramesPerSecond() const;
    double FrameMsPercentile(double p) const;
    double CpuMsPerFrame() const;
    // The readout's figures over about the last half second.
    double RecentFramesPerSecond() const;
    double RecentFrameMs() const;

private:
    bool m_KeepAll;
    std::vector<double> m_FrameSec;  // all frames, or a ring of the recent ones
    std::size_t m_Ring = 0;
    std::size_t m_Count = 0;
    double m_FirstStart = -1.0, m_LastStart = -1.0;
    double m_FirstCpu = 0.0, m_LastCpu = 0.0;
    double m_LastFrameSec = 0.0;
};

}  // namespace eng
