/*
 * Gives field-table rows their default texts and check marks. Every setter goes through
 * DefaultRow, which throws a property error for a name that is not a shown listed field. Otherwise
 * it adds any missing file rows and shown-field rows, so the row it returns always exists.
 */
#include "pictavo/core/Defaults.h"

#include "kestrix/base/PublishedProperties.h"
#include "kestrix/platform/Messages.h"
#include "pictavo/core/FieldNames.h"
#include "pictavo/core/ListText.h"

namespace Pictavo::Core {

using namespace Kestrix::Exif;

namespace {

void EnsureRow(TFieldTable& table, std::string_view name) {
    if (table.FindRow(name) == nullptr) {
        // A new row has no value or original, an empty default and no check. FindRow ignores ASCII
        // case, so an existing row that differs only in case is kept and no second row is added.
        table.AppendRow({std::string(name), std::nullopt, std::string(), std::nullopt, false});
    }
}

} // namespace

void EnsureStandardRows(TFieldTable& table) {
    for (const std::string_view name : {FullFileNameRow, FileNameRow, FilePathRow}) {
        EnsureRow(table, name);
    }
    for (const std::string_view name : ListedFieldNames()) {
        if (IsShownFieldName(name)) {
            EnsureRow(table, name);
        }
    }
}

TFieldRow& DefaultRow(TFieldTable& table, std::string_view fieldName) {
    if (!IsShownFieldName(fieldName)) {
        throw EPropertyError(Format(Consts::SUnknownProperty, std::string(fieldName)));
    }
    EnsureStandardRows(table);
    return *table.FindRow(fieldName);
}

void SetDefault(TFieldTable& table, std::string_view fieldName, const std::string& text) {
    TFieldRow& row = DefaultRow(table, fieldName);
    row.DefaultValue = text;
    // Giving a row a default also checks it.
    row.Checked = true;
}

void SetDefaultList(TFieldTable& table, std::string_view fieldName,
                    const std::vector<std::string>& elements) {
    SetDefault(table, fieldName, JoinListText(elements));
}

void SetChecked(TFieldTable& table, std::string_view fieldName, bool checked) {
    DefaultRow(table, fieldName).Checked = checked;
}

} // namespace Pictavo::Core
