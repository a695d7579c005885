/*
 * Shows or hides the lobby bar, with Escape toggling it only while isInGame is set.
 */
#include "net/LobbyTopPanel.h"

#include "engine/input/Input.h"

void LobbyTopPanel::OnStart() { panelImage = gameObject().GetComponent<eng::Image>(); }

void LobbyTopPanel::OnUpdate() {
    if (isInGame && eng::Input::WasKeyPressed(eng::Key::Escape)) ToggleVisibility(!isDisplayed);
}

void LobbyTopPanel::ToggleVisibility(bool visible) {
    isDisplayed = visible;
    for (eng::GameObject* child : gameObject().Children()) child->SetActive(visible);
    // A call can come before OnStart has filled panelImage, so it is looked up here too.
    if (!panelImage) panelImage = gameObject().GetComponent<eng::Image>();
    if (panelImage) panelImage->Enabled(visible);
}
