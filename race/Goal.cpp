/*
 * Opens the result panel for a "Player" collider; with panelFinish unset, nothing happens.
 */
#include "race/Goal.h"

#include "engine/physics/Collider.h"

void Goal::OnTriggerEnter(eng::Collider& other) {
    if (!other.gameObject().CompareTag("Player")) return;
    if (eng::GameObject* panel = panelFinish.Get()) panel->SetActive(true);
}
