#include "engine/core/FramePacer.h"

namespace eng {

double FramePacer::NextDeadline(double nowSec) {
    if (!m_Started) {
        // The first frame is shown as soon as it is drawn: a start waits for nothing.
        m_Started = true;
        m_Next = nowSec;
        return m_Next;
    }
    m_Next += m_Period;
    if (nowSec > m_Next + m_MaxLag) m_Next = nowSec;
    return m_Next;
}

}  // namespace eng
