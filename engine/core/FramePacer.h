#pragma once
// Frame pacing on an absolute schedule: frame n is due at start + n * period, so a frame that runs
// long is made up by starting the next one at once, and the rate stays at 1 / period on average.
// A stall far beyond one frame (a scene load, the window dragged) restarts the schedule instead of
// racing through the backlog. The caller sleeps until the deadline; nothing here spins.

namespace eng {

class FramePacer {
public:
    explicit FramePacer(double periodSec, double maxLagSec = 0.1) : m_Period(periodSec), m_MaxLag(maxLagSec) {}

    // Wall time at which the next frame is due, given the time now; the first call starts the
    // schedule at now, with that frame due at once.
    double NextDeadline(double nowSec);
    double PeriodSec() const { return m_Period; }

private:
    double m_Period;
    double m_MaxLag;
    double m_Next = 0.0;
    bool m_Started = false;
};

}  // namespace eng
