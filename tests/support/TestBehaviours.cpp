/*
 * Journals what test behaviours go through, in one list shared by the whole process, and names
 * their members for lookup through reflection.
 */
#include "tests/support/TestBehaviours.h"

namespace testing_support {

std::vector<std::string>& Journal() {
    // Built on the first call and kept until the process ends, so lines from one test remain until
    // something clears them.
    static std::vector<std::string> journal;
    return journal;
}

platform::Routine HookRecorder::Blink() {
    Journal().push_back(label + ":blink-start");
    // The end line is missing if the routine is never resumed after this wait.
    co_await platform::WaitSeconds(0.5f);
    Journal().push_back(label + ":blink-end");
}

void HookRecorder::Reflect(platform::TypeBuilder<HookRecorder>& t) {
    t.Field("label", &HookRecorder::label);
    t.Field("buddy", &HookRecorder::buddy);
    t.Operation("Ping", &HookRecorder::Ping);
    t.Operation("Add", &HookRecorder::Add);
    t.Operation("Blink", &HookRecorder::Blink);
}

void ActivateOnCreate::onCreated() {
    Journal().push_back(label + ":created");
    if (target) {
        // Lines the target's hooks write during this call land between the two lines here.
        target->SetActive(true);
    }
    Journal().push_back(label + ":created-end");
}

void ActivateOnCreate::Reflect(platform::TypeBuilder<ActivateOnCreate>& t) {
    t.Field("label", &ActivateOnCreate::label);
    t.Field("target", &ActivateOnCreate::target);
}

void PriorityRecorder::Reflect(platform::TypeBuilder<PriorityRecorder>& t) {
    t.Field("label", &PriorityRecorder::label);
    t.Priority(-100);
}

UNHOOKED_REGISTER(HookRecorder);
UNHOOKED_REGISTER(ActivateOnCreate);
UNHOOKED_REGISTER(PriorityRecorder);

} // namespace testing_support
