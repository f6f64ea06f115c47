/*
 * Fills printf-style format texts from a list of dynamic values. The main loop copies plain
 * characters and hands each conversion to a parser, which returns the text up to the letter, the
 * letter itself and the position to go on from. The letter then decides which kind of value is
 * demanded and which C type is passed to snprintf. Malformed conversions and unsuitable values end
 * in a thrown error that quotes the whole format.
 */
#include "mvlibrary/core/MVFormat.h"

#include "mvlibrary/core/MVUtil.h"

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

namespace mvlibrary::format {

namespace {

[[noreturn]] void fail(std::string_view format, const std::string& why) {
    throw mv::Error("ERROR : MVFormat : format - " + why + " in " +
                    util::injectiveToString(std::string(format)));
}

struct Conversion {
    std::string spec;  // "%" flags width precision, without the conversion letter
    char letter = 0;
    std::size_t end = 0;  // the position after the conversion
};

// Reads the conversion that starts at format[start] == '%'.
Conversion readConversion(std::string_view format, std::size_t start) {
    Conversion c;
    std::size_t i = start + 1;
    // Leading zeros are consumed here as flags, so they do not count towards the two digits of the
    // width: "%02d" has a width of one digit.
    while (i < format.size() && std::string_view("-+ #0").find(format[i]) != std::string_view::npos)
        ++i;
    auto digits = [&](const char* what) {
        std::size_t n = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
            ++i;
            ++n;
        }
        // No digits at all is accepted, so both "%d" and "%.f" pass, while "%100d" is refused.
        if (n > 2) fail(format, std::string(what) + " of more than two digits");
    };
    digits("a width");
    if (i < format.size() && format[i] == '.') {
        ++i;
        digits("a precision");
    }
    // Reached when the text ends inside a conversion, as in "50%" or "%5".
    if (i >= format.size()) fail(format, "a conversion without its letter");
    c.spec = std::string(format.substr(start, i - start));
    c.letter = format[i];
    c.end = i + 1;
    return c;
}

bool takesValue(char letter) {
    return std::string_view("diuoxXceEfFgGaAs").find(letter) != std::string_view::npos;
}

// The variadic call does not convert its argument to fit the spec, so T must be exactly the type
// the finished spec names, such as long long for "lld".
template <class T>
std::string printed(const std::string& spec, T value) {
    // The first call only measures and the second writes. Printing 7 with "%03lld" gives a length
    // of 3 and a buffer of 4, the extra place being for the terminating zero that snprintf writes.
    const int n = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (n < 0) return {};
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
    std::snprintf(buffer.data(), buffer.size(), spec.c_str(), value);
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

// The whole part of a number for the integer conversions.
long long wholePart(std::string_view format, const mv::Value& v, char letter) {
    if (!v.isNumber())
        fail(format,
             std::string("%") + letter + " given " + util::injectiveToString(v) + " instead of a number");
    const double whole = std::trunc(v.number());
    // The limit lies just below 2^63 (about 9.223e18), so the cast to long long stays in range.
    // NaN and the infinities are caught by the first test.
    if (!std::isfinite(whole) || std::fabs(whole) >= 9.2e18)
        fail(format, std::string("%") + letter + " given " + v.toString() + ", which has no integer form");
    return static_cast<long long>(whole);
}

}  // namespace

std::string formatValues(std::string_view format, mv::Args values) {
    std::string out;
    out.reserve(format.size() + 8);
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size();) {
        const char ch = format[i];
        if (ch != '%') {
            out += ch;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            i += 2;
            continue;
        }
        const Conversion c = readConversion(format, i);
        i = c.end;
        if (!takesValue(c.letter)) fail(format, std::string("the unknown conversion %") + c.letter);
        // Values are matched by position, and "%%" uses none up. The number in the message counts
        // from 1.
        if (next >= values.size()) fail(format, "no value for conversion " + std::to_string(next + 1));
        const mv::Value& v = values[next++];
        switch (c.letter) {
        case 'd':
        case 'i':
            // The spec was kept without its letter so that a length modifier can go in between:
            // "%05d" is printed with "%05lld".
            out += printed(c.spec + "lld", wholePart(format, v, c.letter));
            break;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            out += printed(c.spec + "ll" + c.letter,
                           static_cast<unsigned long long>(wholePart(format, v, c.letter)));
            break;
        case 'c':
            out += printed(c.spec + "c",
                           static_cast<int>(static_cast<unsigned char>(wholePart(format, v, 'c'))));
            break;
        case 's': {
            if (!v.isString() && !v.isNumber())
                fail(format, "%s given " + util::injectiveToString(v) + " instead of a text or a number");
            const std::string text = v.isString() ? v.string() : v.toString();
            out += printed(c.spec + "s", text.c_str());
            break;
        }
        default:  // the floating-point conversions
            if (!v.isNumber())
                fail(format, std::string("%") + c.letter + " given " + util::injectiveToString(v) +
                                 " instead of a number");
            out += printed(c.spec + c.letter, v.number());
            break;
        }
    }
    return out;
}

// Steps through the text just as the formatter does, so "%d%% of %s" counts 2. A malformed
// conversion throws here too.
std::size_t conversionCount(std::string_view format) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            i += 2;
            continue;
        }
        const Conversion c = readConversion(format, i);
        i = c.end;
        ++n;
    }
    return n;
}

}  // namespace mvlibrary::format
