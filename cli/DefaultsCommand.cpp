// The defaults command: makes and edits a field table without the desktop
// program.
#include "Commands.h"
#include "Json.h"
#include "PictavoCli.h"
#include "pictavo/core/Defaults.h"
#include "pictavo/core/FieldNames.h"
#include "pictavo/core/FieldTableStore.h"
#include "pictavo/core/ListText.h"

#include <algorithm>
#include <ostream>

namespace Pictavo::Cli {

using namespace Pictavo::Core;

namespace {

// True only for fields whose routed shape is a list; such fields print one line or JSON array item
// per element, and accept the same NAME more than once in `defaults set`.
bool IsListField(std::string_view fieldName) {
    return RouteFieldName(fieldName).Shape == TFieldShape::shList;
}

// The shown listed fields in list order, then any other property rows the
// table holds (from older tables).
std::vector<std::string> FieldsToShow(const TFieldTable& table) {
    std::vector<std::string> names;
    for (const std::string_view name : ListedFieldNames()) {
        if (IsShownFieldName(name)) {
            names.emplace_back(name);
        }
    }
    // File rows are skipped, and names already taken from the listed fields are not added again,
    // so each of these rows appears once after the listed fields.
    for (const TFieldRow& row : table.Rows()) {
        if (!IsFileRowName(row.Name) && std::ranges::find(names, row.Name) == names.end()) {
            names.push_back(row.Name);
        }
    }
    return names;
}

void ShowPlain(const TFieldTable& table, std::ostream& out) {
    for (const std::string& name : FieldsToShow(table)) {
        const TFieldRow* row = table.FindRow(name);
        // A field the table has no row for shows as unchecked with an empty value, so every shown
        // field is listed even in a new table.
        const char mark = row != nullptr && row->IsChecked() ? 'x' : '-';
        const std::string text = row ? row->Text(TFieldColumn::fcDefaultValue) : std::string();
        // Other fields, and lists whose text is empty, take one line. A list with elements takes
        // one line per element, all with the same mark; for example, a checked list field holding
        // a and b prints "x NAME=a" and then "x NAME=b".
        if (!IsListField(name) || text.empty()) {
            out << mark << ' ' << name << '=' << text << '\n';
            continue;
        }
        for (const std::string& element : SplitListText(text)) {
            out << mark << ' ' << name << '=' << element << '\n';
        }
    }
}

// Each field becomes an object holding "checked" and "default". List fields give "default" as an
// array of their elements, and other fields give it as one string.
void ShowJson(const TFieldTable& table, std::ostream& out) {
    out << '{';
    // The first entry is preceded by a newline and indent, and later entries by a comma as well,
    // so the object never ends with a trailing comma.
    const char* separator = "\n  ";
    for (const std::string& name : FieldsToShow(table)) {
        const TFieldRow* row = table.FindRow(name);
        const std::string text = row ? row->Text(TFieldColumn::fcDefaultValue) : std::string();
        out << separator << JsonQuote(name)
            << ": {\"checked\": " << (row != nullptr && row->IsChecked() ? "true" : "false")
            << ", \"default\": ";
        if (IsListField(name)) {
            out << '[';
            const char* elementSeparator = "";
            for (const std::string& element : SplitListText(text)) {
                out << elementSeparator << JsonQuote(element);
                elementSeparator = ", ";
            }
            out << ']';
        } else {
            out << JsonQuote(text);
        }
        out << '}';
        separator = ",\n  ";
    }
    out << "\n}\n";
}

// The values each NAME=VALUE gives one field, in command-line order.
struct TDefaultChange {
    std::string FieldName;
    std::vector<std::string> Values;
};

// ParseAssignment raises on a malformed argument; only its name and value are used here. Repeats
// of a list field gather into one change, so "Keywords=a Keywords=b" becomes one change with ["a",
// "b"]. A repeated non-list field raises.
std::vector<TDefaultChange> CollectDefaults(const std::vector<std::string>& arguments) {
    std::vector<TDefaultChange> changes;
    for (const std::string& argument : arguments) {
        const TAssignment assignment = ParseAssignment(argument);
        if (!IsShownFieldName(assignment.FieldName)) {
            throw EUsageError("defaults: unknown field '" + assignment.FieldName + "'");
        }
        auto existing = std::ranges::find_if(changes, [&](const TDefaultChange& change) {
            return change.FieldName == assignment.FieldName;
        });
        if (existing == changes.end()) {
            changes.push_back({assignment.FieldName, {assignment.Value}});
        } else if (!IsListField(assignment.FieldName)) {
            throw EUsageError(assignment.FieldName +
                              " is given more than once; only list fields take several values");
        } else {
            existing->Values.push_back(assignment.Value);
        }
    }
    return changes;
}

void CheckFieldNames(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        if (!IsShownFieldName(name)) {
            throw EUsageError("defaults: unknown field '" + name + "'");
        }
    }
}

void SaveTable(const TFieldTable& table, const std::string& path, std::ostream& err) {
    for (const TCutCell& cut : SaveFieldTableFile(table, path)) {
        err << ProgramName << ": warning: " << DescribeCutCell(cut, path) << '\n';
    }
}

} // namespace

