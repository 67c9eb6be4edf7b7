/*
 * Parses and formats numbers as text. Integer parsing trims the text, accepts one optional sign,
 * and reads decimal digits or hex digits with a "$" or "0x" prefix. Float parsing goes through
 * std::from_chars and rejects results that are not finite. Each Try function returns an empty
 * optional on failure. Each plain function wraps its Try function and throws EConvertError with
 * the SInvalidInteger or SInvalidFloat message. FloatToStr writes a double in a general format
 * with up to 15 significant digits, using DecimalSeparator.
 */
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/platform/Text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Kestrix::Exif {

namespace {

// Strips every byte at or below space from both ends, so tabs, newlines and other control bytes go
// as well as spaces. It returns a view into the caller's text, not a copy.
std::string_view TrimView(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// Hexadecimal text ("$FF", "0xFF") is a bit pattern of the target's width, so
// "$FFFFFFFF" is -1 as a 32-bit integer.
template <typename T> std::optional<T> ParseInteger(std::string_view text) {
    using Unsigned = std::make_unsigned_t<T>;
    text = TrimView(text);
    bool negative = false;
    // Only one sign is taken here. For "--5" the second '-' reaches from_chars on an unsigned
    // type, which rejects it.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    Unsigned magnitude = 0;
    // Parsing into the unsigned type lets the magnitude of the most negative value fit, for
    // example 2147483648 for int32. from_chars reports out of range for anything above the
    // unsigned maximum.
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The parse must consume the whole remaining text, so trailing junk such as "12ab" in decimal,
    // or an inner space, fails instead of yielding 12.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    // In hex the digits are taken as a raw bit pattern, not range-checked. "$80000000" gives
    // INT32_MIN, and "-$1" negates with unsigned wraparound to give -1.
    if (base == 16) {
        const auto value = static_cast<T>(magnitude);
        return negative ? static_cast<T>(Unsigned(0) - static_cast<Unsigned>(value)) : value;
    }
    const auto limit = static_cast<Unsigned>(std::numeric_limits<T>::max());
    if (negative) {
        // Allowing limit + 1 admits exactly the minimum. "-2147483648" has magnitude 2147483648,
        // and 0 minus that wraps to INT32_MIN. "-2147483649" fails.
        if (magnitude > limit + 1) {
            return std::nullopt;
        }
        return static_cast<T>(Unsigned(0) - magnitude);
    }
    if (magnitude > limit) {
        return std::nullopt;
    }
    return static_cast<T>(magnitude);
}

} // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) {
    return ParseInteger<std::int32_t>(text);
}
std::optional<std::int64_t> TryStrToInt64(std::string_view text) {
    return ParseInteger<std::int64_t>(text);
}

std::int32_t StrToInt(std::string_view text) {
    if (const auto value = TryStrToInt(text)) {
        return *value;
    }
    throw EConvertError(Format(Consts::SInvalidInteger, std::string(text)));
}

std::int64_t StrToInt64(std::string_view text) {
    if (const auto value = TryStrToInt64(text)) {
        return *value;
    }
    throw EConvertError(Format(Consts::SInvalidInteger, std::string(text)));
}

// from_chars for double accepts a leading '-' but not '+', so the plus is stripped by hand. The
// decimal point is always '.', whatever the locale. Overflow fails through from_chars, and "inf"
// or "nan" fail through isfinite.
std::optional<double> TryStrToFloat(std::string_view text) {
    text = TrimView(text);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

double StrToFloat(std::string_view text) {
    if (const auto value = TryStrToFloat(text)) {
        return *value;
    }
    throw EConvertError(Format(Consts::SInvalidFloat, std::string(text)));
}

// The general format with 15 significant digits: fixed notation unless the
// integer part needs more than 15 digits or the value is below 0.00001, then
// "d.dddE[-]x" with no plus sign and no leading zeros in the exponent.
std::string FloatToStr(double value) {
    if (std::isnan(value)) {
        return "NAN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-INF" : "INF";
    }
    if (value == 0) {
        return "0";
    }
    const std::string scientific = Format("%.14E", value); // [-]d.ddddddddddddddE[+-]xx
    const std::size_t ePos = scientific.find('E');
    const int exponent = std::atoi(scientific.c_str() + ePos + 1);
    const bool negative = value < 0;
    // The digits are the mantissa without its sign and without the exponent. For -1234.5 the
    // scientific text is "-1.23450000000000E+03", the exponent is 3, and after the point is erased
    // and trailing zeros are trimmed the digits are "12345".
    std::string digits = scientific.substr(negative ? 1 : 0, ePos - (negative ? 1 : 0));
    digits.erase(1, 1); // the decimal point
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
    }
    std::string result = negative ? "-" : "";
    // Scientific form for large or tiny values. 1e15 has exponent 15 and becomes "1E15". 0.000001
    // becomes "1E-6", and 1.5e-7 becomes "1.5E-7".
    if (exponent >= 15 || std::fabs(value) < 0.00001) {
        result += digits.substr(0, 1);
        if (digits.size() > 1) {
            result += DecimalSeparator + digits.substr(1);
        }
        return result + "E" + std::to_string(exponent);
    }
    // Leading zeros come from the negative exponent. For 0.00123 the exponent is -3 and the digits
    // are "123", so the result is "0", the separator, "00", then "123".
    if (exponent < 0) {
        return result + "0" + DecimalSeparator +
               std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    const auto integerDigits = static_cast<std::size_t>(exponent + 1);
    // When all significant digits lie in the integer part, zeros pad it out: 1200 has digits "12"
    // and integerDigits 4, which gives "1200" with no separator.
    if (digits.size() <= integerDigits) {
        return result + digits + std::string(integerDigits - digits.size(), '0');
    }
    return result + digits.substr(0, integerDigits) + DecimalSeparator +
           digits.substr(integerDigits);
}

} // namespace Kestrix::Exif
