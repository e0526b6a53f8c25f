#pragma once
// Passes an animation event on to behaviours of other objects. A clip's
// events call operations on its own object only; a sequence that involves
// two objects (the enemy's catch drives the player's lose screen) names a
// relay instead:
//
//   { "type": "EventRelay", "relays": [
//       { "name": "Lose", "calls": [ { "object": "PlayerRoot/Player/FPSController",
//                                      "behaviour": "LosePlayer", "operation": "Lose" } ] } ] }
//
// and the clip's event is { "time": 2.0, "operation": "Relay", "argument": "Lose" }.

#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"
#include "platform/ui/OperationBinding.h"

#include <string>
#include <vector>

namespace platform {

struct EventRelayEntry {
    std::string name;
    std::vector<OperationBinding> calls;
    static void Reflect(TypeBuilder<EventRelayEntry>& t) {
        t.Field("name", &EventRelayEntry::name).Field("calls", &EventRelayEntry::calls);
    }
};

class EventRelay : public Component {
public:
    std::vector<EventRelayEntry> relays;

    /// Makes the calls of the relay named `name`, in order. A name the scene
    /// did not wire does nothing (a debug line says so).
    void Relay(std::string name);

    static void Reflect(TypeBuilder<EventRelay>& t) {
        t.Field("relays", &EventRelay::relays);
        t.Operation("Relay", &EventRelay::Relay);
    }
};

} // namespace platform
