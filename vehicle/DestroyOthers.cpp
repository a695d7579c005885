/*
 * Destroys the object that came in and keeps itself, so the trigger goes on working.
 */
#include "vehicle/DestroyOthers.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"

void DestroyOthers::OnTriggerEnter(eng::Collider& other) {
    eng::GameObject& object = other.gameObject();
    if (object.CompareTag("Player") || object.CompareTag("Enemy")) eng::Destroy(&object);
}
