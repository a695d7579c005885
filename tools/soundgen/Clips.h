#pragma once
// Every clip the game loads, one function each. Effects are 44.1 kHz one-shots normalised to
// -1 dBFS; CarEngine and the two music tracks are loops that repeat without a seam.

#include "Dsp.h"

namespace soundgen {

// Game and menu effects.
Clip SoundError();
Clip SoundCling();
Clip SoundPickup();
Clip SoundCollect();
Clip SoundBell();
Clip SoundWin();
Clip SoundLose();
Clip SoundFail();
Clip SoundFinish();
Clip SoundDead();
Clip Countdown();
Clip CountdownStart();
Clip Turbo();
Clip Happy();
Clip Sad();
Clip UiOpen();
Clip UiClose();
Clip UiSlide();
Clip UiSelect();

// Short voice and gadget sounds.
Clip Agh();
Clip Klock();
Clip Tiit();
Clip Cring();
Clip Failure();
Clip Purchase();

// Vehicle sounds.
Clip CarStart();
Clip CarBrake();
Clip CarService();
Clip CarEngine();
Clip CarDrop();

// Music loops.
Clip MusicMenu();
Clip MusicPlay();

}  // namespace soundgen
