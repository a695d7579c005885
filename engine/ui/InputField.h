#pragma once
// A one-line text entry. A click focuses it and opens the platform's text entry; typed text is
// appended, Backspace removes the last character, Enter (or a press elsewhere) ends the edit and
// runs onEndEdit. The text shows through textComponent exactly as typed (markup is escaped), and
// placeholder shows while the text is empty.

#include <functional>
#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Label.h"
#include "engine/ui/Selectable.h"

namespace eng {

class InputField : public Selectable {
public:
    Ref<Label> textComponent;
    Ref<Label> placeholder;
    int characterLimit = 0;  // in characters; 0 for no limit
    // Accepts or refuses each typed character (code point); all accepted when empty.
    std::function<bool(char32_t)> characterValidation;
    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;

    const std::string& Text() const { return m_Text; }
    // Sets the text (cut to the limit) and runs onValueChanged when it changed.
    void Text(std::string text);
    void SetTextWithoutNotify(std::string text);

    bool IsFocused() const { return m_Focused; }
    void Focus();
    void EndEdit();
    // This frame's typing, in order (the UI system's job while focused).
    void ProcessTyping(const std::vector<TextEdit>& edits);

    void OnPointerClick(const PointerEventData& e) override;
    void OnSubmit() override { Focus(); }

protected:
    void OnCreate() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    void Show();
    std::string m_Text;
    bool m_Focused = false;
};

}  // namespace eng
