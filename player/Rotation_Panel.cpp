/*
 * A press stores the start position and a later MY_GetAngle call replaces it with the current one,
 * so the steps add up to the whole drag and two callers would split it between them.
 */
#include "player/Rotation_Panel.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(Rotation_Panel);

void Rotation_Panel::onPointerDown(const PointerEventData& e) {
    _pointer = e.pointer;
    isDragging = true;
    _lastPos = _pointer ? _pointer.position() : e.position;
}

void Rotation_Panel::onPointerUp(const PointerEventData& /*e*/) {
    isDragging = false;
    _rotateAngle = Vec3(0.0f);
}

Vec3 Rotation_Panel::MY_GetAngle() {
    Vec2 now = _pointer.position();
    _rotateAngle = Vec3(now - _lastPos, 0.0f);
    _lastPos = now;
    return _rotateAngle;
}

} // namespace game
