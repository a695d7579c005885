#pragma once
// ProfileScript: the player's profile in the menu: the name drawn in the player's colour, the
// avatar's head, and the profile panel where a name is typed and one of the avatars picked. The
// panel opens by itself on every visit while the name is still the default "Player".
//
// A typed name is cleaned before it is stored (see PlayerName.h). A name that needed more than
// trimming is put back in the field, cleaned, with textMessage saying why, and is stored on the
// next confirmation; an empty one is refused with a message. Names are always shown as plain text.
//
// Scene content: panelProfile's first child holds one avatar toggle per avatar, in avatar order.
// Bind the colour control to OnClickColor, each avatar toggle to OnClickAvatar(n), the name to
// OnClickName and the panel's confirm control to OnChangeName.

#include <string>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"

class GameController;

class ProfileScript : public eng::Component {
public:
    eng::Ref<eng::Image> imageColor;
    eng::Ref<eng::Label> textName;
    eng::ObjectRef panelProfile;
    eng::Ref<eng::InputField> inputFieldName;
    eng::Ref<eng::Image> imageColorChange;
    eng::Ref<eng::Label> textMessage;
    // The avatar toggles' parent; panelProfile's first child when empty.
    eng::ObjectRef avatarList;

    void OnClickColor();
    void OnClickAvatar(int p_Idx);
    void OnClickName();
    // true when a name was stored and the panel closed.
    bool OnChangeName();
    void SetActiveAvatar();

protected:
    void OnCreate() override;
    void OnStart() override;

private:
    void ShowName(const std::string& name);
    void ShowColor();
    void SetMessage(const std::string& message);

    eng::Ref<GameController> gameController;
};
