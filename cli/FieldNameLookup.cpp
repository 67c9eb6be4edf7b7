/*
 * Resolves field names typed on the command line to the field table's names, and describes the
 * value format a field expects. LookUpFieldName tries a case-insensitive match first. Failing that
 * it strips an IPTC: or EXIF: group, then tries the bare name, the exiftool alias, and the name
 * with an IPTC or SDA prefix. If all of these fail it throws a usage error carrying up to three
 * suggestions from Suggestions, which ranks known names by edit distance. The field list comes
 * from ListFieldNames once and is then cached; ValueFieldNames drops the three container flags
 * from it.
 */
#include "FieldNameLookup.h"

#include "Commands.h"
#include "kestrix/iim/IIMDatasetIDs.h"
#include "kestrix/iptc/IPTCData.h"
#include "kestrix/platform/Text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace Pictavo::Cli {

using Kestrix::Exif::LowerCase;

namespace {

// exiftool's tag names for the fields, where they differ from the field's own
// property name.
constexpr std::pair<std::string_view, std::string_view> ExiftoolNames[] = {
    {"EnvelopeRecordVersion", "IPTCModelVersion"},
    {"Destination", "IPTCDestination"},
    {"FileVersion", "IPTCFileFormatVersion"},
    {"EnvelopeNumber", "IPTCEnvelopeNumberString"},
    {"UniqueObjectName", "IPTCUNOCode"},
    {"ApplicationRecordVersion", "IPTCRecordVersion"},
    {"ObjectTypeReference", "IPTCObjectTypeRef"},
    {"ObjectAttributeReference", "IPTCObjectAttributeRef"},
    {"ObjectName", "IPTCObjectName"},
    {"EditStatus", "IPTCEditStatus"},
    {"Urgency", "IPTCUrgency"},
    {"SubjectReference", "SDASubjectRefs"},
    {"Category", "IPTCCategoryCode"},
    {"SupplementalCategories", "SDASupplementaryCategories"},
    {"FixtureIdentifier", "IPTCFixtureIdentifier"},
    {"Keywords", "SDAKeywords"},
    {"ContentLocationCode", "SDAContentLocationCodes"},
    {"ContentLocationName", "SDAContentLocationNames"},
    {"SpecialInstructions", "IPTCSpecialInstructions"},
    {"ObjectCycle", "IPTCObjectCycleCode"},
    {"By-line", "SDABylines"},
    {"By-lineTitle", "SDABylineTitles"},
    {"City", "IPTCCity"},
    {"Sub-location", "IPTCSubLocation"},
    {"Province-State", "IPTCProvinceOrState"},
    {"Country-PrimaryLocationCode", "IPTCCountryCode"},
    {"Country-PrimaryLocationName", "IPTCCountryName"},
    {"OriginalTransmissionReference", "IPTCOriginalTransmissionRef"},
    {"Headline", "IPTCHeadline"},
    {"Credit", "IPTCCredit"},
    {"Source", "IPTCSource"},
    {"CopyrightNotice", "IPTCCopyrightNotice"},
    {"Contact", "SDAContacts"},
    {"Caption-Abstract", "IPTCCaptionOrAbstract"},
    {"Writer-Editor", "SDAWritersOrEditors"},
    {"ImageType", "IPTCImageTypeCode"},
    {"LanguageIdentifier", "IPTCLanguageIdentifier"},
    {"AudioType", "IPTCAudioTypeCode"},
    {"DateCreated", "IPTCDateCreated"},
    {"DigitalCreationDate", "IPTCDigitalCreationDate"},
    {"OriginatingProgram", "IPTCOriginatingProgram"},
    {"ProgramVersion", "IPTCProgramVersion"},
    {"ReleaseDate", "IPTCReleaseDate"},
    {"ExpirationDate", "IPTCExpirationDate"},
    {"ActionAdvised", "IPTCActionAdvised"},
    // EXIF's Artist tag is the field table's Author.
    {"Artist", "Author"},
};

// The container's switches, which are no values of the image.
constexpr std::array<std::string_view, 3> Flags{"IPTCEmpty", "IPTCUTF8Encoded",
                                                "IPTCAlwaysAssumeUTF8Encoding"};

// Lengths are compared first, so names of different length are rejected without building lowercase
// copies.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && LowerCase(std::string(a)) == LowerCase(std::string(b));
}

