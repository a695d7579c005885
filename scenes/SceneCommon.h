#pragma once
// Pieces every scene of the game carries: the main camera, the object tagged "GameController"
// with the controller and the audio source its sounds play through, and the music player with the
// scene's wanted music.

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"

class GameController;

namespace scenes {

// Music the scene asks for: the menu loop or the race loop.
enum class SceneMusic { Menu = 0, Race = 1 };

eng::GameObject& CreateMainCamera(eng::Scene& scene, eng::Color background);
GameController& CreateGameControllerObject(eng::Scene& scene);
// The music player (kept alive by the first scene, dropped by later ones) and the switch
// component that picks the scene's music.
void CreateMusicPlayer(eng::Scene& scene, SceneMusic music);
// A start straight into a race builds the first scene only for what it keeps (the music player,
// the controller): while true, its music player is made without the menu music.
void FirstSceneLeadsToRace(bool leads);

// What every menu-like scene starts with: the main camera, the controller object and the music.
GameController& CreateSceneBasics(eng::Scene& scene, SceneMusic music);
// A picture behind everything, letting pointers through. It is laid out in the 1280x720
// reference frame and scaled to cover the canvas without stretching: a wider or taller screen
// crops its edges. Children placed on it (the title's car on its road) stay where the picture
// puts them.
eng::GameObject& CreateBackdrop(eng::GameObject& canvas, const char* sprite);

// A rounded button from Sprites/UI/<sprite> with a label; the art has a darker bottom edge, so
// the label sits a little above the centre.
eng::Button& CreateMenuButton(eng::GameObject& parent, const char* name, const char* sprite, const char* text,
                              float fontSize = 40.0f);
// A round icon button (Sprites/UI/RoundButton behind Sprites/UI/<icon>).
eng::Button& CreateIconButton(eng::GameObject& parent, const char* name, const char* icon);

}  // namespace scenes
