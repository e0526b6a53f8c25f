/*
 * Passes each pointer event on twice: first to the scene's bindings, which are called without the
 * event data, then to the code listeners, which get it.
 */
#include "platform/ui/EventTrigger.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

namespace platform {

void EventTrigger::onPointerDown(const PointerEventData& e) {
    CallBindings(engine(), onPointerDownBindings);
    pointerDown.Invoke(e);
}

void EventTrigger::onPointerUp(const PointerEventData& e) {
    CallBindings(engine(), onPointerUpBindings);
    pointerUp.Invoke(e);
}

void EventTrigger::onDrag(const PointerEventData& e) {
    CallBindings(engine(), onDragBindings);
    drag.Invoke(e);
}

void EventTrigger::Reflect(TypeBuilder<EventTrigger>& t) {
    // Member and scene field differ in name because onPointerDown is already the handler method of
    // this class.
    t.Field("onPointerDown", &EventTrigger::onPointerDownBindings);
    t.Field("onPointerUp", &EventTrigger::onPointerUpBindings);
    t.Field("onDrag", &EventTrigger::onDragBindings);
}

UNHOOKED_REGISTER(EventTrigger);

} // namespace platform
