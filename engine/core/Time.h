#pragma once
// Game clocks. The engine advances them once per frame; game code only reads them.
//
// Frame updates run once per rendered frame and the game's per-frame rules are not scaled by the
// frame time, so the loop paces frames at 60 per second and the headless backend simulates exactly
// 60 frames per simulated second. Fixed steps run every 0.02 s of scaled game time.

#include <cstdint>

namespace eng {

class Time {
public:
    static constexpr float kFixedDeltaTime = 0.02f;
    static constexpr double kFrameDeltaTime = 1.0 / 60.0;

    // Scaled game time since start, in seconds; stands still at time scale 0.
    static double Now() { return s_Time; }
    // Scaled seconds since the active scene was loaded.
    static double TimeSinceSceneLoad() { return s_Time - s_SceneLoadTime; }
    // Seconds since start, ignoring the time scale.
    static double UnscaledNow() { return s_UnscaledTime; }
    // Scaled length of this frame; inside a fixed step, the fixed step's length.
    static float DeltaTime() { return s_InFixedStep ? kFixedDeltaTime : s_DeltaTime; }
    static float FixedDeltaTime() { return kFixedDeltaTime; }
    static float TimeScale() { return s_TimeScale; }
    // 0 pauses game time, fixed steps and timed routines; 1 is normal speed.
    static void SetTimeScale(float scale) { s_TimeScale = scale < 0.0f ? 0.0f : scale; }
    static std::int64_t FrameCount() { return s_FrameCount; }

private:
    friend class Engine;
    static inline double s_Time = 0.0;
    static inline double s_UnscaledTime = 0.0;
    static inline double s_SceneLoadTime = 0.0;
    static inline float s_DeltaTime = 0.0f;
    static inline float s_TimeScale = 1.0f;
    static inline bool s_InFixedStep = false;
    static inline std::int64_t s_FrameCount = 0;
};

}  // namespace eng
