#include "scenes/GameScenes.h"

#include "engine/render/Camera.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

// Placeholder until the game's scenes arrive: a title card.
void RegisterGameScenes(eng::Engine& engine) {
    engine.RegisterScene("FirstScene", 0, [](eng::Scene& scene) {
        eng::GameObject& camera = scene.CreateObject("Main Camera");
        camera.Tag("MainCamera");
        camera.LocalPosition({0.0f, 0.0f, -10.0f});
        camera.AddComponent<eng::Camera>();
        eng::GameObject& canvas = eng::CreateCanvas("Canvas");
        eng::Label& title = eng::CreateLabel(canvas, "Title", "<b>Crestrun</b>", 96.0f);
        eng::RectTransform::Of(title.gameObject()).Place({0.5f, 0.5f}, {0.0f, 0.0f}, {1000.0f, 160.0f});
    });
}
