/*
 * Checks the tag of the object carrying the collider, not of its parents.
 */
#include "vehicle/DestroyOnCollision.h"

#include "engine/core/Engine.h"
#include "engine/physics/Collider.h"

void DestroyOnCollision::OnTriggerEnter(eng::Collider& other) {
    if (other.gameObject().CompareTag("Player")) eng::Destroy(&gameObject());
}
