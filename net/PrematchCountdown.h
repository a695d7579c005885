#pragma once
// PrematchCountdown: the numbers the host sends while the lobby counts down to the race.
//
// It starts at the countdown's length (5 s) and loses each frame's duration. Whenever the whole
// number of remaining seconds drops, that number is due: 4, 3, 2, 1 and 0 as the time passes, and
// -1 as well when the frame that ends the countdown takes the time below zero. Once the time has
// run out, a last 0 is due and the scene change follows. The number 5 is never sent.

#include <cmath>
#include <vector>

class PrematchCountdown {
public:
    explicit PrematchCountdown(float lengthSec = 5.0f)
        : remainingSec(lengthSec), lastSecond(static_cast<int>(std::floor(lengthSec))) {}

    // One frame of dtSec; the numbers to send in this frame, in order.
    std::vector<int> Advance(float dtSec);
    // The time has run out and the final 0 was handed out: change the scene now.
    bool IsFinished() const { return isFinished; }
    float RemainingSec() const { return remainingSec; }

private:
    float remainingSec;
    int lastSecond;
    bool isFinished = false;
};
