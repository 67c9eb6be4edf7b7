// Editing the defaults of a field table without a file loaded: what
// `pictavo-cli defaults` does, and the rows a table starts with.
#pragma once

#include "pictavo/core/FieldTable.h"

#include <string>
#include <string_view>
#include <vector>

namespace Pictavo::Core {

// Appends the rows a first load would make that the table lacks, in the same
// order (the three file rows, then every shown listed field), unchecked, with
// an empty default and no value.
void EnsureStandardRows(TFieldTable& table);

// The row of a shown listed field; raises EPropertyError "Property %s does
// not exist" for any other name. Makes the standard rows first.
TFieldRow& DefaultRow(TFieldTable& table, std::string_view fieldName);

// Stores the default and checks the row. A list field takes its elements.
void SetDefault(TFieldTable& table, std::string_view fieldName, const std::string& text);
void SetDefaultList(TFieldTable& table, std::string_view fieldName,
                    const std::vector<std::string>& elements);
void SetChecked(TFieldTable& table, std::string_view fieldName, bool checked);

} // namespace Pictavo::Core
