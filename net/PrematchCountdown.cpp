/*
 * Counts a time down frame by frame and returns the numbers due.
 */
#include "net/PrematchCountdown.h"

std::vector<int> PrematchCountdown::Advance(float dtSec) {
    std::vector<int> due;
    if (isFinished) return due;
    if (remainingSec > 0.0f) {
        remainingSec -= dtSec;
        // A first frame of 2.5 s takes 5 to 2.5 and gives only 2.
        const int second = static_cast<int>(std::floor(remainingSec));
        if (second != lastSecond) {
            lastSecond = second;
            due.push_back(second);
        }
    }
    if (remainingSec <= 0.0f) {
        due.push_back(0);
        isFinished = true;
    }
    return due;
}
