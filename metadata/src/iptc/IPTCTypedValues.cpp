/*
 * Typed getters and setters on TIPTCSection that turn IIM tag data into words, priorities, dates,
 * date-times and string lists. Setters remove the tag when given an empty or missing value, so a
 * missing tag and an empty tag are the same state. Getters report missing-or-invalid instead of
 * throwing on malformed data. Dates are stored as CCYYMMDD text, and times as HHMMSS with an
 * optional ±HHMM zone that ParseIIMTime reads. Repeatable tags are removed and reinserted as one
 * contiguous block, at the position Remove reports or else at the sorted position for the ID.
 */
#include "kestrix/iptc/IPTCSection.h"
#include "kestrix/platform/DateTime.h"
#include "kestrix/platform/Text.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace Kestrix::Exif {

namespace {

// The stored byte of each TIPTCPriority, by ordinal; ipTagMissing has none.
constexpr std::array<std::uint8_t, 11> PriorityBytes = {0,   '8', '7', '6', '5', '4',
                                                        '3', '2', '1', '9', '0'};

// Returns true for empty text, so callers check the length first.
bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Only called on text that AllDigits accepted.
int DigitsValue(std::string_view digits) {
    // Callers pass two or four digits, so the int cannot overflow.
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

// "HHMMSS+HHMM" / "HHMMSS-HHMM": the local time of day and the offset ahead of
// UTC in minutes. Cameras also write a bare "HHMMSS" (Nikon does): a time as
// written, in no stated zone, which is taken as it stands.
struct TIIMTime {
    // MinutesAheadOfUtc is empty for the bare six-digit form.
    TDateTime TimeOfDay;
    std::optional<int> MinutesAheadOfUtc;
};

std::optional<TIIMTime> ParseIIMTime(std::string_view text) {
    // The zoned form needs exactly 11 characters, a sign at index 6 and four digits after it, for
    // example "143000+0130".
    const bool zoned =
        text.size() == 11 && (text[6] == '+' || text[6] == '-') && AllDigits(text.substr(7));
    // Any other length, such as "1430" or "143000Z", is rejected.
    if ((!zoned && text.size() != 6) || !AllDigits(text.substr(0, 6))) {
        return std::nullopt;
    }
    const auto time = TryEncodeTime(DigitsValue(text.substr(0, 2)), DigitsValue(text.substr(2, 2)),
                                    DigitsValue(text.substr(4, 2)), 0);
    // If TryEncodeTime cannot build the time, the whole text counts as unparsed.
    if (!time) {
        return std::nullopt;
    }
    if (!zoned) {
        return TIIMTime{*time, std::nullopt};
    }
    // The offset digits are not range-checked. "+0130" gives 90 and "-0500" gives -300.
    const int offset = DigitsValue(text.substr(7, 2)) * 60 + DigitsValue(text.substr(9, 2));
    return TIIMTime{*time, text[6] == '+' ? offset : -offset};
}

} // namespace

std::string TIPTCSection::GetStringValue(TIPTCTagID id) const {
    const TIPTCTag* tag = Find(id);
    // A missing tag and an empty tag both read as the empty string.
    return tag ? tag->ReadString() : std::string();
}

void TIPTCSection::SetStringValue(TIPTCTagID id, const std::string& value) {
    if (value.empty()) {
        Remove(id);
        return;
    }
    TIPTCTag* tag = Find(id);
    (tag ? *tag : Add(id)).WriteString(value);
}

TWordTagValue TIPTCSection::GetWordValue(TIPTCTagID id) const {
    const TIPTCTag* tag = Find(id);
    // Only exactly two bytes count, read big-endian.
    if (!tag || tag->GetDataSize() != 2) {
        return TWordTagValue::CreateMissingOrInvalid();
    }
    const auto bytes = tag->GetBytes();
    return TWordTagValue(static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]));
}

void TIPTCSection::SetWordValue(TIPTCTagID id, TWordTagValue value) {
    if (value.MissingOrInvalid()) {
        Remove(id);
        return;
    }
    const std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(value.FValue >> 8),
                                               static_cast<std::uint8_t>(value.FValue)};
    AddOrUpdate(id, bytes);
}

