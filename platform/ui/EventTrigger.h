#pragma once
// Pointer-down, drag and pointer-up of an interface element, passed on to
// scene bindings and code listeners: the phone action button calls the look
// ray's OnPointerDown and OnPointerUp through one of these. The element is
// the graphic on the same object (or a child of it).

#include "platform/scene/Component.h"
#include "platform/ui/Listeners.h"
#include "platform/ui/OperationBinding.h"
#include "platform/ui/PointerEvents.h"

#include <vector>

namespace platform {

template <class T> class TypeBuilder;

class EventTrigger : public Component,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public DragHandler {
public:
    std::vector<OperationBinding> onPointerDownBindings; ///< scene field "onPointerDown"
    std::vector<OperationBinding> onPointerUpBindings;   ///< scene field "onPointerUp"
    std::vector<OperationBinding> onDragBindings;        ///< scene field "onDrag"

    Listeners<const PointerEventData&> pointerDown;
    Listeners<const PointerEventData&> pointerUp;
    Listeners<const PointerEventData&> drag;

    void onPointerDown(const PointerEventData& e) override;
    void onPointerUp(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;

    static void Reflect(TypeBuilder<EventTrigger>& t);
};

} // namespace platform
