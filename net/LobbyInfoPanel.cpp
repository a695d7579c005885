/*
 * Refills one reusable message panel and rewires its button for each message.
 */
#include "net/LobbyInfoPanel.h"

void LobbyInfoPanel::Display(const std::string& info, const std::string& buttonInfo, std::function<void()> buttonClbk) {
    message = info;
    if (eng::Label* label = infoText.Get()) label->text = info;
    if (eng::Label* label = buttonText.Get()) label->text = buttonInfo;
    if (eng::Button* button = singleButton.Get()) {
        // Without this, the action of an earlier message would run again on the next press.
        button->onClick.RemoveAllListeners();
        if (buttonClbk) button->onClick.AddListener(std::move(buttonClbk));
        // The reference lets the listener find the panel gone instead of using a dead pointer.
        eng::Ref<eng::Component> self(this);
        button->onClick.AddListener([self] {
            if (eng::Component* panel = self.Get()) panel->gameObject().SetActive(false);
        });
    }
    gameObject().SetActive(true);
}
