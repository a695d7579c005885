#include "state/SaveNotice.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"
#include "engine/resources/PreferenceStore.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFactory.h"

namespace {
constexpr const char* kObjectName = "SaveNoticeCanvas";
constexpr eng::Vec2 kStripAt{0, -232};

// Found by name rather than kept in a pointer: the object dies with its engine, and tests make
// many engines.
SaveNotice* Find() {
    if (!eng::Engine::Exists()) return nullptr;
    eng::GameObject* object = eng::FindObject(kObjectName);
    return object ? object->GetComponent<SaveNotice>() : nullptr;
}
}  // namespace

void SaveNotice::CreateOnce(eng::Scene&) {
    if (Find()) return;
    // Above every scene's canvases, and kept across scene loads.
    eng::GameObject& canvas = eng::CreateCanvas(kObjectName, 1000);
    eng::Image& panel = eng::CreatePanel(canvas, "SaveNoticeStrip", eng::Color::Hex(0x3a1f2b, 0.92f), 18);
    panel.raycastTarget = false;
    // Below the advert banner, the menus' top bar and the race's progress line, in the sky.
    eng::RectTransform::Of(panel.gameObject()).Place({0.5f, 1.0f}, kStripAt, {1040, 54}, {0.5f, 1.0f});
    eng::Label& text = eng::CreateLabel(panel.gameObject(), "Text", "", 26, eng::Color::Hex(0xffe9a8));
    text.richText = false;  // the reason may hold a path or a name
    eng::RectTransform::Of(text.gameObject()).Place({0.5f, 0.5f}, {0, 0}, {1010, 50});
    auto& notice = canvas.AddComponent<SaveNotice>();
    notice.strip = &panel.gameObject();
    notice.label = &text;
    panel.gameObject().SetActive(false);
}

// Kept from its creation step on, as Persistent does: moved any earlier, its components would
// never start.
void SaveNotice::OnCreate() { eng::DontDestroyOnLoad(&gameObject()); }

void SaveNotice::Say(std::string text) {
    if (SaveNotice* notice = Find()) notice->Show(std::move(text));
}

void SaveNotice::SayUndone(std::string_view what) {
    std::string problem = eng::PreferenceStore::Global().SaveProblem();
    // This message says why already: the problem's own notice is not shown over it.
    if (SaveNotice* notice = Find()) notice->m_LastProblem = problem;
    const std::size_t colon = problem.find(": ");
    const std::string reason = colon == std::string::npos ? std::string("the storage failed") : problem.substr(colon + 2);
    Say(std::string(what) + " couldn't be saved, so it was undone (" + reason + ")");
}

std::string SaveNotice::Shown() {
    const SaveNotice* notice = Find();
    if (!notice || !notice->strip || !notice->strip->ActiveSelf()) return {};
    return notice->m_Text;
}

void SaveNotice::Show(std::string text) {
    m_Text = std::move(text);
    m_Until = eng::Time::UnscaledNow() + kShowSec;
    if (label) label->text = m_Text;
    if (strip) {
        // As wide as its text: no wider than it must be over the scene.
        const float width = label ? std::min(label->PreferredSize().x + 64.0f, 1200.0f) : 1040.0f;
        eng::RectTransform::Of(*strip).Place({0.5f, 1.0f}, kStripAt, {width, 54}, {0.5f, 1.0f});
        if (label) eng::RectTransform::Of(label->gameObject()).Place({0.5f, 0.5f}, {0, 0}, {width - 24.0f, 50});
        strip->SetActive(true);
    }
}

void SaveNotice::OnUpdate() {
    // Told once each time the problem starts or changes, not on every failed write.
    const std::string problem = eng::PreferenceStore::Global().SaveProblem();
    if (problem != m_LastProblem) {
        m_LastProblem = problem;
        if (!problem.empty()) Show(problem);
    }
    if (strip && strip->ActiveSelf() && eng::Time::UnscaledNow() >= m_Until) strip->SetActive(false);
}
