/*
 * Turns frame start times into rates and durations. FrameStarted records the gap between
 * successive starts, keeping either every sample or the last 30, and the queries work from these
 * and the running totals. They return 0 until a second start has arrived.
 */
#include "engine/core/FrameStats.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
constexpr std::size_t kRecentFrames = 30;
}

void FrameStats::FrameStarted(double nowSec, double cpuSec) {
    // The first start only sets the baseline, so ten starts count as nine frames.
    if (m_LastStart < 0.0) {
        m_FirstStart = m_LastStart = nowSec;
        m_FirstCpu = m_LastCpu = cpuSec;
        return;
    }
    const double frame = nowSec - m_LastStart;
    m_LastFrameSec = frame;
    m_LastStart = nowSec;
    m_LastCpu = cpuSec;
    if (m_KeepAll || m_FrameSec.size() < kRecentFrames) {
        m_FrameSec.push_back(frame);
    } else {
        m_FrameSec[m_Ring] = frame;
        m_Ring = (m_Ring + 1) % kRecentFrames;
    }
    ++m_Count;
}

double FrameStats::FramesPerSecond() const {
    const double span = m_LastStart - m_FirstStart;
    return m_Count > 0 && span > 0.0 ? static_cast<double>(m_Count) / span : 0.0;
}

double FrameStats::FrameMsPercentile(double p) const {
    if (m_FrameSec.empty()) return 0.0;
    std::vector<double> sorted = m_FrameSec;
    // Nearest rank: 0.95 over 30 samples gives 27.55, rounded to index 28, the second longest
    // frame.
    const auto at = static_cast<std::size_t>(std::lround(std::clamp(p, 0.0, 1.0) * static_cast<double>(sorted.size() - 1)));
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(at), sorted.end());
    return sorted[at] * 1000.0;
}

double FrameStats::CpuMsPerFrame() const {
    return m_Count > 0 ? (m_LastCpu - m_FirstCpu) * 1000.0 / static_cast<double>(m_Count) : 0.0;
}

double FrameStats::RecentFrameMs() const {
    if (m_FrameSec.empty()) return 0.0;
    double sum = 0.0;
    const std::size_t n = std::min(m_FrameSec.size(), kRecentFrames);
    // A full ring is summed whole, so its order does not matter; with every frame kept, these are
    // the latest 30.
    for (std::size_t i = 0; i < n; ++i) sum += m_FrameSec[m_FrameSec.size() - 1 - i];
    return sum * 1000.0 / static_cast<double>(n);
}

double FrameStats::RecentFramesPerSecond() const {
    const double ms = RecentFrameMs();
    return ms > 0.0 ? 1000.0 / ms : 0.0;
}

}  // namespace eng
