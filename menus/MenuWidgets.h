#pragma once
// Small helpers the menu components share: every control they drive may be missing from the scene
// and is then skipped.

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"

namespace menus {

inline void SetText(const eng::Ref<eng::Label>& label, std::string text) {
    if (eng::Label* l = label.Get()) l->text = std::move(text);
}

inline std::string TextOf(const eng::Ref<eng::Label>& label) {
    const eng::Label* l = label.Get();
    return l ? l->text : std::string{};
}

inline void Show(const eng::ObjectRef& object, bool shown) {
    if (eng::GameObject* o = object.Get()) o->SetActive(shown);
}

inline void SetSprite(const eng::Ref<eng::Image>& image, eng::SpriteRef sprite) {
    if (eng::Image* i = image.Get()) i->sprite = std::move(sprite);
}

}  // namespace menus
