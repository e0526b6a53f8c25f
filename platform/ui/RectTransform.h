#pragma once
// Rectangles of the interface. Each interface element's object carries a
// RectTransform that places it inside its parent's rectangle:
//
//   anchorMin, anchorMax  where in the parent the element's corners are
//                         tied, as fractions of the parent's size (0..1);
//                         equal anchors tie the element to one point
//   pivot                 the element's own reference point (fractions of
//                         its size); it is what anchoredPosition places
//   anchoredPosition      the pivot's offset from the anchor point (the
//                         anchors' pivot-weighted point), in interface units
//   sizeDelta             the size added to the anchors' span: with equal
//                         anchors it is simply the element's size
//
// The chain of parents ends at an object with a Canvas, whose rectangle is
// the whole screen; the canvas scales interface units to pixels. Without a
// canvas above it an element is placed against the screen at scale 1.
// The interface's units match the canvas's reference resolution, so a
// layout made for 1280 x 720 fits any window.

#include "platform/math/Math.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/render/FrameView.h"
#include "platform/scene/Component.h"

#include <array>
#include <string_view>

namespace platform {

template <class T> class TypeBuilder;
class Canvas;

/// A rectangle given by its lower-left corner and size.
struct UiRect {
    Vec2 min{0.0f};
    Vec2 size{0.0f};
    Vec2 max() const { return min + size; }
    Vec2 center() const { return min + size * 0.5f; }
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
    }
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f};    ///< interface units
    Vec2 sizeDelta{100.0f, 100.0f}; ///< interface units

    /// The element's rectangle in its canvas, in interface units (origin at
    /// the canvas's lower-left corner).
    UiRect canvasRect() const;
    /// Its size in interface units (the joystick's base width is size().x).
    Vec2 size() const { return canvasRect().size; }
    /// Its rectangle on the screen in pixels (origin bottom-left).
    ScreenRect screenRect() const;
    bool ContainsScreenPoint(Vec2 pixel) const;

    /// The pivot's place on the screen, in pixels.
    Vec2 screenPosition() const;
    /// Moves the element so that its pivot lands on a screen point (the
    /// joystick's base jumping under the finger).
    void SetScreenPosition(Vec2 pixel);

    /// The canvas the element belongs to (null: placed on the bare screen).
    Canvas* canvas() const;
    /// Pixels per interface unit.
    float scaleFactor() const;
    /// The nearest parent that is an interface rectangle or a canvas.
    RectTransform* parentRect() const;

    static void Reflect(TypeBuilder<RectTransform>& t);
};

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
template <> struct EnumNames<CanvasScaleMode> {
    static constexpr std::array<std::string_view, 2> names{"ConstantPixelSize", "ScaleWithScreenSize"};
};

/// The root of an interface: covers the whole screen and scales interface
/// units to pixels. Canvases are drawn by sortingOrder, then scene order.
class Canvas : public Component {
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vec2 referenceResolution{1280.0f, 720.0f}; ///< interface units across the screen
    /// How the scale follows the screen: 0 follows the width, 1 the height,
    /// in between a mix (weighted in log space so that halving either side
    /// counts the same).
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1.0f; ///< pixels per unit in ConstantPixelSize mode
    int sortingOrder = 0;

    /// Pixels per interface unit for the current screen.
    float pixelsPerUnit() const;
    /// The canvas's size in interface units (the screen divided by the scale).
    Vec2 sizeInUnits() const;

    static void Reflect(TypeBuilder<Canvas>& t);
};

} // namespace platform
