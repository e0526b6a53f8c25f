#include "platform/anim/EventRelay.h"

#include "platform/scene/SceneObject.h"
#include "platform/system/Log.h"

namespace platform {

UNHOOKED_REGISTER(EventRelayEntry);
UNHOOKED_REGISTER(EventRelay);

void EventRelay::Relay(std::string relayName) {
    for (const EventRelayEntry& r : relays) {
        if (r.name == relayName) {
            CallBindings(engine(), r.calls);
            return;
        }
    }
    // A scene may leave a relay unwired (the sandbox has no lose screen).
    Log::Debug("EventRelay on \"" + object().path() + "\" has no relay \"" + relayName + "\"");
}

} // namespace platform
