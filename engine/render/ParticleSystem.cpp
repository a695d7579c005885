/*
 * Simulates and draws short-lived particles held by value in one vector. Simulate moves and
 * expires the living ones first, then turns elapsed time into new ones through an accumulator;
 * Burst goes through the same Emit, so both obey maxParticles. Draw changes no state and works out
 * size and colour from age over lifetime. Positions are stored in the space that
 * settings.worldSpace names at emission and Draw reads the same flag, so it has to stay unchanged
 * while particles live.
 */
#include "engine/render/ParticleSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/Painter.h"

namespace eng {

void ParticleSystem::OnCreate() {
    // A generator of its own: effects must not shift the game's random sequence.
    m_Seed ^= static_cast<std::uint32_t>(CreationSerial() * 2654435761u);
    if (settings.playOnCreate) Play();
}

void ParticleSystem::OnUpdate() { Simulate(Time::DeltaTime()); }

void ParticleSystem::Play() {
    m_Playing = true;
    m_PlayedSec = 0.0f;
    m_EmitAccumulator = 0.0f;
}

void ParticleSystem::Stop(bool clear) {
    m_Playing = false;
    if (clear) m_Particles.clear();
}

// An xorshift step advances the state, then its top 24 bits become a fraction from 0 up to but not
// including 1; 24 bits fit a float exactly. For -0.5 to 0.5, top bits of 0x800000 give 0.
float ParticleSystem::RandomRange(float lo, float hi) {
    m_Seed ^= m_Seed << 13;
    m_Seed ^= m_Seed >> 17;
    m_Seed ^= m_Seed << 5;
    return lo + (hi - lo) * static_cast<float>(m_Seed >> 8) / static_cast<float>(1u << 24);
}

void ParticleSystem::Burst(int count) {
    for (int i = 0; i < count; ++i) Emit();
}

void ParticleSystem::Emit() {
    const ParticleSettings& s = settings;
    // At the cap the particle is dropped, not queued, and no random numbers are used up.
    if (static_cast<int>(m_Particles.size()) >= s.maxParticles) return;
    Particle p;
    const Vec2 offset{RandomRange(-0.5f, 0.5f) * s.emitBoxSize.x, RandomRange(-0.5f, 0.5f) * s.emitBoxSize.y};
    // The spread is centred on the direction: 90 with a spread of 30 gives 75 to 105 degrees.
    const float angle = s.directionDeg + RandomRange(-0.5f, 0.5f) * s.spreadDeg;
    const float speed = RandomRange(s.speedMin, s.speedMax);
    Vec2 velocity = Rotate({speed, 0.0f}, angle);
    if (s.worldSpace) {
        const GameObject& o = gameObject();
        p.position = o.TransformPoint(offset);
        // The velocity is only rotated, so the object's scale does not change the speed.
        velocity = Rotate(velocity, o.Rotation());
    } else {
        p.position = offset;
    }
    p.velocity = velocity;
    // The floor keeps Draw's division by lifetime away from zero.
    p.lifetime = std::max(0.01f, RandomRange(s.lifetimeMinSec, s.lifetimeMaxSec));
    p.rotationDeg = RandomRange(0.0f, s.startRotationMaxDeg);
    m_Particles.push_back(p);
}

void ParticleSystem::Simulate(float dtSec) {
    if (dtSec <= 0.0f) return;
    const ParticleSettings& s = settings;
    for (Particle& p : m_Particles) {
        p.age += dtSec;
        p.velocity = p.velocity + s.gravity * dtSec;
        // Without the clamp a long step would reverse the motion: drag 2 over 0.6 s gives a factor
        // of -0.2.
        if (s.drag > 0.0f) p.velocity = p.velocity * std::max(0.0f, 1.0f - s.drag * dtSec);
        p.position = p.position + p.velocity * dtSec;
    }
    // Expired particles go before emission, so their places under the cap are free in this same
    // step.
    std::erase_if(m_Particles, [](const Particle& p) { return p.age >= p.lifetime; });

    if (!m_Playing) return;
    m_PlayedSec += dtSec;
    if (s.durationSec > 0.0f && m_PlayedSec >= s.durationSec) {
        if (s.loop) {
            m_PlayedSec = 0.0f;
        } else {
            m_Playing = false;
            return;
        }
    }
    // The fraction carries over between steps: at 10 per second and 0.016 s each step adds 0.16,
    // so the seventh reaches 1.12, emits one and keeps 0.12.
    m_EmitAccumulator += s.emissionRatePerSec * dtSec;
    while (m_EmitAccumulator >= 1.0f) {
        m_EmitAccumulator -= 1.0f;
        Emit();
    }
}

void ParticleSystem::Draw(Painter& painter) {
    if (m_Particles.empty()) return;
    const ParticleSettings& s = settings;
    const GameObject& o = gameObject();
    const Affine2 toWorld = s.worldSpace ? Affine2{} : Affine2::Pose(o.Position().XY(), o.Rotation(), o.LossyScale());
    const Affine2 toScreen = painter.WorldToScreen() * toWorld;
    for (const Particle& p : m_Particles) {
        const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
        const float size = Lerp(s.startSize, s.endSize, t);
        const Color c{Lerp(s.startColor.r, s.endColor.r, t), Lerp(s.startColor.g, s.endColor.g, t),
                      Lerp(s.startColor.b, s.endColor.b, t), Lerp(s.startColor.a, s.endColor.a, t)};
        if (size <= 0.0f || c.a <= 0.0f) continue;
        const Rect box{-size * 0.5f, -size * 0.5f, size, size};
        switch (s.shape) {
            case ParticleSettings::Shape::Circle: painter.FillCircle(toScreen, p.position, size * 0.5f, c); break;
            case ParticleSettings::Shape::Square:
                // The box is centred on the origin, so rotating before translating spins the
                // particle about its own centre.
                painter.FillRect(toScreen * Affine2::Translation(p.position) * Affine2::Rotation(p.rotationDeg), box, c);
                break;
            case ParticleSettings::Shape::Sprite:
                if (s.sprite)
                    painter.DrawSprite(*s.sprite,
                                       toScreen * Affine2::Translation(p.position) * Affine2::Rotation(p.rotationDeg),
                                       box, c);
                break;
        }
    }
}

}  // namespace eng
