/*
 * Keeps a number within a range and shows it through the anchors of two optional rectangles.
 * Changes from code and from the pointer all end in Set, which constrains the value, redraws and
 * then notifies. Scene loading writes the fields directly instead, so onCreated must run before
 * the value can be relied on.
 */
#include "platform/ui/Slider.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

namespace platform {

float Slider::Constrain(float v) const {
    // The range may be given backwards, with minValue above maxValue; only the clamp needs the
    // bounds in order.
    float lo = std::min(minValue_, maxValue_);
    float hi = std::max(minValue_, maxValue_);
    v = Clamp(v, lo, hi);
    if (wholeNumbers_) {
        v = std::round(v);
        // Rounding may leave a fractional range.
        v = Clamp(v, std::ceil(lo), std::floor(hi) < std::ceil(lo) ? std::ceil(lo) : std::floor(hi));
    }
    return v;
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero, so it reads as the start.
    if (maxValue_ == minValue_) {
        return 0.0f;
    }
    return Clamp01(InverseLerp(minValue_, maxValue_, value_));
}

void Slider::Set(float v, bool notify) {
    float c = Constrain(v);
    // Compared after constraining: pushing a slider beyond its end again notifies nobody.
    bool changed = c != value_;
    value_ = c;
    // Runs even when the value is unchanged, because a new range moves its place: 5 goes from
    // halfway in 0 to 10 to a quarter in 0 to 20.
    UpdateVisuals();
    if (changed && notify) {
        // The value is stored before anyone is called, so value() already returns the new one;
        // scene bindings run before code listeners.
        CallBindings(engine(), onValueChangedBindings, OperationArg(value_));
        valueChanged.Invoke(value_);
    }
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}
void Slider::SetNormalizedValue(float n) {
    SetValue(Lerp(minValue_, maxValue_, Clamp01(n)));
}

void Slider::SetRange(float minValue, float maxValue) {
    minValue_ = minValue;
    maxValue_ = maxValue;
    SetValue(value_);
}

void Slider::SetWholeNumbers(bool on) {
    wholeNumbers_ = on;
    SetValue(value_);
}

void Slider::onCreated() {
    // The scene sets range and value in any order: bring the value in now.
    SetValueWithoutNotify(value_);
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    bool reversed = direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom;
    int axisIndex = horizontal ? 0 : 1;
    if (fillRect) {
        // At n = 0.25, RightToLeft fills from 0.75 to 1 and puts the handle at 0.75. The anchors
        // of the other axis are left alone.
        fillRect->anchorMin[axisIndex] = reversed ? 1.0f - n : 0.0f;
        fillRect->anchorMax[axisIndex] = reversed ? 1.0f : n;
    }
    if (handleRect) {
        float at = reversed ? 1.0f - n : n;
        handleRect->anchorMin[axisIndex] = at;
        handleRect->anchorMax[axisIndex] = at;
    }
}

void Slider::FollowPointer(Vec2 screenPoint) {
    RectTransform* r = object().GetComponent<RectTransform>();
    // `interactable` blocks the pointer only; SetValue from code still works.
    if (!interactable || !r) {
        return;
    }
    ScreenRect sr = r->screenRect();
    bool horizontal = direction == SliderDirection::LeftToRight || direction == SliderDirection::RightToLeft;
    int i = horizontal ? 0 : 1;
    float extent = sr.max[i] - sr.min[i];
    if (extent <= 0.0f) {
        return;
    }
    // On a bar from pixel 100 to 300, a finger at 150 gives 0.25, or 0.75 when reversed. Dragging
    // past an end holds that end's value.
    float n = Clamp01((screenPoint[i] - sr.min[i]) / extent);
    if (direction == SliderDirection::RightToLeft || direction == SliderDirection::TopToBottom) {
        n = 1.0f - n;
    }
    SetNormalizedValue(n);
}

void Slider::onPointerDown(const PointerEventData& e) {
    FollowPointer(e.position);
}
void Slider::onDrag(const PointerEventData& e) {
    FollowPointer(e.position);
}

void Slider::Reflect(TypeBuilder<Slider>& t) {
    t.Field("interactable", &Slider::interactable);
    t.Field("direction", &Slider::direction);
    t.Field("minValue", &Slider::minValue_);
    t.Field("maxValue", &Slider::maxValue_);
    t.Field("wholeNumbers", &Slider::wholeNumbers_);
    t.Field("value", &Slider::value_);
    t.Field("fillRect", &Slider::fillRect);
    t.Field("handleRect", &Slider::handleRect);
    t.Field("onValueChanged", &Slider::onValueChangedBindings);
}

UNHOOKED_REGISTER(Slider);

} // namespace platform
