/*
 * Builds tag values from text: each parses the text with the platform's Try parser and falls back
 * to CreateMissingOrInvalid when parsing fails or the number is out of the tag type's range.
 */
#include "kestrix/base/TagValues.h"

#include "kestrix/platform/DateTime.h"
#include "kestrix/platform/Text.h"

namespace Kestrix::Exif {

TDateTimeTagValue TDateTimeTagValue::CreateFromString(std::string_view text) {
    if (const auto value = TryStrToDateTime(text)) {
        return TDateTimeTagValue(*value);
    }
    return CreateMissingOrInvalid();
}

TLongIntTagValue TLongIntTagValue::CreateFromString(std::string_view text) {
    if (const auto value = TryStrToInt(text)) {
        return TLongIntTagValue(*value);
    }
    return CreateMissingOrInvalid();
}

// The 64-bit parse accepts values above the int range, so "4294967295" is kept, while "4294967296"
// or "-1" gives a missing value.
TLongWordTagValue TLongWordTagValue::CreateFromString(std::string_view text) {
    const auto value = TryStrToInt64(text);
    if (value && *value >= 0 && *value <= 0xFFFFFFFFLL) {
        return TLongWordTagValue(static_cast<std::uint32_t>(*value));
    }
    return CreateMissingOrInvalid();
}

TWordTagValue TWordTagValue::CreateFromString(std::string_view text) {
    const auto value = TryStrToInt(text);
    // Only 0 to 65535 fit a word: "65535" is kept, "65536" gives a missing value.
    if (value && *value >= 0 && *value <= 0xFFFF) {
        return TWordTagValue(static_cast<std::uint16_t>(*value));
    }
    return CreateMissingOrInvalid();
}

} // namespace Kestrix::Exif
