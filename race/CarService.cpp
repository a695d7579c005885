/*
 * Resets the repair panel whenever it is enabled and runs one timed repair per click, ignoring
 * clicks while isRepairing is set.
 */
#include "race/CarService.h"

#include "engine/core/GameObject.h"

void CarService::OnEnable() {
    if (eng::Slider* bar = slider.Get()) bar->Value(0.0f);
    if (eng::Label* label = textProgress.Get()) label->text = "CALL CAR SERVICE";
    // A finished repair hides the panel with this flag still set; clearing it here lets the next
    // click start a repair.
    isRepairing = false;
}

void CarService::Button_Service_Click() {
    if (isRepairing) return;
    isRepairing = true;
    if (eng::Label* label = textProgress.Get()) label->text = "REPAIRING CAR..";
    StartRoutine(DoRepair(100.0f));
}

eng::Routine CarService::DoRepair(float waitTime) {
    for (float i = 1.0f; i <= waitTime; i += 1.0f) {
        if (eng::Slider* bar = slider.Get()) bar->Value(i);
        co_await eng::WaitForSeconds{0.1f};
    }
    eng::GameObject& self = gameObject();
    const eng::Vec3 p = self.Position();
    self.Position({p.x, p.y + 2.0f, p.z});
    self.Rotation(0.0f);
    // Deactivating ends this routine too, so it is the last thing it does.
    self.SetActive(false);
}
