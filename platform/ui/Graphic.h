#pragma once
// What the interface draws: coloured panels and images, and text labels.
// Each sits on an object with a RectTransform that gives its rectangle. A
// graphic with raycastTarget set is what a finger or the mouse hits; the
// event then goes to the handlers on its object or its parents (a button's
// image, a joystick's touch area). An invisible touch area is an Image whose
// colour has alpha 0: it is still hit.

#include "platform/math/Math.h"
#include "platform/reflect/FieldCodec.h"
#include "platform/scene/Component.h"

#include <array>
#include <string>
#include <string_view>

namespace platform {

template <class T> class TypeBuilder;
class RectTransform;

class Graphic : public Component {
public:
    Color color{1.0f};
    bool raycastTarget = true;

    /// The rectangle of its object (null when the object has none: then it
    /// is neither drawn nor hit).
    RectTransform* rect() const;
    /// Makes sure the interface's event system runs.
    void onCreated() override;
};

enum class ImageShape { Rect, Circle };
template <> struct EnumNames<ImageShape> {
    static constexpr std::array<std::string_view, 2> names{"Rect", "Circle"};
};

/// A coloured rectangle (panels, buttons, the slider's bar) or disc (the
/// joystick's base and knob).
class Image : public Graphic {
public:
    ImageShape shape = ImageShape::Rect;

    static void Reflect(TypeBuilder<Image>& t);
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
template <> struct EnumNames<TextAnchor> {
    static constexpr std::array<std::string_view, 9> names{"UpperLeft",  "UpperCenter",  "UpperRight",
                                                           "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                           "LowerLeft",  "LowerCenter",  "LowerRight"};
};

/// The game's one way of writing a number as text: the shortest decimal
/// that reads back as the same float, in plain notation ("0.5", "12",
/// "0.013", "-3.25", "100000"); scientific only outside 1e-5..1e15
/// ("1E+20", "1E-07"); "NaN", "Infinity", "-Infinity".
std::string FormatNumber(float value);
std::string FormatNumber(int value);

/// A text label. Numbers are shown with FormatNumber.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; } // labels don't catch fingers unless asked to

    std::string text;
    float fontSize = 24.0f; ///< interface units
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = true; ///< wraps at the rectangle's width

    void SetNumber(float value) { text = FormatNumber(value); }
    void SetNumber(int value) { text = FormatNumber(value); }

    static void Reflect(TypeBuilder<Text>& t);
};

} // namespace platform
