/*
 * Prints an IIM run as an indented table for the text listing. The listing has a summary line with
 * the dataset count and encoding, then a header row, then one row per dataset with its
 * record:dataset id, length and shortened value. It ends with a hex line for any bytes after the
 * last dataset.
 */
#include "Dump.h"
#include "DumpDatasets.h"
#include "kestrix/iim/IIMDatasetIDs.h"
#include "kestrix/platform/Text.h"

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

std::string DatasetValue(const TIIMDataset& dataset, bool utf8) {
    // The marker is tested before the numeric check, so dataset 1:90 is shown by its meaning
    // rather than as text.
    if (IsUTF8Marker(dataset)) {
        return "ESC % G (text is UTF-8)";
    }
    if (IsNumericIPTCTag(dataset.Info.SectionID, dataset.Info.TagID)) {
        const std::optional<std::int64_t> number = IIMNumber(dataset);
        // Numeric datasets of a size IIMNumber does not decode, such as 3 bytes, are shown as hex.
        return number ? std::to_string(*number) : ShortHex(dataset.Data);
    }
    return ShortText(IIMText(dataset, utf8));
}

} // namespace

void DumpIPTC(std::span<const std::uint8_t> bytes, std::ostream& out, int indent) {
    const TIIMDatasetRun run = ReadIIMDatasets(bytes);
    out << Indent(indent) << "IPTC datasets: " << run.Datasets.size() << ", text "
        << (run.UTF8 ? "UTF-8" : "Windows-1252") << '\n';
    // The header row is written only when at least one row follows it.
    if (!run.Datasets.empty()) {
        out << Indent(indent + DumpIndentStep) << "dataset  length  value\n";
    }
    for (const TIIMDataset& dataset : run.Datasets) {
        const std::string id = Format("%d:%d", dataset.Info.SectionID, dataset.Info.TagID);
        out << Indent(indent + DumpIndentStep) << Format("%-7s  %6d  ", id, dataset.Info.DataSize)
            << DatasetValue(dataset, run.UTF8) << '\n';
    }
    // For example, 10 bytes whose datasets end at 7 report 3 bytes that are no dataset.
    if (run.End < bytes.size()) {
        out << Indent(indent + DumpIndentStep)
            << Format("%lld bytes after the last dataset are no dataset: ",
                      static_cast<long long>(bytes.size() - run.End))
            << ShortHex(bytes.subspan(run.End)) << '\n';
    }
}

} // namespace Pictavo::Cli
