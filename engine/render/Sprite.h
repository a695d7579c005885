#pragma once
// Images by resource path. A Sprite is shared and immutable; the renderer makes its texture on
// first draw, so sprites load (and tests run) without a window.

#include <memory>
#include <string>
#include <string_view>

namespace eng {

struct Sprite {
    std::string path;       // resource path it was loaded from, e.g. "Sprites/Avatar/3_Head"
    std::string file;       // the file on disk (.svg or .png)
    int widthPx = 0;        // natural size
    int heightPx = 0;
};
using SpriteRef = std::shared_ptr<const Sprite>;

namespace Sprites {
// ".svg" or ".png" under the resource root; nullptr when there is none. Cached by path.
SpriteRef Load(std::string_view resourcePath);
void ClearCache();
}  // namespace Sprites

}  // namespace eng
