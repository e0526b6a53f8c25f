#pragma once
// Keeps an on-screen hint short-lived: each time the hint object is shown
// it switches itself off again after TimeToOff seconds. Hiding it earlier
// ends the wait, so the next showing gets a full TimeToOff.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

namespace game {

class HintOff : public platform::Behaviour {
public:
    float TimeToOff = 4.0f; ///< seconds a hint stays visible

    /// Waits TimeToOff seconds, then switches the hint off.
    platform::Routine ShowHint();

    void onEnabled() override;

    static void Reflect(platform::TypeBuilder<HintOff>& t);

private:
    platform::RoutineHandle showHint;
};

} // namespace game
