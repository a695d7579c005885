/*
 * Moves the object on respawn contact, then marks the reset on its network placement; an object
 * without one just moves.
 */
#include "vehicle/RespawnOnCollision.h"

#include "engine/core/GameObject.h"
#include "engine/network/NetworkPlacement.h"
#include "engine/physics/Collider.h"

void RespawnOnCollision::OnTriggerEnter(eng::Collider& other) {
    if (!other.gameObject().CompareTag("Respawn")) return;
    gameObject().Position(startPosition);
    if (auto* placement = gameObject().GetComponent<eng::NetworkPlacement>()) placement->MarkReset();
}
