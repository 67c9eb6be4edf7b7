#include "Commands.h"
#include "FieldNameLookup.h"
#include "FileArguments.h"
#include "Json.h"
#include "PictavoCli.h"
#include "kestrix/iim/IIMDatasetIDs.h"
#include "kestrix/iptc/IPTCData.h"
#include "kestrix/platform/FileSystem.h"
#include "kestrix/platform/Text.h"
#include "pictavo/core/ImageMetadata.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <variant>

namespace Pictavo::Cli {

using namespace Kestrix::Exif;
using Pictavo::Core::TFieldRef;
using Pictavo::Core::TFieldShape;
using Pictavo::Core::TImageMetadata;
using Pictavo::Core::TIPTCContainer;

namespace {

using TFieldValue = std::variant<std::string, std::vector<std::string>>;

// A name that leads to no field of this build is the command line's fault,
// not the file's.
TFieldRef ResolveName(const TImageMetadata& metadata, const std::string& fieldName) {
    try {
        return metadata.Resolve(fieldName);
    } catch (const Kestrix::Exif::Exception& error) {
        throw EUsageError(error.what());
    }
}

std::vector<TFieldRef> ResolveAll(const TImageMetadata& metadata,
                                  const std::vector<std::string>& fieldNames) {
    std::vector<TFieldRef> fields;
    fields.reserve(fieldNames.size());
    for (const std::string& name : fieldNames) {
        fields.push_back(ResolveName(metadata, name));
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

// One object; a name asked for twice appears once. With a `fileName` its
// first key is "file" and it is indented as an element of an array.
void WriteJson(std::ostream& out, const std::vector<TFieldRef>& fields,
               const std::vector<TFieldValue>& values, const std::string* fileName = nullptr) {
    const std::string indent = fileName != nullptr ? "  " : "";
    out << indent << '{';
    std::vector<std::string> written;
    const char* separator = "\n";
    if (fileName != nullptr) {
        out << separator << indent << "  \"file\": " << JsonQuote(*fileName);
        separator = ",\n";
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (std::ranges::find(written, fields[i].FieldName) != written.end()) {
            continue;
        }
        out << separator << indent << "  " << JsonQuote(fields[i].FieldName) << ": ";
        WriteJsonValue(out, values[i]);
        written.push_back(fields[i].FieldName);
        separator = ",\n";
    }
    out << (std::string_view(separator) == "\n" ? "}" : "\n" + indent + "}");
}

// The fields `get` prints for one file: the named ones, or every field that
// holds a value.
void ReadFields(const TImageMetadata& metadata, const std::vector<TFieldRef>& named,
                std::vector<TFieldRef>& fields, std::vector<TFieldValue>& values) {
    if (!named.empty()) {
        fields = named;
        for (const TFieldRef& field : fields) {
            values.push_back(ReadField(metadata, field));
        }
        return;
    }
    for (const std::string& name : ValueFieldNames()) {
        const TFieldRef field = ResolveName(metadata, name);
        if (metadata.HasValue(field)) {
            fields.push_back(field);
            values.push_back(ReadField(metadata, field));
        }
    }
}

// What a set command does to one field, in command-line order.
struct TFieldEdit {
    TAssignmentOperator Operator;
    std::string Value;
};

struct TFieldChange {
    TFieldRef Field;
    std::vector<TFieldEdit> Edits;
};

std::vector<TFieldChange> CollectChanges(const TImageMetadata& metadata,
                                         const std::vector<TAssignment>& assignments) {
    std::vector<TFieldChange> changes;
    for (const TAssignment& assignment : assignments) {
        const TFieldRef field = ResolveName(metadata, LookUpFieldName(assignment.FieldName));
        auto existing = std::ranges::find_if(changes, [&](const TFieldChange& change) {
            return change.Field.FieldName == field.FieldName;
        });
        if (existing == changes.end()) {
            changes.push_back({field, {}});
            existing = changes.end() - 1;
        }
        const TAssignmentOperator op = assignment.Operator;
        if (field.Shape == TFieldShape::shText) {
            if (op == TAssignmentOperator::aoAdd) {
                throw EUsageError(field.FieldName + " holds one text; += adds to list fields");
            }
            if (!existing->Edits.empty()) {
                throw EUsageError(field.FieldName +
                                  " is given more than once; only list fields take several values");
            }
        }
        existing->Edits.push_back({op, assignment.Value});
    }
    return changes;
}

// The value a field gets from its edits, starting from what the file holds.
// The values of '=' in order become the list; a lone empty one clears it.
TFieldValue ApplyEdits(const TFieldValue& current, const std::vector<TFieldEdit>& edits) {
    if (const auto* text = std::get_if<std::string>(&current)) {
        const TFieldEdit& edit = edits.front();
        if (edit.Operator == TAssignmentOperator::aoRemove) {
            return *text == edit.Value ? std::string() : *text;
        }
        return edit.Value;
    }
    std::vector<std::string> list = std::get<std::vector<std::string>>(current);
    bool assigned = false;
    for (const TFieldEdit& edit : edits) {
        switch (edit.Operator) {
        case TAssignmentOperator::aoAssign:
            if (!assigned) {
                list.clear();
                assigned = true;
            }
            list.push_back(edit.Value);
            break;
        case TAssignmentOperator::aoAdd:
            if (std::ranges::find(list, edit.Value) == list.end()) {
                list.push_back(edit.Value);
            }
            break;
        case TAssignmentOperator::aoRemove:
            std::erase(list, edit.Value);
            break;
        }
    }
    if (list.size() == 1 && list.front().empty() && edits.size() == 1 &&
        edits.front().Operator == TAssignmentOperator::aoAssign) {
        list.clear();
    }
    return list;
}

// Stores the field's new value when it differs from what the file holds; true
// when it did. Equal values leave the container, and so the file, untouched.
bool ApplyChange(TImageMetadata& metadata, const TFieldChange& change) {
    // The change was checked against other metadata: its field is looked up
    // again in this one's containers.
    const TFieldRef field = ResolveName(metadata, change.Field.FieldName);
    const TFieldValue current = ReadField(metadata, field);
    const TFieldValue updated = ApplyEdits(current, change.Edits);
    if (updated == current) {
        return false;
    }
    if (const auto* text = std::get_if<std::string>(&updated)) {
        metadata.SetText(field, *text);
    } else {
        metadata.SetStrings(field, std::get<std::vector<std::string>>(updated));
    }
    return true;
}

// A value a field refuses (an enumeration member that does not exist, text
// an ASCII tag cannot hold) is the command line's fault: it is refused before
// any file is read, so no file of the batch is written. The values are tried
// on empty metadata.
void RefuseBadValues(TImageMetadata& empty, const std::vector<TFieldChange>& changes) {
    for (const TFieldChange& change : changes) {
        try {
            ApplyChange(empty, change);
        } catch (const Kestrix::Exif::Exception& error) {
            throw EUsageError(error.what());
        }
    }
}

// The most bytes the IIM allows the dataset behind an IPTC field; none for
// other fields and for values the library formats itself.
std::optional<std::size_t> IIMLimit(const TFieldRef& field) {
    if (dynamic_cast<const TIPTCContainer*>(field.Container) == nullptr) {
        return std::nullopt;
    }
    const auto dataset = TIPTCData::PropertyDataset(field.PropertyName);
    return dataset ? IIMMaxDataSize(dataset->Section, dataset->ID) : std::nullopt;
}

// Other programs may cut such a value or refuse it, but it is what the user
// asked for, so it is stored whole and only reported.
void WarnOfLongValues(std::ostream& err, const std::string& fileName, const TFieldChange& change) {
    const auto limit = IIMLimit(change.Field);
    if (!limit) {
        return;
    }
    for (const TFieldEdit& edit : change.Edits) {
        if (edit.Operator != TAssignmentOperator::aoRemove && edit.Value.size() > *limit) {
            err << ProgramName << ": " << fileName << ": warning: " << change.Field.FieldName
                << " is " << edit.Value.size() << " bytes long, more than the " << *limit
                << " the IPTC standard allows; stored whole\n";
        }
    }
}

TIPTCContainer& IPTCContainerOf(const TImageMetadata& metadata) {
    return dynamic_cast<TIPTCContainer&>(*ResolveName(metadata, "IPTCCity").Container);
}

// Sets the fields of one file; the names of the fields that changed.
std::vector<std::string> SetFile(const TSetOptions& options,
                                 const std::vector<TFieldChange>& changes, const std::string& file,
                                 std::ostream& err) {
    const auto modified =
        options.KeepTime ? std::optional(GetModificationTime(file)) : std::nullopt;
    std::vector<std::string> changed;
    TImageMetadata metadata;
    const bool written = metadata.Update(file, [&](TImageMetadata& loaded) {
        if (options.ClearIPTC) {
            IPTCContainerOf(loaded).Clear();
        }
        for (const TFieldChange& change : changes) {
            if (ApplyChange(loaded, change)) {
                changed.push_back(change.Field.FieldName);
            }
        }
    });
    if (written && modified) {
        SetModificationTime(file, *modified);
    }
    for (const TFieldChange& change : changes) {
        WarnOfLongValues(err, file, change);
    }
    if (written && options.ClearIPTC) {
        changed.insert(changed.begin(), "IPTC removed");
    }
    return written ? changed : std::vector<std::string>{};
}

std::string ReadValueFile(const std::string& path, const std::string& fieldName) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw EUsageError("cannot read the value of " + fieldName + " from '" + path + "'");
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TAssignment ParseAssignment(const std::string& argument) {
    const std::size_t equals = argument.find('=');
    if (equals == std::string::npos) {
        throw EUsageError("expected NAME=VALUE, got '" + argument + "'");
    }
    TAssignment assignment{argument.substr(0, equals), argument.substr(equals + 1)};
    const char before = equals > 0 ? argument[equals - 1] : '\0';
    bool fromFile = false;
    if (before == '+' || before == '-' || before == '<') {
        assignment.FieldName.pop_back();
        assignment.Operator = before == '+'   ? TAssignmentOperator::aoAdd
                              : before == '-' ? TAssignmentOperator::aoRemove
                                              : TAssignmentOperator::aoAssign;
        fromFile = before == '<';
    }
    if (assignment.FieldName.empty()) {
        throw EUsageError("missing field name in '" + argument + "'");
    }
    if (fromFile) {
        assignment.Value = ReadValueFile(assignment.Value, assignment.FieldName);
    }
    // The library takes text as UTF-8; other bytes would be stored as they are
    // or turned into question marks, and neither is what the user typed.
    if (!IsValidUTF8(assignment.Value)) {
        throw EUsageError("the value of " + assignment.FieldName +
                          " is not valid UTF-8 text (check the terminal's character encoding)");
    }
    return assignment;
}

int RunGet(const TGetOptions& options, std::ostream& out, std::ostream& err) {
    TImageMetadata names;
    std::vector<std::string> canonical;
    for (const std::string& name : options.FieldNames) {
        canonical.push_back(LookUpFieldName(name));
    }
    // Every name is checked before any file is read.
    ResolveAll(names, canonical);
    const auto printFile = [&](const std::string& file, std::ostream& to, bool several) {
        TImageMetadata metadata;
        metadata.Load(file);
        // Resolved again: a field refers to its own metadata's container.
        const std::vector<TFieldRef> fields = ResolveAll(metadata, canonical);
        std::vector<TFieldRef> shown;
        std::vector<TFieldValue> values;
        ReadFields(metadata, fields, shown, values);
        if (options.Json) {
            WriteJson(to, shown, values, several ? &file : nullptr);
            return;
        }
        if (several) {
            to << "======== " << file << '\n';
        }
        for (std::size_t i = 0; i < shown.size(); ++i) {
            WritePlain(to, shown[i], values[i]);
        }
    };
    if (options.Files.size() == 1 && !IsFolder(options.Files.front())) {
        std::ostringstream text;
        printFile(options.Files.front(), text, false);
        out << text.str() << (options.Json ? "\n" : "");
        return ExitSuccess;
    }
    const std::vector<std::string> files = ExpandFileArguments(options.Files, options.Recursive);
    const char* separator = "[\n";
    const int status = ForEachFile(files, err, [&](const std::string& file) {
        std::ostringstream text;
        printFile(file, text, true);
        if (options.Json) {
            out << separator;
            separator = ",\n";
        }
        out << text.str();
    });
    if (options.Json) {
        out << (std::string_view(separator) == "[\n" ? "[]\n" : "\n]\n");
    }
    return status;
}

int RunSet(const TSetOptions& options, std::ostream& out, std::ostream& err) {
    TImageMetadata names;
    const std::vector<TFieldChange> changes = CollectChanges(names, options.Assignments);
    RefuseBadValues(names, changes);
    const auto setFile = [&](const std::string& file) {
        const std::vector<std::string> changed = SetFile(options, changes, file, err);
        if (options.Quiet) {
            return;
        }
        out << file << ": ";
        if (changed.empty()) {
            out << "unchanged\n";
            return;
        }
        const char* separator = "";
        for (const std::string& name : changed) {
            out << separator << name;
            separator = ", ";
        }
        out << '\n';
    };
    if (options.Files.size() == 1 && !IsFolder(options.Files.front())) {
        setFile(options.Files.front());
        return ExitSuccess;
    }
    return ForEachFile(ExpandFileArguments(options.Files, options.Recursive), err, setFile);
}

std::vector<std::string> ListFieldNames() {
    return TImageMetadata::ListFieldNames();
}

} // namespace Pictavo::Cli
