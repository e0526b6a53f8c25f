#pragma once
// The touch-look area of the phone controls. It remembers the finger that
// pressed it and hands out, on request, how far that finger has moved since
// the last request; the touch look turns the view by that much.

#include "platform/math/Math.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"
#include "platform/ui/PointerEvents.h"

namespace game {

class Rotation_Panel : public platform::Behaviour,
                       public platform::PointerDownHandler,
                       public platform::PointerUpHandler {
public:
    bool isDragging = false;           ///< a finger is down on the panel
    platform::Vec3 _rotateAngle{0.0f}; ///< last drag step (dx, dy, 0), screen units
    platform::Vec2 _lastPos{0.0f};     ///< the finger's screen position at the last reading
    platform::PointerRef _pointer;     ///< the live finger that pressed the panel

    void onPointerDown(const platform::PointerEventData& e) override;
    void onPointerUp(const platform::PointerEventData& e) override;
    /// The finger's movement since the last call, as (dx, dy, 0). A second
    /// call in the same frame gives zero.
    platform::Vec3 MY_GetAngle();

    static void Reflect(platform::TypeBuilder<Rotation_Panel>& t) {
        t.Field("isDragging", &Rotation_Panel::isDragging);
        t.Operation("MY_GetAngle", &Rotation_Panel::MY_GetAngle);
    }
};

} // namespace game
