#pragma once
// The real menu scene on a headless engine with scripted input, the UI, keyboard focus and the
// demo ad network; the store in memory. Tests set the store, Open() the scene and drive it by
// pressing controls and keys, stepping frames by hand.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "ads/AdsManagerScript.h"
#include "engine/ads/DemoAdNetwork.h"
#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/resources/Config.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "scenes/GameScenes.h"
#include "state/GameController.h"
#include "support/GameReset.h"

class MenuFixture : public ::testing::Test {
protected:
    eng::Engine engine;
    eng::InputSystem input{{.pollSdl = false}};
    eng::ads::DemoAdNetwork ads{{.loadDelaySec = 0.5, .clipSec = 2.0, .noFill = false}};
    eng::UiSystem ui;
    eng::FocusSystem focus;

    MenuFixture() {
        ResetGameForTests();
        AdsManagerScript::ResetClassStateForTests();
        engine.AddSystem(&input);
        engine.AddSystem(&ads);
        engine.AddSystem(&ui);
        engine.AddSystem(&focus);
        RegisterGameScenes(engine);
    }
    ~MenuFixture() override {
        AdsManagerScript::ResetClassStateForTests();
        eng::Config::ClearOverrides();
    }

    static eng::PreferenceStore& Prefs() { return eng::PreferenceStore::Global(); }

    void Open(bool multiplayer = false) {
        GameController::IsMultiplayer(multiplayer);
        ASSERT_TRUE(engine.LoadSceneNow("MainScene"));
        Frames(3);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.RunFrame();
    }
    void Seconds(double s) { Frames(static_cast<int>(s * 60.0 + 0.5)); }
    std::string Scene() { return engine.ActiveScene().Name(); }

    static eng::GameObject& Object(const std::string& path) {
        eng::GameObject* o = eng::FindObject(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    static bool Shown(const std::string& path) {
        const eng::GameObject* o = eng::FindObject(path);
        return o && o->ActiveInHierarchy();
    }
    static std::string Text(const std::string& path) {
        auto* label = Object(path).GetComponent<eng::Label>();
        return label ? label->text : std::string("<no label>");
    }
    // A click as a player makes it: pointer down and up at the control's middle.
    void Click(const std::string& path) {
        eng::GameObject& o = Object(path);
        ui.UpdateLayout();
        const eng::Vec2 at = eng::RectTransform::Of(o).ScreenCenter();
        input.InjectPointerPx(0, at, true);
        Frames(1);
        input.InjectPointerPx(0, at, false);
        Frames(2);
    }
    void Key(eng::Key key) {
        input.InjectKey(key, true);
        Frames(1);
        input.InjectKey(key, false);
        Frames(2);
    }
    // Closes the profile panel a fresh save opens, keeping the default name.
    void SkipProfile() {
        if (Shown("Canvas/Popups/PanelProfile")) {
            input.InjectBack();
            Frames(2);
        }
    }
    eng::GameObject* Focused() {
        eng::Selectable* s = focus.Focused();
        return s ? &s->gameObject() : nullptr;
    }
};
