#include "ambience/HintOff.h"

namespace game {

void HintOff::Reflect(platform::TypeBuilder<HintOff>& t) {
    t.Field("TimeToOff", &HintOff::TimeToOff);
    t.Operation("ShowHint", &HintOff::ShowHint);
}

void HintOff::onEnabled() {
    // Re-enabling the behaviour on a hint still showing restarts the wait.
    StopRoutine(showHint);
    showHint = StartRoutine(ShowHint());
}

platform::Routine HintOff::ShowHint() {
    co_await platform::WaitSeconds(TimeToOff);
    object().SetActive(false);
}

UNHOOKED_REGISTER(HintOff);

} // namespace game
