/*
 * Times one ground contact across several boxes: enter reports start the clock, stay reports keep
 * it alive and finally pass the parent vehicle to the service found at creation.
 */
#include "vehicle/CarBrokenCheck.h"

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "race/CarServiceController.h"

void CarBrokenCheck::OnCreate() {
    if (eng::GameObject* controller = eng::FindWithTag("GameController"))
        carServiceController = controller->GetComponent<CarServiceController>();
}

void CarBrokenCheck::OnTriggerEnter(eng::Collider& other) {
    if (!other.gameObject().CompareTag("Collidable")) return;
    const float now = static_cast<float>(eng::Time::TimeSinceSceneLoad());
    // Another of the sensor's boxes touching, while one already reported this step or the last.
    const bool touching = m_LastTouch >= 0.0f && now - m_LastTouch <= 2.5f * static_cast<float>(eng::Time::FixedDeltaTime());
    // With a 0.02 s step the window is 0.05 s: a touch 0.04 s ago continues the contact, one 0.06
    // s ago restarts the clock.
    if (!touching) fTimeEnter = now;
    m_LastTouch = now;
}

void CarBrokenCheck::OnTriggerStay(eng::Collider& other) {
    if (!other.gameObject().CompareTag("Collidable")) return;
    m_LastTouch = static_cast<float>(eng::Time::TimeSinceSceneLoad());
    if (static_cast<float>(eng::Time::TimeSinceSceneLoad()) <= fTimeEnter + kBrokenAfterSec) return;
    // Scene time is already past 3 s here, so 0 keeps the test above passing until a new contact.
    fTimeEnter = 0.0f;
    eng::GameObject* vehicle = gameObject().Parent();
    if (!vehicle || !carServiceController) return;
    if (vehicle->CompareTag("Player") || vehicle->CompareTag("Enemy")) ++serviceCalls;
    carServiceController->CarAutoService(*vehicle);
}
