#include "Commands.h"
#include "Json.h"
#include "kestrix/platform/Text.h"
#include "pictavo/core/ImageMetadata.h"

#include <algorithm>
#include <variant>

namespace Pictavo::Cli {

using namespace Kestrix::Exif;
using Pictavo::Core::TFieldRef;
using Pictavo::Core::TFieldShape;
using Pictavo::Core::TImageMetadata;

namespace {

using TFieldValue = std::variant<std::string, std::vector<std::string>>;

std::vector<TFieldRef> ResolveAll(const TImageMetadata& metadata,
                                  const std::vector<std::string>& fieldNames) {
    std::vector<TFieldRef> fields;
    fields.reserve(fieldNames.size());
    for (const std::string& name : fieldNames) {
        fields.push_back(metadata.Resolve(name));
    }
    return fields;
}

TFieldValue ReadField(const TImageMetadata& metadata, const TFieldRef& field) {
    if (field.Shape == TFieldShape::shList) {
        return metadata.GetStrings(field);
    }
    return metadata.GetText(field);
}

void WritePlain(std::ostream& out, const TFieldRef& field, const TFieldValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        out << field.FieldName << '=' << *text << '\n';
        return;
    }
    for (const std::string& element : std::get<std::vector<std::string>>(value)) {
        out << field.FieldName << '=' << element << '\n';
    }
}

void WriteJsonValue(std::ostream& out, const TFieldValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        out << JsonQuote(*text);
        return;
    }
    out << '[';
    const char* separator = "";
    for (const std::string& element : std::get<std::vector<std::string>>(value)) {
        out << separator << JsonQuote(element);
        separator = ", ";
    }
    out << ']';
}

// One object; a name asked for twice appears once.
void WriteJson(std::ostream& out, const std::vector<TFieldRef>& fields,
               const std::vector<TFieldValue>& values) {
    out << '{';
    std::vector<std::string> written;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (std::ranges::find(written, fields[i].FieldName) != written.end()) {
            continue;
        }
        out << (written.empty() ? "\n  " : ",\n  ") << JsonQuote(fields[i].FieldName) << ": ";
        WriteJsonValue(out, values[i]);
        written.push_back(fields[i].FieldName);
    }
    out << (written.empty() ? "}\n" : "\n}\n");
}

// The values a set command gives one field, in command-line order.
struct TFieldChange {
    TFieldRef Field;
    std::vector<std::string> Values;
};

std::vector<TFieldChange> CollectChanges(const TImageMetadata& metadata,
                                         const std::vector<TAssignment>& assignments) {
    std::vector<TFieldChange> changes;
    for (const TAssignment& assignment : assignments) {
        auto existing = std::ranges::find_if(changes, [&](const TFieldChange& change) {
            return change.Field.FieldName == assignment.FieldName;
        });
        if (existing == changes.end()) {
            changes.push_back({metadata.Resolve(assignment.FieldName), {assignment.Value}});
            continue;
        }
        if (existing->Field.Shape != TFieldShape::shList) {
            throw EUsageError(assignment.FieldName +
                              " is given more than once; only list fields take several values");
        }
        existing->Values.push_back(assignment.Value);
    }
    return changes;
}

void ApplyChange(TImageMetadata& metadata, const TFieldChange& change) {
    const TFieldRef& field = change.Field;
    if (field.Shape == TFieldShape::shText) {
        // Empty text removes the field.
        metadata.SetText(field, change.Values.front());
        return;
    }
    // A lone empty value clears the list; an empty value among others stays
    // as an empty element.
    const bool clears = change.Values.size() == 1 && change.Values.front().empty();
    metadata.SetStrings(field, clears ? std::vector<std::string>{} : change.Values);
}

} // namespace

TAssignment ParseAssignment(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) {
        throw EUsageError("expected NAME=VALUE, got '" + argument + "'");
    }
    if (equals == 0) {
        throw EUsageError("missing field name in '" + argument + "'");
    }
    TAssignment assignment{argument.substr(0, equals), argument.substr(equals + 1)};
    // The library takes text as UTF-8; other bytes would be stored as they are
    // or turned into question marks, and neither is what the user typed.
    if (!IsValidUTF8(assignment.Value)) {
        throw EUsageError("the value of " + assignment.FieldName +
                          " is not valid UTF-8 text (check the terminal's character encoding)");
    }
    return assignment;
}

void RunGet(const TGetOptions& options, std::ostream& out) {
    TImageMetadata metadata;
    const std::vector<TFieldRef> fields = ResolveAll(metadata, options.FieldNames);
    metadata.Load(options.FileName);
    std::vector<TFieldValue> values;
    values.reserve(fields.size());
    for (const TFieldRef& field : fields) {
        values.push_back(ReadField(metadata, field));
    }
    if (options.Json) {
        WriteJson(out, fields, values);
        return;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        WritePlain(out, fields[i], values[i]);
    }
}

void RunSet(const TSetOptions& options) {
    TImageMetadata metadata;
    const std::vector<TFieldChange> changes = CollectChanges(metadata, options.Assignments);
    metadata.Update(options.FileName, [&](TImageMetadata& loaded) {
        for (const TFieldChange& change : changes) {
            ApplyChange(loaded, change);
        }
    });
}

std::vector<std::string> ListFieldNames() {
    return TImageMetadata::ListFieldNames();
}

} // namespace Pictavo::Cli