void RunDefaults(const TDefaultsOptions& options, std::ostream& out, std::ostream& err) {
    // Without an explicit path, the user's default table path is used, and the file at that path
    // is both read and written.
    const std::string path = options.TablePath.value_or(DefaultFieldTablePath());
    if (options.Action == "show") {
        if (!options.Arguments.empty()) {
            throw EUsageError("defaults show: takes no arguments");
        }
    } else if (options.Arguments.empty()) {
        throw EUsageError("defaults " + options.Action + ": missing " +
                          (options.Action == "set" ? "NAME=VALUE" : "NAME"));
    }
    // Every argument is checked before the table is read or written.
    std::vector<TDefaultChange> defaults;
    std::vector<std::string> names;
    // For set, the names come from the collected changes. For check and uncheck, the arguments are
    // bare names checked against the shown fields.
    if (options.Action == "set") {
        defaults = CollectDefaults(options.Arguments);
        for (const TDefaultChange& change : defaults) {
            names.push_back(change.FieldName);
        }
    } else if (options.Action == "check" || options.Action == "uncheck") {
        CheckFieldNames(options.Arguments);
        names = options.Arguments;
    } else if (options.Action != "show") {
        throw EUsageError("defaults: unknown action '" + options.Action + "'");
    }

    // A load warning is reported but does not stop the command; the loaded table is still shown or
    // edited and saved.
    TFieldTableLoad load = LoadFieldTableFile(path);
    if (!load.Warning.empty()) {
        err << ProgramName << ": warning: " << load.Warning << '\n';
    }
    TFieldTable& table = load.Table;
    if (options.Action == "show") {
        options.Json ? ShowJson(table, out) : ShowPlain(table, out);
        return;
    }
    // `defaults` is empty unless the action is set, so check and uncheck skip this loop.
    for (const TDefaultChange& change : defaults) {
        if (IsListField(change.FieldName)) {
            // A lone empty value clears the list.
            const bool clears = change.Values.size() == 1 && change.Values.front().empty();
            // The list is replaced by exactly the values given, in command-line order.
            SetDefaultList(table, change.FieldName,
                           clears ? std::vector<std::string>{} : change.Values);
        } else {
            SetDefault(table, change.FieldName, change.Values.front());
        }
    }
    // Set changes only default values and leaves each field's checked state as SetDefault and
    // SetDefaultList leave it.
    if (options.Action != "set") {
        for (const std::string& name : names) {
            SetChecked(table, name, options.Action == "check");
        }
    }
    // The table is saved even when no value changed. Each cell the save cuts is reported as a
    // warning rather than an error.
    SaveTable(table, path, err);
}

} // namespace Pictavo::Cli
