/*
 * Keeps a UTF-8 string that typing edits only at its end, and mirrors it into a label. Focus and
 * EndEdit bracket an edit, opening and closing text input and telling the UI system who holds
 * focus. Between them ProcessTyping applies a batch of edits to a copy and commits it once through
 * Text, so onValueChanged runs at most once per batch. Show runs on each update while focused
 * because the caret blinks.
 */
#include "engine/ui/InputField.h"

#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/ui/RichText.h"
#include "engine/ui/UiSystem.h"

namespace eng {
namespace {

// Decodes one UTF-8 code point at i (advancing i); malformed bytes come out as U+FFFD.
char32_t NextCodePoint(const std::string& s, std::size_t& i) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length; 0 marks a byte that cannot start a sequence. That case, or a
    // sequence running past the end, consumes one byte, so the callers' loops still advance.
    int len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xe ? 3 : (b >> 3) == 0x1e ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xfffd;
    }
    // The mask leaves the lead byte's payload bits: for 0xC3 0xA9 it is 0x1f, giving 3, and (3 <<
    // 6) | 0x29 is 0xE9.
    char32_t cp = len == 1 ? b : b & (0x7f >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
    i += len;
    return cp;
}

std::size_t CodePointCount(const std::string& s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        NextCodePoint(s, i);
        ++n;
    }
    return n;
}

void PopCodePoint(std::string& s) {
    if (s.empty()) return;
    // Walks back over continuation bytes (10xxxxxx) to the lead byte, so a multi-byte character is
    // removed whole.
    std::size_t i = s.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xc0) == 0x80) --i;
    s.erase(i);
}

std::string CutTo(const std::string& s, int limit) {
    if (limit <= 0) return s;
    std::size_t i = 0;
    for (int n = 0; n < limit && i < s.size(); ++n) NextCodePoint(s, i);
    return s.substr(0, i);
}

}  // namespace

void InputField::OnCreate() {
    Selectable::OnCreate();
    Show();
}

void InputField::Text(std::string text) {
    // Cut before comparing, so text that differs only beyond the limit counts as unchanged and
    // does not notify.
    text = CutTo(text, characterLimit);
    if (text == m_Text) return;
    m_Text = std::move(text);
    Show();
    onValueChanged.Invoke(m_Text);
}

void InputField::SetTextWithoutNotify(std::string text) {
    m_Text = CutTo(text, characterLimit);
    Show();
}

void InputField::Focus() {
    if (!Interactable() || m_Focused) return;
    m_Focused = true;
    if (UiSystem* ui = UiSystem::Current()) ui->Focus(this);
    if (InputSystem* input = InputSystem::Current()) input->BeginTextInput();
    Show();
}

void InputField::EndEdit() {
    if (!m_Focused) return;
    // Cleared first: if a call below re-enters EndEdit, the guard returns and onEndEdit still runs
    // once.
    m_Focused = false;
    if (InputSystem* input = InputSystem::Current()) input->EndTextInput();
    // Releases focus only while this field still holds it, so a field that has already taken over
    // keeps it.
    if (UiSystem* ui = UiSystem::Current(); ui && ui->FocusedField() == this) ui->Focus(nullptr);
    Show();
    onEndEdit.Invoke(m_Text);
}

void InputField::ProcessTyping(const std::vector<TextEdit>& edits) {
    if (!m_Focused) return;
    std::string text = m_Text;
    bool enter = false;
    for (const TextEdit& edit : edits) {
        if (edit.kind == TextEdit::Kind::Enter) {
            enter = true;
            break;
        }
        if (edit.kind == TextEdit::Kind::Backspace) {
            PopCodePoint(text);
            continue;
        }
        // Counted again for each edit because an earlier Backspace in the batch may have made
        // room.
        std::size_t count = CodePointCount(text);
        for (std::size_t i = 0; i < edit.text.size();) {
            const std::size_t start = i;
            const char32_t cp = NextCodePoint(edit.text, i);
            // Dropped characters are skipped before the limit check, so they take up no room.
            if (cp < 0x20 || cp == 0x7f || cp == 0xfffd) continue;
            if (characterLimit > 0 && count >= static_cast<std::size_t>(characterLimit)) break;
            if (characterValidation && !characterValidation(cp)) continue;
            text.append(edit.text, start, i - start);
            ++count;
        }
    }
    // Committed before EndEdit, so onValueChanged comes first and onEndEdit receives the final
    // text.
    Text(std::move(text));
    if (enter) EndEdit();
}

void InputField::OnPointerClick(const PointerEventData&) { Focus(); }

void InputField::OnUpdate() {
    if (m_Focused) Show();
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    EndEdit();
}

void InputField::Show() {
    if (Label* label = textComponent.Get()) {
        // A label that reads no markup would show the entities literally, so only rich text is
        // escaped.
        std::string shown = label->richText ? EscapeRichText(m_Text) : m_Text;
        if (m_Focused) {
            // The caret keeps its width while it blinks so centred text does not jump.
            const bool on = static_cast<long>(Time::UnscaledNow() * 2.0) % 2 == 0;
            shown += label->richText ? (on ? "|" : "<color=#00000000>|</color>") : (on ? "|" : " ");
        }
        label->text = std::move(shown);
    }
    if (Label* p = placeholder.Get()) p->Enabled(m_Text.empty() && !m_Focused);
}

}  // namespace eng