const std::vector<std::string>& AllFieldNames() {
    // Built on the first call and reused for every later lookup.
    static const std::vector<std::string> names = ListFieldNames();
    return names;
}

const std::string* FindIgnoringCase(std::string_view name) {
    const auto& names = AllFieldNames();
    const auto found = std::ranges::find_if(
        names, [name](const std::string& known) { return EqualIgnoringCase(known, name); });
    // Points into the cached list, so the result stays valid and carries the table's own spelling.
    return found == names.end() ? nullptr : &*found;
}

// The first matching alias wins. The result is null when that alias's field is not in the table.
const std::string* FindAlias(std::string_view name) {
    for (const auto& [alias, field] : ExiftoolNames) {
        if (EqualIgnoringCase(alias, name)) {
            return FindIgnoringCase(field);
        }
    }
    return nullptr;
}

// Edits (insertions, deletions, substitutions) between the names, ignoring case.
std::size_t Distance(std::string_view a, std::string_view b) {
    // One-row Levenshtein distance on lowercase copies, e.g. "Citty" against "City" gives 1.
    const std::string x = LowerCase(std::string(a));
    const std::string y = LowerCase(std::string(b));
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= x.size(); ++i) {
        // Diagonal holds the previous row's value at j-1 before this row overwrites it.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            const std::size_t above = row[j];
            // The three terms are deletion, insertion and substitution, which costs 0 when the
            // characters match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] != y[j - 1])});
            diagonal = above;
        }
    }
    return row[y.size()];
}

// Up to three known names nearest to `name`, field names and aliases alike,
// or none when nothing comes close.
std::vector<std::string> Suggestions(std::string_view name) {
    std::vector<std::pair<std::size_t, std::string>> scored;
    const auto consider = [&](std::string_view known) {
        // The prefix-less part counts as well: "Citty" is near "City".
        std::size_t distance = Distance(name, known);
        for (const std::string_view prefix : {"IPTC", "SDA"}) {
            if (known.starts_with(prefix)) {
                distance = std::min(distance, Distance(name, known.substr(prefix.size())));
            }
        }
        // A name is close when it is within 2 edits, or a quarter of the typed length when that is
        // larger: a 20-character name allows 5.
        if (distance <= std::max<std::size_t>(2, name.size() / 4)) {
            scored.emplace_back(distance, std::string(known));
        }
    };
    // The container flags are left out, so they are never suggested.
    for (const std::string& known : ValueFieldNames()) {
        consider(known);
    }
    // An exiftool name near it suggests the field it stands for.
    for (const auto& [alias, field] : ExiftoolNames) {
        // An alias that comes close suggests the field it maps to, and only if that field exists.
        if (Distance(name, alias) <= std::max<std::size_t>(2, name.size() / 4) &&
            FindIgnoringCase(field) != nullptr) {
            scored.emplace_back(Distance(name, alias), std::string(field));
        }
    }
    // A stable sort keeps equal distances in insertion order, so field names come before aliases
    // at the same distance.
    std::ranges::stable_sort(scored, {}, &std::pair<std::size_t, std::string>::first);
    std::vector<std::string> names;
    for (const auto& [distance, known] : scored) {
        // A field reached both directly and through an alias appears once, and at most three names
        // are kept.
        if (names.size() < 3 && std::ranges::find(names, known) == names.end()) {
            names.push_back(known);
        }
    }
    return names;
}

// A field counts as IPTC by its prefix, IPTC or SDA.
bool IsIPTCFieldName(std::string_view name) {
    return name.starts_with("IPTC") || name.starts_with("SDA");
}

} // namespace

