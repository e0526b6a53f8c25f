#pragma once
// The phone movement stick. It lives on a touch area of the on-screen
// controls: wherever a finger comes down in that area the stick's base
// appears under it, and dragging away from that point deflects the stick.
// The stick reaches full deflection very close to its centre, at a
// twentieth of the base's width, so a small thumb movement is enough to walk
// at full speed; the knob then shows the direction more than the amount.

#include "platform/math/Math.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Component.h"
#include "platform/ui/PointerEvents.h"

#include <array>
#include <string>
#include <string_view>

namespace platform {
class RectTransform;
struct VirtualAxis;
} // namespace platform

namespace game {

/// Which input components the stick gives.
enum class JoyStickDirection { Horizontal = 0, Vertical = 1, Both = 2 };

class DinamicJoystick : public platform::Behaviour,
                        public platform::PointerDownHandler,
                        public platform::DragHandler,
                        public platform::PointerUpHandler {
public:
    JoyStickDirection JoystickDirection = JoyStickDirection::Both;
    platform::Ref<platform::RectTransform> Background; ///< the base, shown only while a finger is down
    platform::Ref<platform::RectTransform> Handle;     ///< the knob, a child of Background
    float HandleLimit = 1.0f;                      ///< knob travel, a fraction of half the base's width
    platform::Vec2 input{0.0f};                    ///< current deflection, each component -1..1
    platform::Vec2 JoyPosition{0.0f};              ///< screen position where the finger came down
    platform::VirtualAxis* m_HorizontalVirtualAxis = nullptr;
    platform::VirtualAxis* m_VerticalVirtualAxis = nullptr;
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";

    /// The deflection, read by the player's controller and the hanging start.
    float Horizontal() const { return input.x; }
    float Vertical() const { return input.y; }

    /// Sets the knob's travel.
    void onFirstFrame() override;
    /// The finger came down: the base jumps under it, the stick starts at zero.
    void onPointerDown(const platform::PointerEventData& e) override;
    /// The finger moved: the stick follows it.
    void onDrag(const platform::PointerEventData& e) override;
    /// The finger lifted: the base hides, the stick returns to zero.
    void onPointerUp(const platform::PointerEventData& e) override;

    static void Reflect(platform::TypeBuilder<DinamicJoystick>& t);

private:
    /// The base's width in interface units (positive by scene contract).
    float BaseWidth() const;
    void PlaceHandle(platform::Vec2 offset);
    void RegisterAxis(const std::string& name, platform::VirtualAxis*& slot);
};

} // namespace game

template <> struct platform::EnumNames<game::JoyStickDirection> {
    static constexpr std::array<std::string_view, 3> names{"Horizontal", "Vertical", "Both"};
};
