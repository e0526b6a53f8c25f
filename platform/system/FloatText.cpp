#include "platform/system/FloatText.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace platform {
namespace {

// A float's shortest round-trip decimal form: digits without a point and the
// power of ten of the first digit ("15", 2 for 150).
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

Decimal ShortestDecimal(float value) {
    Decimal d;
    char buf[64];
    // Nine significant digits always read back as the same float.
    for (int precision = 0; precision <= 8; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, static_cast<double>(value));
        if (std::strtof(buf, nullptr) == value) {
            break;
        }
    }
    // buf: [-]d[.ddd]e±XX
    const char* p = buf;
    if (*p == '-') {
        d.negative = true;
        ++p;
    }
    for (; *p != 'e'; ++p) {
        if (*p != '.') {
            d.digits += *p;
        }
    }
    d.exponent = std::atoi(p + 1);
    while (d.digits.size() > 1 && d.digits.back() == '0') {
        d.digits.pop_back();
    }
    if (d.digits == "0") {
        d.exponent = 0;
    }
    return d;
}

std::string FixedText(float value, const Decimal& d) {
    std::string s = d.negative ? "-" : "";
    int count = static_cast<int>(d.digits.size());
    if (d.exponent < 0) {
        s += "0." + std::string(static_cast<size_t>(-d.exponent - 1), '0') + d.digits;
    } else if (d.exponent + 1 >= count) {
        // A whole number is written with all its digits, not the shortest
        // ones padded with zeros (1e14 is 100000000376832 as a float).
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(value));
        return buf;
    } else {
        s += d.digits.substr(0, static_cast<size_t>(d.exponent + 1)) + "." +
             d.digits.substr(static_cast<size_t>(d.exponent + 1));
    }
    return s;
}

std::string ScientificText(const Decimal& d) {
    std::string s = d.negative ? "-" : "";
    s += d.digits.substr(0, 1);
    if (d.digits.size() > 1) {
        s += "." + d.digits.substr(1);
    }
    char exp[16];
    std::snprintf(exp, sizeof exp, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));
    return s + exp;
}

// What std::from_chars refuses and strtod would take.
bool StrtodWouldStray(std::string_view text) {
    if (text.empty() || text.front() == '+' || std::isspace(static_cast<unsigned char>(text.front()))) {
        return true;
    }
    return text.find_first_of("xXpP") != std::string_view::npos;
}

} // namespace

std::string FloatToTextByPrintf(float value, FloatStyle style) {
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    Decimal d = ShortestDecimal(value);
    switch (style) {
    case FloatStyle::Fixed:
        return FixedText(value, d);
    case FloatStyle::Scientific:
        return ScientificText(d);
    default: {
        // The shorter of the two; fixed when they are as long.
        std::string fixed = FixedText(value, d);
        std::string scientific = ScientificText(d);
        return scientific.size() < fixed.size() ? scientific : fixed;
    }
    }
}

namespace {
template <class T> std::optional<T> Strto(std::string_view text) {
    if (StrtodWouldStray(text)) {
        return std::nullopt;
    }
    std::string copy(text);
    char* end = nullptr;
    errno = 0;
    T v = std::is_same_v<T, float> ? std::strtof(copy.c_str(), &end) : std::strtod(copy.c_str(), &end);
    // Out of range is a number too large or too small to be anything but
    // infinity or zero; the smallest floats and doubles themselves are fine.
    bool outOfRange = errno == ERANGE && (v == 0 || std::isinf(v));
    if (end != copy.c_str() + copy.size() || outOfRange) {
        return std::nullopt;
    }
    return v;
}
} // namespace

std::optional<float> ParseFloatByStrtod(std::string_view text) {
    return Strto<float>(text);
}
std::optional<double> ParseDoubleByStrtod(std::string_view text) {
    return Strto<double>(text);
}

#if defined(__cpp_lib_to_chars)

std::string FloatToText(float value, FloatStyle style) {
    char buf[64];
    std::to_chars_result r = style == FloatStyle::Shortest
                                 ? std::to_chars(buf, buf + sizeof buf, value)
                                 : std::to_chars(buf, buf + sizeof buf, value,
                                                 style == FloatStyle::Fixed ? std::chars_format::fixed
                                                                            : std::chars_format::scientific);
    return r.ec == std::errc{} ? std::string(buf, r.ptr) : FloatToTextByPrintf(value, style);
}

namespace {
template <class T> std::optional<T> FromChars(std::string_view text) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return v;
}
} // namespace

std::optional<float> ParseFloat(std::string_view text) {
    return FromChars<float>(text);
}
std::optional<double> ParseDouble(std::string_view text) {
    return FromChars<double>(text);
}

#else

std::string FloatToText(float value, FloatStyle style) {
    return FloatToTextByPrintf(value, style);
}

std::optional<float> ParseFloat(std::string_view text) {
    return ParseFloatByStrtod(text);
}
std::optional<double> ParseDouble(std::string_view text) {
    return ParseDoubleByStrtod(text);
}

#endif

} // namespace platform
