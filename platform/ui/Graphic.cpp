/*
 * Connects graphics to their rectangle and to the event system, lists the fields a scene can set,
 * and turns numbers into label text.
 */
#include "platform/ui/Graphic.h"

#include "platform/reflect/Reflect.h"
#include "platform/scene/Engine.h"
#include "platform/system/FloatText.h"
#include "platform/ui/InterfaceSystem.h"
#include "platform/ui/RectTransform.h"

#include <cmath>

namespace platform {

RectTransform* Graphic::rect() const {
    // Looked up on each call and not cached, so callers must test for null each time.
    return object().GetComponent<RectTransform>();
}

void Graphic::onCreated() {
    engine().Require<InterfaceSystem>();
}

void Image::Reflect(TypeBuilder<Image>& t) {
    t.Field("color", &Image::color);
    t.Field("raycastTarget", &Image::raycastTarget);
    t.Field("shape", &Image::shape);
}

UNHOOKED_REGISTER(Image);

void Text::Reflect(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text);
    t.Field("fontSize", &Text::fontSize);
    t.Field("color", &Text::color);
    t.Field("alignment", &Text::alignment);
    t.Field("wrap", &Text::wrap);
    t.Field("raycastTarget", &Text::raycastTarget);
}

UNHOOKED_REGISTER(Text);

std::string FormatNumber(float value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    float mag = std::fabs(value);
    // Zero needs its own test, being below 1e-5 and yet plain. The upper bound is exclusive: 1e15
    // itself is written with an exponent.
    bool plain = mag == 0.0f || (mag >= 1e-5f && mag < 1e15f);
    std::string s = FloatToText(value, plain ? FloatStyle::Fixed : FloatStyle::Scientific);
    if (!plain) {
        // "1e+20" -> "1E+20", "1e-07" -> "1E-07": an upper-case E and at
        // least two exponent digits.
        auto e = s.find('e');
        std::string mant = s.substr(0, e);
        std::string exp = s.substr(e + 1);
        // Relies on a sign after the e, a plus included. It is kept apart so that only digits
        // count for the padding: "1e-7" gives "7", then "07", and the result is "1E-07".
        char sign = exp[0];
        std::string digits = exp.substr(1);
        if (digits.size() < 2) {
            digits.insert(0, "0");
        }
        s = mant + "E" + sign + digits;
    }
    return s;
}

std::string FormatNumber(int value) {
    return std::to_string(value);
}

} // namespace platform
