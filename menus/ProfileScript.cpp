/*
 * Keeps the menu's view of the profile in step with the values GameController holds. The name,
 * colour and avatar handlers pass changes to it and update the widgets to match. Stored names are
 * cleaned on their way to the screen, and typed ones before they are stored. Fields and toggles
 * are filled without notifying, so setting them up does not run the handlers meant for the
 * player's input.
 */
#include "menus/ProfileScript.h"

#include "engine/core/Engine.h"
#include "engine/ui/RichText.h"
#include "engine/ui/Toggle.h"
#include "menus/MenuWidgets.h"
#include "menus/PlayerName.h"
#include "state/GameController.h"

namespace {

// A stored name may come from an older or edited save; what is shown is its clean form.
std::string Displayable(const std::string& stored) {
    // The cleaner's message is ignored and the store is not rewritten here. A stored name with
    // nothing left after cleaning is shown as "Player".
    std::string clean = menus::CleanPlayerName(stored).name;
    return clean.empty() ? "Player" : clean;
}

}  // namespace

void ProfileScript::OnCreate() {
    gameController = GameController::FindInScene();
}

void ProfileScript::OnStart() {
    const std::string name = GameController::GetPlayerName();
    ShowName(Displayable(name));
    ShowColor();
    menus::SetSprite(imageColor, GameController::LoadAvatarHead(0));
    // The default name is not worth editing: the field starts empty and shows its placeholder.
    if (eng::InputField* field = inputFieldName.Get()) field->SetTextWithoutNotify(name == "Player" ? "" : Displayable(name));
    SetActiveAvatar();
    SetMessage("");
    if (name == "Player") menus::Show(panelProfile, true);
}

void ProfileScript::ShowName(const std::string& name) {
    // Escaping is done only for a label that parses markup; in a plain label the escapes
    // themselves would be seen.
    if (eng::Label* label = textName.Get()) label->text = label->richText ? eng::EscapeRichText(name) : name;
}

void ProfileScript::ShowColor() {
    const eng::Color color = GameController::PlayerColor();
    if (eng::Label* label = textName.Get()) label->color = color;
    if (eng::Image* image = imageColorChange.Get()) image->color = color;
}

void ProfileScript::SetMessage(const std::string& message) {
    menus::SetText(textMessage, message);
    // An empty message hides the label's whole object, and the next real message brings it back.
    if (eng::Label* label = textMessage.Get()) label->gameObject().SetActive(!message.empty());
}

void ProfileScript::SetActiveAvatar() {
    eng::GameObject* panel = panelProfile.Get();
    // An assigned avatarList wins over the panel's first child; with neither there is nothing to
    // mark.
    eng::GameObject* list = avatarList ? avatarList.Get() : panel ? panel->GetChild(0) : nullptr;
    if (!list) return;
    // Avatar numbers start at 1 and children at 0, so avatar 3 is child 2.
    if (eng::GameObject* item = list->GetChild(GameController::GetPlayerAvatar() - 1))
        if (auto* toggle = item->GetComponent<eng::Toggle>()) toggle->SetIsOnWithoutNotify(true);
}

void ProfileScript::OnClickColor() {
    // The colour must change before ShowColor, which reads it back from GameController.
    GameController::SetNextPlayerColor();
    ShowColor();
}

void ProfileScript::OnClickAvatar(int p_Idx) {
    GameController::SetPlayerAvatar(p_Idx);
    menus::SetSprite(imageColor, GameController::LoadAvatarHead(p_Idx));
}

void ProfileScript::OnClickName() {
    const std::string name = GameController::GetPlayerName();
    if (eng::InputField* field = inputFieldName.Get()) field->SetTextWithoutNotify(name == "Player" ? "" : Displayable(name));
    SetMessage("");
    menus::Show(panelProfile, true);
}

bool ProfileScript::OnChangeName() {
    eng::InputField* field = inputFieldName.Get();
    if (!field) return false;
    const menus::CleanedName cleaned = menus::CleanPlayerName(field->Text());
    // Any message holds the name back for one more confirmation. Twenty plain letters come back as
    // 16 with the length message; confirming those 16 gives no message and stores them. Extra
    // blanks alone give no message, so such a name is stored at once. When nothing is left, the
    // field keeps what was typed.
    if (cleaned.name.empty() || !cleaned.message.empty()) {
        if (!cleaned.name.empty()) field->SetTextWithoutNotify(cleaned.name);
        SetMessage(cleaned.message);
        if (GameController* c = gameController.Get()) c->PlaySoundFile(GameController::SOUND_ERROR);
        return false;
    }
    ShowName(cleaned.name);
    GameController::SetPlayerName(cleaned.name);
    SetMessage("");
    if (GameController* c = gameController.Get()) c->PlaySoundFile(GameController::SOUND_UI_CLOSE);
    menus::Show(panelProfile, false);
    return true;
}
