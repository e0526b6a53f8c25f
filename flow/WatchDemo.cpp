/*
 * Runs the button from click to demo: Watch shows the loading overlay and starts a routine that
 * waits 0.1 seconds and then calls the application's start function.
 */
#include "flow/WatchDemo.h"

#include "platform/time/Routine.h"

namespace game {

UNHOOKED_REGISTER(WatchDemo);

namespace {
/// As the Start button: the loading overlay is drawn before the load.
constexpr float kLoadDelay = 0.1f;
} // namespace

void WatchDemo::Reflect(platform::TypeBuilder<WatchDemo>& t) {
    t.Field("Loading", &WatchDemo::Loading);
    t.Operation("Watch", &WatchDemo::Watch);
}

void WatchDemo::onCreated() {
    DemoRequest* request = engine().Service<DemoRequest>();
    if (!request || !request->start) {
        object().SetActive(false);
    }
}

void WatchDemo::Watch() {
    if (asked_) {
        return;
    }
    asked_ = true;
    if (Loading) {
        Loading->SetActive(true);
    }
    StartRoutine(watchDelay());
}

platform::Routine WatchDemo::watchDelay() {
    co_await platform::WaitRealtime(kLoadDelay);
    // The request is looked up again after the wait rather than kept across it, and an empty start
    // function is not called.
    if (DemoRequest* request = engine().Service<DemoRequest>(); request && request->start) {
        request->start();
    }
}

} // namespace game
