/*
 * Computes where interface elements lie by walking up the object hierarchy. Each rectangle is
 * worked out in interface units from its parent's, up to a canvas or the bare screen, and the
 * canvas's scale then turns units into pixels. Nothing is cached: each query repeats the walk, so
 * changes to anchors, parents or window size show at once, at a cost that grows with depth.
 */
#include "platform/ui/RectTransform.h"

#include "platform/graphics/Screen.h"
#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"

#include <cmath>

namespace platform {

namespace {

/// The nearest parent object (not this one) with a rectangle or a canvas.
SceneObject* ParentElement(const SceneObject& o) {
    // Objects with neither component are skipped, so plain grouping objects do not affect the
    // layout.
    for (Transform* p = o.transform().parent(); p; p = p->parent()) {
        SceneObject& po = p->object();
        if (po.GetComponent<Canvas>() || po.GetComponent<RectTransform>()) {
            return &po;
        }
    }
    return nullptr;
}

Vec2 ScreenSize(Engine& e) {
    return e.Require<Screen>().size();
}

} // namespace

// The search starts at the element's own object, so a canvas on it wins over one further up.
Canvas* RectTransform::canvas() const {
    for (const SceneObject* o = &object(); o;) {
        if (Canvas* c = o->GetComponent<Canvas>()) {
            return c;
        }
        Transform* p = o->transform().parent();
        o = p ? &p->object() : nullptr;
    }
    return nullptr;
}

float RectTransform::scaleFactor() const {
    Canvas* c = canvas();
    return c ? c->pixelsPerUnit() : 1.0f;
}

// Null also when the nearest such parent is a canvas without a RectTransform.
RectTransform* RectTransform::parentRect() const {
    SceneObject* p = ParentElement(object());
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

UiRect RectTransform::canvasRect() const {
    // A canvas's own object covers the whole canvas.
    if (Canvas* own = object().GetComponent<Canvas>()) {
        return UiRect{Vec2(0.0f), own->sizeInUnits()};
    }
    UiRect parent;
    SceneObject* p = ParentElement(object());
    if (p && p->GetComponent<Canvas>()) {
        parent = UiRect{Vec2(0.0f), p->GetComponent<Canvas>()->sizeInUnits()};
    } else if (p) {
        // The recursion ends at a canvas or where no parent element is left. The canvas test comes
        // first because a canvas object may have no RectTransform to dereference.
        parent = p->GetComponent<RectTransform>()->canvasRect();
    } else {
        parent = UiRect{Vec2(0.0f), ScreenSize(engine())};
    }
    // In a 1280 x 720 parent, the default centre anchors and pivot with a sizeDelta of 100 x 100
    // give the pivot at (640, 360) and the corner at (590, 310). With anchors (0, 0) to (1, 1) and
    // a sizeDelta of (-20, -20) the size is 1260 x 700 and the corner (10, 10), an even margin.
    Vec2 size = (anchorMax - anchorMin) * parent.size + sizeDelta;
    Vec2 anchorPoint = parent.min + (anchorMin + (anchorMax - anchorMin) * pivot) * parent.size;
    Vec2 pivotPos = anchorPoint + anchoredPosition;
    return UiRect{pivotPos - pivot * size, size};
}

ScreenRect RectTransform::screenRect() const {
    UiRect r = canvasRect();
    float s = scaleFactor();
    return ScreenRect{r.min * s, r.max() * s};
}

bool RectTransform::ContainsScreenPoint(Vec2 pixel) const {
    UiRect r = canvasRect();
    // The pixel is converted to units rather than the rectangle to pixels; points on the edges
    // count as inside.
    return r.Contains(pixel / scaleFactor());
}

Vec2 RectTransform::screenPosition() const {
    UiRect r = canvasRect();
    return (r.min + pivot * r.size) * scaleFactor();
}

void RectTransform::SetScreenPosition(Vec2 pixel) {
    // Moving anchoredPosition shifts the pivot by the same number of units, so the pixel offset
    // only needs dividing by the scale. At scale 2, a 30 pixel offset adds 15 units.
    Vec2 offset = pixel - screenPosition();
    anchoredPosition += offset / scaleFactor();
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin);
    t.Field("anchorMax", &RectTransform::anchorMax);
    t.Field("pivot", &RectTransform::pivot);
    t.Field("anchoredPosition", &RectTransform::anchoredPosition);
    t.Field("sizeDelta", &RectTransform::sizeDelta);
}

UNHOOKED_REGISTER(RectTransform);

float Canvas::pixelsPerUnit() const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) {
        return scaleFactor > 0.0f ? scaleFactor : 1.0f;
    }
    Vec2 screen = ScreenSize(engine());
    // A zero or negative reference size has no usable logarithm, so the scale falls back to 1.
    if (referenceResolution.x <= 0.0f || referenceResolution.y <= 0.0f) {
        return 1.0f;
    }
    float logW = std::log2(screen.x / referenceResolution.x);
    float logH = std::log2(screen.y / referenceResolution.y);
    // For a 2560 x 720 screen and a 1280 x 720 reference the logs are 1 and 0; a match of 0.5
    // gives 2^0.5, about 1.41 pixels per unit.
    return std::exp2(Lerp(logW, logH, Clamp01(matchWidthOrHeight)));
}

Vec2 Canvas::sizeInUnits() const {
    return ScreenSize(engine()) / pixelsPerUnit();
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("scaleMode", &Canvas::scaleMode);
    t.Field("referenceResolution", &Canvas::referenceResolution);
    t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.Field("scaleFactor", &Canvas::scaleFactor);
    t.Field("sortingOrder", &Canvas::sortingOrder);
}

UNHOOKED_REGISTER(Canvas);

} // namespace platform
