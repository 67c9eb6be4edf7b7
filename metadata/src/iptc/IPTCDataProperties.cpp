// The IPTC container's typed properties and the table that publishes them by name.
#include "kestrix/iptc/IPTCData.h"
#include "kestrix/platform/DateTime.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/platform/Text.h"

#include <array>
#include <cstdio>
#include <utility>

namespace Kestrix::Exif {

// ---------------------------------------------------------------------------
// Typed access

std::string TIPTCData::GetStringValue(TIPTCSectionID section, TIPTCTagID id) const {
    // Each typed accessor here hands the dataset ID to the section that GetSection returns for the
    // given section ID; conversion and storage rules are the section's.
    return GetSection(section).GetStringValue(id);
}

void TIPTCData::SetStringValue(TIPTCSectionID section, TIPTCTagID id, const std::string& value) {
    GetSection(section).SetStringValue(id, value);
}

std::vector<std::string> TIPTCData::GetRepeatableValue(TIPTCSectionID section,
                                                       TIPTCTagID id) const {
    return GetSection(section).GetRepeatableValue(id);
}

void TIPTCData::SetRepeatableValue(TIPTCSectionID section, TIPTCTagID id,
                                   std::span<const std::string> values) {
    GetSection(section).SetRepeatableValue(id, values);
}

TWordTagValue TIPTCData::GetWordValue(TIPTCSectionID section, TIPTCTagID id) const {
    return GetSection(section).GetWordValue(id);
}

void TIPTCData::SetWordValue(TIPTCSectionID section, TIPTCTagID id, TWordTagValue value) {
    GetSection(section).SetWordValue(id, value);
}

TDateTimeTagValue TIPTCData::GetDateValue(TIPTCSectionID section, TIPTCTagID id) const {
    return GetSection(section).GetDateValue(id);
}

void TIPTCData::SetDateValue(TIPTCSectionID section, TIPTCTagID id, TDateTimeTagValue value) {
    GetSection(section).SetDateValue(id, value);
}

TIPTCPriority TIPTCData::GetPriorityValue(TIPTCSectionID section, TIPTCTagID id) const {
    return GetSection(section).GetPriorityValue(id);
}

void TIPTCData::SetPriorityValue(TIPTCSectionID section, TIPTCTagID id, TIPTCPriority value) {
    GetSection(section).SetPriorityValue(id, value);
}

// The sent timestamp is read from two envelope datasets, DateSent for the date and TimeSent for
// the time, combined by the section into one value.
TDateTimeTagValue TIPTCData::GetDateTimeSent() const {
    return GetEnvelopeSection().GetDateTimeValue(IPTCTags::DateSent, IPTCTags::TimeSent);
}

void TIPTCData::SetDateTimeSent(TDateTimeTagValue value) {
    GetEnvelopeSection().SetDateTimeValue(IPTCTags::DateSent, IPTCTags::TimeSent, value);
}

// This overload also hands the UTC offset to the section: the sign as aheadOfUtc, then whole hours
// and minutes.
void TIPTCData::SetDateTimeSent(TDateTimeTagValue value, bool aheadOfUtc, std::uint8_t utcOffsetHrs,
                                std::uint8_t utcOffsetMins) {
    GetEnvelopeSection().SetDateTimeValue(IPTCTags::DateSent, IPTCTags::TimeSent, value, aheadOfUtc,
                                          utcOffsetHrs, utcOffsetMins);
}

TDateTimeTagValue TIPTCData::GetDateTimeCreated() const {
    return GetApplicationSection().GetDateTimeValue(IPTCTags::DateCreated, IPTCTags::TimeCreated);
}

void TIPTCData::SetDateTimeCreated(TDateTimeTagValue value) {
    GetApplicationSection().SetDateTimeValue(IPTCTags::DateCreated, IPTCTags::TimeCreated, value);
}

void TIPTCData::SetDateTimeCreated(TDateTimeTagValue value, bool aheadOfUtc,
                                   std::uint8_t utcOffsetHrs, std::uint8_t utcOffsetMins) {
    GetApplicationSection().SetDateTimeValue(IPTCTags::DateCreated, IPTCTags::TimeCreated, value,
                                             aheadOfUtc, utcOffsetHrs, utcOffsetMins);
}

// The stored text is parsed as a whole number, and only 1..99 counts: "03" gives 3, while "0",
// "100" or text that is not a number give iaTagMissing.
TIPTCActionAdvised TIPTCData::GetActionAdvised() const {
    const auto number =
        TryStrToInt(GetApplicationSection().GetStringValue(IPTCTags::ActionAdvised));
    if (!number || *number < 1 || *number > 99) {
        return TIPTCActionAdvised::iaTagMissing;
    }
    return static_cast<TIPTCActionAdvised>(*number);
}

// iaTagMissing removes the dataset instead of storing a number; any other value is written with at
// least two digits, e.g. 2 becomes "02", which GetActionAdvised reads back as 2.
void TIPTCData::SetActionAdvised(TIPTCActionAdvised value) {
    TIPTCSection& section = GetApplicationSection();
    if (value == TIPTCActionAdvised::iaTagMissing) {
        section.Remove(IPTCTags::ActionAdvised);
        return;
    }
    section.SetStringValue(IPTCTags::ActionAdvised, Format("%.2d", static_cast<int>(value)));
}

void TIPTCData::GetKeywords(std::vector<std::string>& dest) const {
    GetApplicationSection().GetRepeatableValue(IPTCTags::Keyword, dest, true);
}

void TIPTCData::SetKeywords(std::span<const std::string> newWords) {
    GetApplicationSection().SetRepeatableValue(IPTCTags::Keyword, newWords);
}

// The pair accessors pass both dataset IDs and the separator to the section, which decides how a
// code and its name are combined into one string.
void TIPTCData::GetContentLocationValues(std::vector<std::string>& strings, char separator) const {
    GetApplicationSection().GetRepeatablePairs(
        IPTCTags::ContentLocationCode, IPTCTags::ContentLocationName, strings, true, separator);
}

void TIPTCData::SetContentLocationValues(std::span<const std::string> strings, char separator) {
    GetApplicationSection().SetRepeatablePairs(IPTCTags::ContentLocationCode,
                                               IPTCTags::ContentLocationName, strings, separator);
}

void TIPTCData::GetBylineValues(std::vector<std::string>& strings, char separator) const {
    GetApplicationSection().GetRepeatablePairs(IPTCTags::Byline, IPTCTags::BylineTitle, strings,
                                               true, separator);
}

void TIPTCData::SetBylineValues(std::span<const std::string> strings, char separator) {
    GetApplicationSection().SetRepeatablePairs(IPTCTags::Byline, IPTCTags::BylineTitle, strings,
                                               separator);
}

// ---------------------------------------------------------------------------
// Text forms of the kinds that are not text. Empty text always stands for the
// missing value, so writing it removes the datasets.

namespace {

using TTable = TPublishedProperties<TIPTCData>;

// The message is SInvalidPropertyValue filled with the rejected text and the property name;
// [[noreturn]] lets the TextTo parsers end on this call without a return value.
[[noreturn]] void RaiseInvalidValue(const std::string& text, const char* property) {
    throw EPropertyError(Format(Consts::SInvalidPropertyValue, text, property));
}

// A missing or invalid word gives empty text, in line with the rule above; otherwise FValue is
// written in decimal.
std::string WordToText(TWordTagValue value) {
    return value.MissingOrInvalid() ? std::string() : std::to_string(value.FValue);
}

// Empty text gives the default value, which is the missing one; non-empty text that
// CreateFromString cannot make valid throws, so a typo never clears the dataset silently.
TWordTagValue TextToWord(const std::string& text, const char* property) {
    if (text.empty()) {
        return {};
    }
    const TWordTagValue value = TWordTagValue::CreateFromString(text);
    if (value.MissingOrInvalid()) {
        RaiseInvalidValue(text, property);
    }
    return value;
}

// "yyyy-mm-dd".
std::string DateToText(TDateTimeTagValue value) {
    // Only the date part is kept: DateOf drops any time of day before formatting.
    return value.MissingOrInvalid() ? std::string() : DateToStr(DateOf(value.FValue));
}

// Empty text gives the missing value; text TryStrToDate rejects throws instead of clearing the
// dataset.
TDateTimeTagValue TextToDate(const std::string& text, const char* property) {
    if (text.empty()) {
        return {};
    }
    const auto value = TryStrToDate(text);
    if (!value) {
        RaiseInvalidValue(text, property);
    }
    return *value;
}

// "yyyy-mm-ddThh:nn:ss", the time always present.
std::string DateTimeToText(TDateTimeTagValue value) {
    // Missing or invalid values give empty text rather than a formatted zero timestamp.
    if (value.MissingOrInvalid()) {
        return {};
    }
    // Every field is zero-padded to a fixed width, e.g. month 3, day 7, hour 9 give "03", "07",
    // "09", and year 987 gives "0987".
    const TDateTimeParts parts = DecodeDateTime(value.FValue);
    return Format("%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", parts.Date.Year, parts.Date.Month,
                  parts.Date.Day, parts.Time.Hour, parts.Time.Minute, parts.Time.Second);
}

// Same rules as TextToDate: empty means missing, rejected text throws.
TDateTimeTagValue TextToDateTime(const std::string& text, const char* property) {
    if (text.empty()) {
        return {};
    }
    const auto value = TryStrToDateTime(text);
    if (!value) {
        RaiseInvalidValue(text, property);
    }
    return *value;
}

// Both tables are indexed by the TIPTCPriority ordinal: ordinal 0 has the empty name and no digit,
// and, for example, ordinal 1 (ipLowest) pairs with '8', ordinal 4 (ipNormal) with '5', ordinal 9
// with '9' and ordinal 10 with '0'.
constexpr std::array<const char*, 11> PriorityNames = {
    "",       "ipLowest",   "ipVeryLow", "ipLow",         "ipNormal",  "ipNormalHigh",
    "ipHigh", "ipVeryHigh", "ipHighest", "ipUserDefined", "ipReserved"};
// The IIM digit of each priority, by ordinal.
constexpr std::string_view PriorityDigits = " 8765432190";

// The ordinal indexes PriorityNames directly, so it must be below 11; ordinal 0 gives empty text.
std::string PriorityToText(TIPTCPriority value) {
    return PriorityNames[static_cast<std::size_t>(value)];
}

// A member name or the digit the dataset stores.
TIPTCPriority TextToPriority(const std::string& text, const char* property) {
    // A match on the name or on the single digit wins; i > 0 keeps the blank digit slot from
    // matching " ". Example: "5" and "ipNormal" both give ordinal 4, and empty text matches the
    // empty name at ordinal 0.
    for (std::size_t i = 0; i < PriorityNames.size(); ++i) {
        if (text == PriorityNames[i] ||
            (i > 0 && text.size() == 1 && text[0] == PriorityDigits[i])) {
            return static_cast<TIPTCPriority>(i);
        }
    }
    // Neither a listed name nor a listed digit, so the text is refused.
    RaiseInvalidValue(text, property);
}

// ActionNames is indexed by the TIPTCActionAdvised ordinal, with ordinal 0 as the empty name.
constexpr std::array<const char*, 5> ActionNames = {"", "iaObjectKill", "iaObjectReplace",
                                                    "iaObjectAppend", "iaObjectReference"};

// Member names for 1..4, the number for the unnamed values up to 99.
std::string ActionToText(TIPTCActionAdvised value) {
    const auto ordinal = static_cast<std::size_t>(value);
    // Ordinals 0..4 give their name, anything above gives plain decimal, e.g. 7 gives "7", not the
    // "07" the dataset stores.
    return ordinal < ActionNames.size() ? ActionNames[ordinal] : std::to_string(ordinal);
}

// Names are tried first, so empty text gives ordinal 0; otherwise the text must be a number in
// 1..99, e.g. "3" gives the same value as "iaObjectAppend", while "0" or "100" throw.
TIPTCActionAdvised TextToAction(const std::string& text, const char* property) {
    for (std::size_t i = 0; i < ActionNames.size(); ++i) {
        if (text == ActionNames[i]) {
            return static_cast<TIPTCActionAdvised>(i);
        }
    }
    const auto number = TryStrToInt(text);
    if (!number || *number < 1 || *number > 99) {
        RaiseInvalidValue(text, property);
    }
    return static_cast<TIPTCActionAdvised>(*number);
}

std::string BoolToText(bool value) {
    return value ? "true" : "false";
}

// Text is trimmed and lower-cased first, so " TRUE " gives true and "0" gives false; empty text
// throws, so these properties do not follow the empty-means-missing rule.
bool TextToBool(const std::string& text, const char* property) {
    const std::string lower = LowerCase(Trim(text));
    if (lower == "true" || lower == "1") {
        return true;
    }
    if (lower == "false" || lower == "0") {
        return false;
    }
    RaiseInvalidValue(text, property);
}

// ---------------------------------------------------------------------------
// The table

using TDatasetRef = TIPTCDatasetRef;

// The published properties, and the dataset behind each text and list
// property that stores its value as given.
struct TTables {
    // The table that PublishedProperties hands out, built once by BuildTables.
    TTable Properties;
    // Filled only by AddText and AddStrings, in call order; word, date, priority and computed
    // properties are absent, so PropertyDataset gives nullopt for them.
    std::vector<std::pair<std::string_view, TDatasetRef>> Datasets;
};

// Registers the name in both tables; the lambdas capture ref by value, so they stay usable after
// this call returns.
void AddText(TTables& tables, const char* name, TDatasetRef ref) {
    tables.Datasets.emplace_back(name, ref);
    tables.Properties.AddText(
        name, [ref](const TIPTCData& data) { return data.GetStringValue(ref.Section, ref.ID); },
        [ref](TIPTCData& data, const std::string& value) {
            data.SetStringValue(ref.Section, ref.ID, value);
        });
}

// Same as AddText but for repeatable datasets, read and written as a list of strings.
void AddStrings(TTables& tables, const char* name, TDatasetRef ref) {
    tables.Datasets.emplace_back(name, ref);
    tables.Properties.AddStrings(
        name, [ref](const TIPTCData& data) { return data.GetRepeatableValue(ref.Section, ref.ID); },
        [ref](TIPTCData& data, const std::vector<std::string>& value) {
            data.SetRepeatableValue(ref.Section, ref.ID, value);
        });
}

// Only the property table gets an entry, since the stored value is converted; the setter captures
// name so TextToWord can report which property refused the text.
void AddWord(TTable& table, const char* name, TDatasetRef ref) {
    table.AddText(
        name,
        [ref](const TIPTCData& data) { return WordToText(data.GetWordValue(ref.Section, ref.ID)); },
        [ref, name](TIPTCData& data, const std::string& value) {
            data.SetWordValue(ref.Section, ref.ID, TextToWord(value, name));
        });
}

// Date properties follow the same pattern, converting through DateToText and TextToDate.
void AddDate(TTable& table, const char* name, TDatasetRef ref) {
    table.AddText(
        name,
        [ref](const TIPTCData& data) { return DateToText(data.GetDateValue(ref.Section, ref.ID)); },
        [ref, name](TIPTCData& data, const std::string& value) {
            data.SetDateValue(ref.Section, ref.ID, TextToDate(value, name));
        });
}

// Priority properties accept a member name or the stored digit, through TextToPriority.
void AddPriority(TTable& table, const char* name, TDatasetRef ref) {
    table.AddText(
        name,
        [ref](const TIPTCData& data) {
            return PriorityToText(data.GetPriorityValue(ref.Section, ref.ID));
        },
        [ref, name](TIPTCData& data, const std::string& value) {
            data.SetPriorityValue(ref.Section, ref.ID, TextToPriority(value, name));
        });
}

// Datasets keeps the order of the calls below, and PropertyDataset returns the first entry whose
// name matches.
TTables BuildTables() {
    using namespace IPTCTags;
    constexpr TIPTCSectionID env = IPTCEnvelopeRecord;
    constexpr TIPTCSectionID app = IPTCApplicationRecord;
    TTables tables;
    TTable& table = tables.Properties;
    AddWord(table, "ModelVersion", {env, ModelVersion});
    AddText(tables, "Destination", {env, Destination});
    AddWord(table, "FileFormat", {env, FileFormat});
    AddWord(table, "FileFormatVersion", {env, FileFormatVersion});
    AddText(tables, "ServiceIdentifier", {env, ServiceIdentifier});
    AddText(tables, "EnvelopeNumberString", {env, EnvelopeNumberString});
    AddText(tables, "ProductID", {env, ProductID});
    AddPriority(table, "EnvelopePriority", {env, EnvelopePriority});
    AddDate(table, "DateSent", {env, DateSent});
    // TimeSent is published as raw text, while DateSent beside it goes through the date
    // conversion.
    AddText(tables, "TimeSent", {env, TimeSent});
    // DateTimeSent spans two datasets, so it has no single dataset ref and is added to the
    // property table only.
    table.AddText(
        "DateTimeSent",
        [](const TIPTCData& data) { return DateTimeToText(data.GetDateTimeSent()); },
        [](TIPTCData& data, const std::string& value) {
            data.SetDateTimeSent(TextToDateTime(value, "DateTimeSent"));
        });
    AddText(tables, "UNOCode", {env, UNOCode});
    AddWord(table, "ARMIdentifier", {env, ARMIdentifier});
    AddWord(table, "ARMVersion", {env, ARMVersion});
    AddWord(table, "RecordVersion", {app, RecordVersion});
    AddText(tables, "ObjectTypeRef", {app, ObjectTypeRef});
    AddText(tables, "ObjectAttributeRef", {app, ObjectAttributeRef});
    AddText(tables, "ObjectName", {app, ObjectName});
    AddText(tables, "EditStatus", {app, EditStatus});
    AddPriority(table, "Urgency", {app, Urgency});
    AddStrings(tables, "SubjectRefs", {app, SubjectRef});
    AddText(tables, "CategoryCode", {app, CategoryCode});
    AddStrings(tables, "SupplementaryCategories", {app, SupplementaryCategory});
    AddText(tables, "FixtureIdentifier", {app, FixtureIdentifier});
    AddStrings(tables, "Keywords", {app, Keyword});
    AddStrings(tables, "ContentLocationCodes", {app, ContentLocationCode});
    AddStrings(tables, "ContentLocationNames", {app, ContentLocationName});
    AddDate(table, "ReleaseDate", {app, ReleaseDate});
    AddDate(table, "ExpirationDate", {app, ExpirationDate});
    AddText(tables, "SpecialInstructions", {app, SpecialInstructions});
    table.AddText(
        "ActionAdvised",
        [](const TIPTCData& data) { return ActionToText(data.GetActionAdvised()); },
        [](TIPTCData& data, const std::string& value) {
            data.SetActionAdvised(TextToAction(value, "ActionAdvised"));
        });
    AddDate(table, "DateCreated", {app, DateCreated});
    table.AddText(
        "DateTimeCreated",
        [](const TIPTCData& data) { return DateTimeToText(data.GetDateTimeCreated()); },
        [](TIPTCData& data, const std::string& value) {
            data.SetDateTimeCreated(TextToDateTime(value, "DateTimeCreated"));
        });
    AddDate(table, "DigitalCreationDate", {app, DigitalCreationDate});
    AddText(tables, "OriginatingProgram", {app, OriginatingProgram});
    AddText(tables, "ProgramVersion", {app, ProgramVersion});
    AddText(tables, "ObjectCycleCode", {app, ObjectCycleCode});
    AddStrings(tables, "Bylines", {app, Byline});
    AddStrings(tables, "BylineTitles", {app, BylineTitle});
    AddText(tables, "City", {app, City});
    AddText(tables, "SubLocation", {app, SubLocation});
    AddText(tables, "ProvinceOrState", {app, ProvinceOrState});
    AddText(tables, "CountryCode", {app, CountryCode});
    AddText(tables, "CountryName", {app, CountryName});
    AddText(tables, "OriginalTransmissionRef", {app, OriginalTransmissionRef});
    AddText(tables, "Headline", {app, Headline});
    AddText(tables, "Credit", {app, Credit});
    AddText(tables, "Source", {app, Source});
    AddText(tables, "CopyrightNotice", {app, CopyrightNotice});
    AddStrings(tables, "Contacts", {app, Contact});
    AddText(tables, "CaptionOrAbstract", {app, CaptionOrAbstract});
    AddStrings(tables, "WritersOrEditors", {app, WriterOrEditor});
    AddText(tables, "ImageTypeCode", {app, ImageTypeCode});
    AddText(tables, "LanguageIdentifier", {app, LanguageIdentifier});
    AddText(tables, "AudioTypeCode", {app, AudioTypeCode});
    // The PS properties reuse datasets already published above, so writing PSDocumentTitle changes
    // ObjectName as well, and PropertyDataset gives the same ref for both names.
    AddText(tables, "PSDocumentTitle", {app, ObjectName});
    AddText(tables, "PSCopyrightNotice", {app, CopyrightNotice});
    AddText(tables, "PSDescription", {app, CaptionOrAbstract});
    AddText(tables, "PSCreator", {app, Byline});
    AddText(tables, "PSCreatorJobTitle", {app, BylineTitle});
    // The setter is empty, so Empty can be read but never written.
    table.AddText("Empty", [](const TIPTCData& data) { return BoolToText(data.Empty()); }, {});
    // This and AlwaysAssumeUTF8Encoding are container settings rather than datasets, read and
    // written as "true" or "false" through TextToBool.
    table.AddText(
        "UTF8Encoded",
        [](const TIPTCData& data) {
            return BoolToText(const_cast<TIPTCData&>(data).GetUTF8Encoded());
        },
        [](TIPTCData& data, const std::string& value) {
            data.SetUTF8Encoded(TextToBool(value, "UTF8Encoded"));
        });
    table.AddText(
        "AlwaysAssumeUTF8Encoding",
        [](const TIPTCData& data) { return BoolToText(data.GetAlwaysAssumeUTF8Encoding()); },
        [](TIPTCData& data, const std::string& value) {
            data.SetAlwaysAssumeUTF8Encoding(TextToBool(value, "AlwaysAssumeUTF8Encoding"));
        });
    return tables;
}

// The function-local static is built on the first call, and the language makes that first
// initialization thread-safe; later calls share the same tables.
const TTables& Tables() {
    static const TTables tables = BuildTables();
    return tables;
}

} // namespace

const TPublishedProperties<TIPTCData>& TIPTCData::PublishedProperties() {
    return Tables().Properties;
}

// Linear search over the name list: "Keywords" gives {application record, Keyword}, "PSCreator"
// gives {application record, Byline}, and "ModelVersion" gives nullopt because word properties are
// not listed.
std::optional<TIPTCDatasetRef> TIPTCData::PropertyDataset(std::string_view propertyName) {
    for (const auto& [name, ref] : Tables().Datasets) {
        if (name == propertyName) {
            return ref;
        }
    }
    return std::nullopt;
}

} // namespace Kestrix::Exif
