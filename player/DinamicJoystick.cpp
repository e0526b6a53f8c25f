#include "player/DinamicJoystick.h"

#include "platform/input/Input.h"
#include "platform/scene/Engine.h"
#include "platform/ui/RectTransform.h"

namespace game {

using namespace platform;

UNHOOKED_REGISTER(DinamicJoystick);

void DinamicJoystick::Reflect(TypeBuilder<DinamicJoystick>& t) {
    t.Field("JoystickDirection", &DinamicJoystick::JoystickDirection)
        .Field("Background", &DinamicJoystick::Background)
        .Field("Handle", &DinamicJoystick::Handle)
        .Field("HandleLimit", &DinamicJoystick::HandleLimit)
        .Field("input", &DinamicJoystick::input)
        .Field("JoyPosition", &DinamicJoystick::JoyPosition)
        .Field("horizontalAxisName", &DinamicJoystick::horizontalAxisName)
        .Field("verticalAxisName", &DinamicJoystick::verticalAxisName);
}

void DinamicJoystick::onFirstFrame() {
    HandleLimit = 0.5f;
}

float DinamicJoystick::BaseWidth() const {
    return Background ? Background->size().x : 0.0f;
}

void DinamicJoystick::onDrag(const PointerEventData& e) {
    Vec2 offset = e.position - JoyPosition;
    float d = glm::length(offset);
    float r = BaseWidth() / 20.0f;
    if (d > r) {
        input = NormalizedOrZero(offset);
    } else if (r > 0.0f) {
        input = offset / r;
    } else {
        input = Vec2(0.0f); // a base without width: the finger sits on the centre
    }

    switch (JoystickDirection) {
    case JoyStickDirection::Horizontal:
        input.y = 0.0f;
        RegisterAxis(horizontalAxisName, m_HorizontalVirtualAxis);
        break;
    case JoyStickDirection::Vertical:
        input.x = 0.0f;
        RegisterAxis(verticalAxisName, m_VerticalVirtualAxis);
        break;
    case JoyStickDirection::Both:
        break;
    }
    PlaceHandle(input * (BaseWidth() * 0.5f * HandleLimit));
}

void DinamicJoystick::RegisterAxis(const std::string& name, VirtualAxis*& slot) {
    // Every drag offers a new axis; the input layer keeps the first one of a
    // name and reports the others. The stick never writes a value into it:
    // the game reads the stick through Horizontal and Vertical.
    slot = engine().input().RegisterVirtualAxis(name);
}

void DinamicJoystick::onPointerDown(const PointerEventData& e) {
    if (Background) {
        Background->object().SetActive(true);
    }
    JoyPosition = e.position;
    if (Background) {
        Background->SetScreenPosition(e.position);
    }
    onDrag(e);
    PlaceHandle(Vec2(0.0f));
}

void DinamicJoystick::onPointerUp(const PointerEventData& /*e*/) {
    if (Background) {
        Background->object().SetActive(false);
    }
    input = Vec2(0.0f);
    PlaceHandle(Vec2(0.0f));
}

void DinamicJoystick::PlaceHandle(Vec2 offset) {
    if (Handle) {
        Handle->anchoredPosition = offset;
    }
}

} // namespace game
