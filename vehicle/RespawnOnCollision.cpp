/*
 * Moves the object this component sits on; the tagged trigger it touched is left as it is.
 */
#include "vehicle/RespawnOnCollision.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"

void RespawnOnCollision::OnTriggerEnter(eng::Collider& other) {
    if (other.gameObject().CompareTag("Respawn")) gameObject().Position(startPosition);
}
