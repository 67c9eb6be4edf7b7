// Reads a run of IIM datasets into records, exercises the typed views, writes
// the records back and checks that what was written reads back the same.
#include "kestrix/IPTC.h"
#include "support/IPTCOwner.h"

#include <array>
#include <cstdlib>
#include <memory>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

using TRecords = std::array<std::unique_ptr<TIPTCSection>, 9>;

// Makes nine empty records sharing one owner, numbered 1 to 9; Load finds the record for section n
// at index n - 1.
TRecords MakeRecords(TTestIPTCOwner& owner) {
    TRecords records;
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i] = std::make_unique<TIPTCSection>(&owner, static_cast<TIPTCSectionID>(i + 1));
    }
    return records;
}

void Load(TStream& stream, TRecords& records) {
    TIPTCTagInfo info;
    while (TryReadIIMDatasetHeader(stream, info)) {
        // Each header read adds a tag to the record at SectionID - 1 and fills it from the next
        // DataSize bytes of the stream.
        records[info.SectionID - 1]->Append(info.TagID).UpdateData(info.DataSize, stream);
    }
}

std::vector<std::uint8_t> Save(const TRecords& records) {
    TMemoryStream stream;
    for (const auto& record : records) {
        // Records are written in order 1 to 9 into one memory stream.
        WriteIIMDatasets(stream, *record);
    }
    return stream.TakeBytes();
}

void ExerciseViews(TIPTCSection& record) {
    for (const TIPTCTag& tag : record) {
        (void)tag.GetAsString();
        (void)record.GetPriorityValue(tag.GetID());
        (void)record.GetWordValue(tag.GetID());
        (void)record.GetDateTimeValue(tag.GetID(), static_cast<TIPTCTagID>(tag.GetID() + 5), true);
    }
    std::vector<std::string> pairs;
    // Reads the pairs of datasets 26 and 27, then writes them straight back.
    record.GetRepeatablePairs(26, 27, pairs, true);
    record.SetRepeatablePairs(26, 27, pairs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TTestIPTCOwner owner;
    // The low bit of the first input byte turns UTF-8 on; an empty input leaves it off.
    owner.UTF8 = size > 0 && (data[0] & 1) != 0;
    TUserMemoryStream input(data, size);
    TRecords records = MakeRecords(owner);
    Load(input, records);
    const std::vector<std::uint8_t> saved = Save(records);

    TMemoryStream again(saved);
    TRecords reread = MakeRecords(owner);
    Load(again, reread);
    // The saved bytes must be read to their end and save again to the same bytes, or the run
    // aborts.
    if (again.BytesLeft() != 0 || Save(reread) != saved) {
        std::abort();
    }
    // Views and sorting run after the round-trip check, so they cannot change what was compared.
    for (auto& record : reread) {
        ExerciseViews(*record);
        record->Sort();
    }
    return 0;
}