std::string LookUpFieldName(std::string_view name) {
    // A direct match takes precedence over any group handling.
    if (const std::string* field = FindIgnoringCase(name)) {
        return *field;
    }
    // A group keeps the name to its container's fields: IPTC:Keywords is the
    // IPTC list even where EXIF has a field of that name.
    std::optional<bool> iptcGroup;
    std::string_view bare = name;
    // Without a group prefix, iptcGroup stays empty and inGroup accepts any field.
    for (const std::string_view group : {"IPTC:", "EXIF:"}) {
        if (EqualIgnoringCase(name.substr(0, group.size()), group)) {
            bare = name.substr(group.size());
            iptcGroup = group == "IPTC:";
        }
    }
    const auto inGroup = [&](const std::string* field) {
        // With IPTC:, only IPTC or SDA fields are accepted; with EXIF:, only the others.
        return field != nullptr && (!iptcGroup || IsIPTCFieldName(*field) == *iptcGroup);
    };
    const std::string bareName(bare);
    // The name itself, exiftool's name, then the name with a prefix added
    // ("CountryName" is IPTCCountryName).
    for (const std::string* field :
         {FindIgnoringCase(bare), FindAlias(bare), FindIgnoringCase("IPTC" + bareName),
          FindIgnoringCase("SDA" + bareName)}) {
        if (inGroup(field)) {
            return *field;
        }
    }
    // "IPTCKeywords" when the table has "SDAKeywords" is reported as a list field under its real
    // name, not as unknown.
    if (EqualIgnoringCase(bare.substr(0, 4), "IPTC")) {
        if (const std::string* list = FindIgnoringCase("SDA" + std::string(bare.substr(4)))) {
            throw EUsageError(std::string(name) + " is a list field: its name is " + *list);
        }
    }
    std::string message = "unknown field name '" + std::string(name) + "'";
    // Suggestions are computed from the name with its group removed.
    const std::vector<std::string> suggestions = Suggestions(bare);
    for (std::size_t i = 0; i < suggestions.size(); ++i) {
        // Produces "; did you mean A", "; did you mean A or B" or "; did you mean A, B or C".
        message += (i == 0                        ? "; did you mean "
                    : i + 1 == suggestions.size() ? " or "
                                                  : ", ") +
                   suggestions[i];
    }
    // The "?" is added only when there is a question to ask.
    throw EUsageError(message + (suggestions.empty() ? "" : "?") +
                      " ('pictavo-cli get --help' lists the fields)");
}

std::string DescribeField(const std::string& fieldName) {
    // The IPTC properties whose text the library formats and parses itself.
    static constexpr std::pair<std::string_view, std::string_view> Formats[] = {
        {"IPTCModelVersion", "number, 0 to 65535"},
        {"IPTCFileFormat", "number, 0 to 65535"},
        {"IPTCFileFormatVersion", "number, 0 to 65535"},
        {"IPTCARMIdentifier", "number, 0 to 65535"},
        {"IPTCARMVersion", "number, 0 to 65535"},
        {"IPTCRecordVersion", "number, 0 to 65535"},
        {"IPTCDateSent", "date, YYYY-MM-DD"},
        {"IPTCReleaseDate", "date, YYYY-MM-DD"},
        {"IPTCExpirationDate", "date, YYYY-MM-DD"},
        {"IPTCDateCreated", "date, YYYY-MM-DD"},
        {"IPTCDigitalCreationDate", "date, YYYY-MM-DD"},
        {"IPTCDateTimeSent", "date and time, YYYY-MM-DDTHH:MM:SS"},
        {"IPTCDateTimeCreated", "date and time, YYYY-MM-DDTHH:MM:SS"},
        {"IPTCEnvelopePriority", "priority, ipLowest ... ipHighest, or a digit"},
        {"IPTCUrgency", "priority, ipLowest ... ipHighest, or a digit"},
        {"IPTCActionAdvised", "action, iaObjectKill, iaObjectReplace, iaObjectAppend, "
                              "iaObjectReference or a number from 1 to 99"},
    };
    // Table names are compared exactly, without ignoring case.
    for (const auto& [name, format] : Formats) {
        if (name == fieldName) {
            return std::string(format);
        }
    }
    // An SDA prefix marks a list field.
    const bool list = fieldName.starts_with("SDA");
    std::string description = list ? "list of texts" : "text";
    if (fieldName.starts_with("SDA") || fieldName.starts_with("IPTC")) {
        const auto dataset =
            Kestrix::Exif::TIPTCData::PropertyDataset(fieldName.substr(list ? 3 : 4));
        if (const auto limit = dataset
                                   ? Kestrix::Exif::IIMMaxDataSize(dataset->Section, dataset->ID)
                                   : std::nullopt) {
            // A limit is added only when both the dataset and its size are known, e.g. "list of
            // texts, at most N bytes each".
            description += ", at most " + std::to_string(*limit) + " bytes" + (list ? " each" : "");
        }
    }
    return description;
}

std::vector<std::string> ValueFieldNames() {
    std::vector<std::string> names;
    for (const std::string& name : AllFieldNames()) {
        // The three container switches are removed; every other name keeps its table order.
        if (std::ranges::find(Flags, name) == Flags.end()) {
            names.push_back(name);
        }
    }
    return names;
}

} // namespace Pictavo::Cli
