/*
 * Times how long the sensor stays on the ground: an enter stamps the scene time, and each stay
 * report compares the clock with that stamp before handing the parent vehicle to the breakdown
 * service.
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
    // Each new ground collider restarts the wait, even while another is still touched: with enters
    // at 10 s and 12 s the call comes after 15 s.
    if (other.gameObject().CompareTag("Collidable")) fTimeEnter = static_cast<float>(eng::Time::TimeSinceSceneLoad());
}

void CarBrokenCheck::OnTriggerStay(eng::Collider& other) {
    if (!other.gameObject().CompareTag("Collidable")) return;
    if (static_cast<float>(eng::Time::TimeSinceSceneLoad()) <= fTimeEnter + kBrokenAfterSec) return;
    fTimeEnter = 0.0f;
    eng::GameObject* vehicle = gameObject().Parent();
    if (!vehicle || !carServiceController) return;
    // Repeated calls for the same contact are counted too; the counter does not ask whether the
    // service acted.
    if (vehicle->CompareTag("Player") || vehicle->CompareTag("Enemy")) ++serviceCalls;
    carServiceController->CarAutoService(*vehicle);
}