TIPTCPriority TIPTCSection::GetPriorityValue(TIPTCTagID id) const {
    const TIPTCTag* tag = Find(id);
    if (!tag || tag->GetDataSize() != 1) {
        return TIPTCPriority::ipTagMissing;
    }
    // The index of the first entry that matches the byte becomes the priority ordinal; for
    // example, '1' sits at index 8.
    const auto found = std::find(PriorityBytes.begin(), PriorityBytes.end(), tag->GetBytes()[0]);
    return found == PriorityBytes.end() ? TIPTCPriority::ipTagMissing
                                        : static_cast<TIPTCPriority>(found - PriorityBytes.begin());
}

void TIPTCSection::SetPriorityValue(TIPTCTagID id, TIPTCPriority value) {
    const auto ordinal = static_cast<std::size_t>(value);
    // Ordinals beyond the table are removed just like ipTagMissing.
    if (value == TIPTCPriority::ipTagMissing || ordinal >= PriorityBytes.size()) {
        Remove(id);
        return;
    }
    const std::array<std::uint8_t, 1> bytes = {PriorityBytes[ordinal]};
    AddOrUpdate(id, bytes);
}

TDateTimeTagValue TIPTCSection::GetDateValue(TIPTCTagID id) const {
    const std::string text = GetStringValue(id);
    // Characters beyond the eighth are ignored.
    const std::string_view digits = std::string_view(text).substr(0, 8);
    // Text shorter than eight characters, or with any non-digit among the first eight, is invalid.
    if (digits.size() != 8 || !AllDigits(digits)) {
        return TDateTimeTagValue::CreateMissingOrInvalid();
    }
    const auto date =
        TryEncodeDate(DigitsValue(digits.substr(0, 4)), DigitsValue(digits.substr(4, 2)),
                      DigitsValue(digits.substr(6, 2)));
    // If TryEncodeDate yields nothing, for example for an impossible month, the value is invalid.
    return date ? TDateTimeTagValue(*date) : TDateTimeTagValue::CreateMissingOrInvalid();
}

void TIPTCSection::SetDateValue(TIPTCTagID id, TDateTimeTagValue value) {
    if (value.MissingOrInvalid()) {
        Remove(id);
        return;
    }
    const TDateParts date = DecodeDate(value.FValue);
    // Zero-padded to four, two and two digits.
    SetStringValue(id, Format("%.4d%.2d%.2d", date.Year, date.Month, date.Day));
}

TDateTimeTagValue TIPTCSection::GetDateTimeValue(TIPTCTagID dateID, TIPTCTagID timeID,
                                                 bool asUtc) const {
    // The date is read on its own. If the time does not parse, the date is returned unchanged.
    const TDateTimeTagValue date = GetDateValue(dateID);
    const auto time = ParseIIMTime(GetStringValue(timeID));
    if (!time) {
        return date;
    }
    // With asUtc, the stated offset is subtracted. "143000+0130" shifts by -90 minutes to 13:00; a
    // bare time is not shifted.
    const int shift = asUtc ? -time->MinutesAheadOfUtc.value_or(0) : 0;
    if (date.MissingOrInvalid()) {
        // A time without a date stays a time of day, wrapped round midnight.
        return TDateTimeTagValue(TimeOf(IncMinute(time->TimeOfDay, shift)));
    }
    // Taking the offset off may move the moment into the day before or after.
    return TDateTimeTagValue(IncMinute(ComposeDateTime(date.FValue, time->TimeOfDay), shift));
}

void TIPTCSection::SetDateTimeValue(TIPTCTagID dateID, TIPTCTagID timeID, TDateTimeTagValue value,
                                    bool aheadOfUtc, std::uint8_t utcOffsetHrs,
                                    std::uint8_t utcOffsetMins) {
    if (value.MissingOrInvalid()) {
        // Removes both the date tag and the time tag.
        Remove(TIPTCTagIDs{dateID, timeID});
        return;
    }
    const TDateTimeParts parts = DecodeDateTime(value.FValue);
    SetStringValue(dateID,
                   Format("%.4d%.2d%.2d", parts.Date.Year, parts.Date.Month, parts.Date.Day));
    // The sign follows aheadOfUtc even for a zero offset, so "-0000" is possible. The hours and
    // minutes are written as given.
    SetStringValue(timeID, Format("%.2d%.2d%.2d%s%.2d%.2d", parts.Time.Hour, parts.Time.Minute,
                                  parts.Time.Second, aheadOfUtc ? "+" : "-", int{utcOffsetHrs},
                                  int{utcOffsetMins}));
}

