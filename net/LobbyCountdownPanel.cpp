/*
 * Sets the banner's text before its visibility, so it appears with the new number.
 */
#include "net/LobbyCountdownPanel.h"

#include "net/LobbyTexts.h"

void LobbyCountdownPanel::Show(int seconds) {
    if (eng::Label* label = UIText.Get()) label->text = LobbyTexts::CountdownText(seconds);
    gameObject().SetActive(seconds != 0);
}
