#pragma once
// Small CPU particles for fireworks, turbo smoke, snow and rain.
//
// Particles advance in the frame update on scaled game time (they freeze while paused) and are
// drawn in the world pass. World-space particles stay where they were emitted when the object
// moves (smoke behind a vehicle); local-space particles move with it (snow around the camera).

#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Renderable.h"
#include "engine/render/Sprite.h"

namespace eng {

struct ParticleSettings {
    float emissionRatePerSec = 10.0f;  // continuous emission while playing; 0 for bursts only
    int maxParticles = 500;
    float durationSec = 0.0f;          // 0 emits until Stop; otherwise stops emitting after this
    float lifetimeMinSec = 1.0f, lifetimeMaxSec = 1.0f;
    float speedMin = 1.0f, speedMax = 2.0f;   // world units per second
    float directionDeg = 90.0f;               // emission direction in the object's frame (90 is up)
    float spreadDeg = 360.0f;                 // full cone angle around the direction
    Vec2 gravity{0.0f, 0.0f};                 // world units per second squared
    float drag = 0.0f;                        // fraction of velocity lost per second
    Vec2 emitBoxSize;                         // particles start anywhere in this box (local units)
    float startSize = 0.2f, endSize = 0.2f;   // world units, interpolated over the life
    Color startColor = Color::White(), endColor = Color::White().WithAlpha(0.0f);
    bool worldSpace = true;
    bool loop = true;
    bool playOnCreate = true;
    enum class Shape { Circle, Square, Sprite } shape = Shape::Circle;
    SpriteRef sprite;  // with Shape::Sprite
    float startRotationMaxDeg = 0.0f;         // random start rotation 0..this (squares, sprites)
};

class ParticleSystem : public Renderable {
public:
    ParticleSettings settings;

    void Play();
    // Stops emitting; living particles fade out by their lifetime. clear also removes them.
    void Stop(bool clear = false);
    bool IsPlaying() const { return m_Playing; }
    // Emits count particles at once (fireworks), playing or not.
    void Burst(int count);
    int ParticleCount() const { return static_cast<int>(m_Particles.size()); }
    // Advances the simulation; the frame update calls it with the scaled frame time.
    void Simulate(float dtSec);

    void Draw(Painter& painter) override;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    struct Particle {
        Vec2 position;  // world or local, by settings.worldSpace
        Vec2 velocity;
        float age = 0.0f;
        float lifetime = 1.0f;
        float rotationDeg = 0.0f;
    };
    void Emit();
    float RandomRange(float lo, float hi);

    std::vector<Particle> m_Particles;
    bool m_Playing = false;
    float m_EmitAccumulator = 0.0f;
    float m_PlayedSec = 0.0f;
    std::uint32_t m_Seed = 0x9e3779b9u;
};

}  // namespace eng
