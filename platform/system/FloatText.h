#pragma once
// Floats as text and back: the shortest text that reads back as the same
// float (a saved setting, a recorded mouse move and the interface's numbers
// keep every bit), and a parser that takes a whole word or nothing.
//
// The C++ library's std::to_chars / std::from_chars do this where the library
// has them for floats (the desktop's); the browser build's library has only
// the integer ones, so there the same results come from printf and strtod,
// trying one more digit until the text reads back as the float.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class FloatStyle {
    Shortest,   ///< whichever of the two below is shorter ("0.5", "1e+20")
    Fixed,      ///< no exponent ("100000000000000", "0.00001")
    Scientific, ///< one digit before the point and an exponent ("1.5e+02")
};

/// The fewest digits that read back as `value`, in the given style; "inf",
/// "-inf" and "nan" for the values without digits.
std::string FloatToText(float value, FloatStyle style = FloatStyle::Shortest);

/// The whole of `text` as a number ("-1.5", "2e3", "7"; no sign "+", no
/// spaces, no hexadecimal), or nothing. Out of the type's range is nothing.
std::optional<float> ParseFloat(std::string_view text);
std::optional<double> ParseDouble(std::string_view text);

/// The printf and strtod way, used where the library lacks the float
/// conversions; its own names so that the tests can hold it against them.
std::string FloatToTextByPrintf(float value, FloatStyle style);
std::optional<float> ParseFloatByStrtod(std::string_view text);
std::optional<double> ParseDoubleByStrtod(std::string_view text);

} // namespace platform