void TIPTCSection::SetDateTimeValue(TIPTCTagID dateID, TIPTCTagID timeID, TDateTimeTagValue value) {
    // A time read back and written again must come out as it was: the zone the
    // stored time states, or its lack of one, is kept as written; only a new
    // time takes the local offset.
    const std::string storedTime = GetStringValue(timeID);
    // When the stored time parses, its characters from index 6 onward are copied after the new
    // HHMMSS: either nothing or the old "±HHMM". A missing value falls through to the other
    // overload, which removes both tags.
    if (!value.MissingOrInvalid() && ParseIIMTime(storedTime)) {
        const TDateTimeParts parts = DecodeDateTime(value.FValue);
        SetStringValue(dateID,
                       Format("%.4d%.2d%.2d", parts.Date.Year, parts.Date.Month, parts.Date.Day));
        SetStringValue(
            timeID, Format("%.2d%.2d%.2d", parts.Time.Hour, parts.Time.Minute, parts.Time.Second) +
                        storedTime.substr(6));
        return;
    }
    // An offset of zero or more writes '+'. For example, -330 writes '-', hours 5, minutes 30.
    const int offset = LocalUTCOffsetMinutes();
    const int magnitude = std::abs(offset);
    SetDateTimeValue(dateID, timeID, value, offset >= 0, static_cast<std::uint8_t>(magnitude / 60),
                     static_cast<std::uint8_t>(magnitude % 60));
}

std::vector<std::string> TIPTCSection::GetRepeatableValue(TIPTCTagID id) const {
    std::vector<std::string> values;
    GetRepeatableValue(id, values, false);
    return values;
}

void TIPTCSection::GetRepeatableValue(TIPTCTagID id, std::vector<std::string>& dest,
                                      bool clearDestFirst) const {
    if (clearDestFirst) {
        dest.clear();
    }
    // Values come out in stored order, and numeric tags come through as decimal text.
    for (const TIPTCTag& tag : *this) {
        if (tag.GetID() == id) {
            dest.push_back(tag.GetAsString());
        }
    }
}

void TIPTCSection::InsertStrings(int position, TIPTCTagID id, std::span<const std::string> values) {
    for (const std::string& value : values) {
        // The position advances so the values keep their order as one contiguous block.
        Insert(position++, id).SetAsString(value);
    }
}

void TIPTCSection::SetRepeatableValue(TIPTCTagID id, std::span<const std::string> values) {
    // Copied first: the values may be this record's own text.
    const std::vector<std::string> copy(values.begin(), values.end());
    // A negative result from Remove means no old tags gave a position, so the sorted position is
    // used.
    int position = Remove(id);
    if (position < 0) {
        position = SortedInsertPosition(id);
    }
    InsertStrings(position, id, copy);
}

void TIPTCSection::GetRepeatablePairs(TIPTCTagID keyID, TIPTCTagID valueID,
                                      std::vector<std::string>& dest, bool clearDestFirst,
                                      char separator) const {
    if (clearDestFirst) {
        dest.clear();
    }
    std::vector<std::string> keys = GetRepeatableValue(keyID);
    std::vector<std::string> values = GetRepeatableValue(valueID);
    // The shorter list is padded with empty strings. Three keys and two values give a last line
    // that is the key followed only by the separator.
    const std::size_t count = std::max(keys.size(), values.size());
    keys.resize(count);
    values.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        dest.push_back(keys[i] + separator + values[i]);
    }
}

void TIPTCSection::SetRepeatablePairs(TIPTCTagID keyID, TIPTCTagID valueID,
                                      std::span<const std::string> pairs, char separator) {
    // Copied before Remove, for the same reason as in SetRepeatableValue.
    const std::vector<std::string> lines(pairs.begin(), pairs.end());
    int position = Remove(TIPTCTagIDs{keyID, valueID});
    if (position < 0) {
        position = SortedInsertPosition(keyID);
    }
    for (const std::string& line : lines) {
        // Splits at the first separator, so the value may itself contain the separator.
        const std::size_t split = line.find(separator);
        if (split == std::string::npos) {
            // Lines without a separator are dropped.
            continue;
        }
        const std::string key = line.substr(0, split);
        const std::string value = line.substr(split + 1);
        // An empty half adds no tag; "=x" stores only a value tag, and readback then pairs by
        // index.
        if (!key.empty()) {
            Insert(position++, keyID).SetAsString(key);
        }
        if (!value.empty()) {
            Insert(position++, valueID).SetAsString(value);
        }
    }
}

} // namespace Kestrix::Exif
