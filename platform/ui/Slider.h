#pragma once
// A slider: a value between minValue and maxValue, optionally whole numbers
// only. Dragging along it (or pressing on it) sets the value from the
// finger's place along the slider's rectangle; code sets it directly (the
// hold-progress bar). Each change of the value calls onValueChanged: the
// scene bindings (a binding without an argument of its own gets the new
// value) and the code listeners. An optional fill rectangle and handle
// rectangle are stretched and moved to show the value.

#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Component.h"
#include "platform/ui/Listeners.h"
#include "platform/ui/OperationBinding.h"
#include "platform/ui/PointerEvents.h"

#include <array>
#include <string_view>
#include <vector>

namespace platform {

template <class T> class TypeBuilder;
class RectTransform;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };
template <> struct EnumNames<SliderDirection> {
    static constexpr std::array<std::string_view, 4> names{"LeftToRight", "RightToLeft", "BottomToTop",
                                                           "TopToBottom"};
};

class Slider : public Component, public PointerDownHandler, public DragHandler {
public:
    bool interactable = true;
    SliderDirection direction = SliderDirection::LeftToRight;
    /// Stretched from the slider's start to the value (its anchors are set).
    Ref<RectTransform> fillRect;
    /// Moved to the value (its anchors are set).
    Ref<RectTransform> handleRect;
    std::vector<OperationBinding> onValueChangedBindings; ///< scene field "onValueChanged"
    Listeners<float> valueChanged;

    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    bool wholeNumbers() const { return wholeNumbers_; }
    /// The value, always within the range (and whole when asked for).
    float value() const { return value_; }
    /// The value's place in the range, 0..1.
    float normalizedValue() const;

    /// Sets the value (clamped, rounded for whole numbers); calls the
    /// listeners when it changed.
    void SetValue(float v);
    void SetValueWithoutNotify(float v);
    void SetNormalizedValue(float n);
    /// A new range; the value is clamped into it (and listeners told).
    void SetRange(float minValue, float maxValue);
    void SetWholeNumbers(bool on);

    void onCreated() override;
    void onPointerDown(const PointerEventData& e) override;
    void onDrag(const PointerEventData& e) override;

    static void Reflect(TypeBuilder<Slider>& t);

private:
    float Constrain(float v) const;
    void Set(float v, bool notify);
    void UpdateVisuals();
    void FollowPointer(Vec2 screenPoint);

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;
};

} // namespace platform
