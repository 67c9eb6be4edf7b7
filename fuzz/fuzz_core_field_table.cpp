// Reads a field-table file; a table that reads is written again and must then
// read back exactly, and the table operations must work on whatever it holds.
#include "pictavo/core/FieldTableFile.h"
#include "pictavo/core/Workflow.h"

#include <cstdlib>

using namespace Pictavo::Core;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TFieldTable table;
    try {
        table = ReadFieldTable({data, size}).Table;
    } catch (const EDataIncorrect&) {
        return 0;
    }
    // Widths and encodings are settled by one pass through the writer; from
    // then on the table must survive the file unchanged.
    const TFieldTableRead settled = ReadFieldTable(WriteFieldTable(table).Bytes);
    const TFieldTableRead again = ReadFieldTable(WriteFieldTable(settled.Table).Bytes);
    if (settled.Truncated || again.Truncated || again.Table.Rows() != settled.Table.Rows() ||
        settled.Table.RowCount() != table.RowCount()) {
        std::abort();
    }
    (void)PendingChanges(table);
    table.CopyColumn(TFieldColumn::fcDefaultValue, TFieldColumn::fcValue);
    table.ToggleChecked();
    table.Undo();
    return 0;
}
