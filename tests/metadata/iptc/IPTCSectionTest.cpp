/*
 * Exercises an IPTC record (TIPTCSection) and its datasets (TIPTCTag): where Add and Insert put a
 * dataset by its number, when the definitely-sorted flag survives Insert, Move, Sort and number
 * changes, how Find relies on that flag, and which edits set the modified flag. Each test builds
 * an ownerless record, mostly record number 2, through Fill, which appends datasets and then
 * clears the modified flag so that a later true reading comes from the call under test. The text
 * test adds a TTestIPTCOwner whose UTF8 field decides how WriteString and ReadString convert, and
 * the last test checks GetAsString and SetAsString by record and dataset number.
 */
#include "kestrix/BaseUtils.h"
#include "kestrix/IPTC.h"
#include "kestrix/TiffUtils.h"
#include "support/IPTCOwner.h"

#include <gtest/gtest.h>
#include <vector>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

// Collects the dataset numbers in iteration order, so a whole record's layout can be checked with
// one EXPECT_EQ.
std::vector<int> IDs(const TIPTCSection& section) {
    std::vector<int> ids;
    for (const TIPTCTag& tag : section) {
        ids.push_back(tag.GetID());
    }
    return ids;
}

// A record holding `ids` in that order, with the flags as a loader leaves them.
void Fill(TIPTCSection& section, std::initializer_list<TIPTCTagID> ids) {
    for (const TIPTCTagID id : ids) {
        section.Append(id);
    }
    // Clearing the flag here means that a true GetModified later in a test comes from the call
    // under test and not from filling.
    section.SetModified(false);
}

} // namespace

// Add scans the whole list and puts the new dataset right after the last one with a lower number,
// so it lands before any equal numbers and, in an unsorted record, may land mid-list: with {80, 5,
// 120} and 25, the last lower number is 5 at index 1, so 25 goes to index 2. Number 0 has no lower
// number, yet it is appended at the end rather than placed first.
TEST(IPTCSection, AddPlacesEachNumberAfterTheLastLowerOne) {
    struct Case {
        const char* Name;
        std::initializer_list<TIPTCTagID> Before;
        TIPTCTagID Added;
        std::vector<int> After;
        int Index;
    };
    const Case cases[] = {
        {"empty record", {}, 25, {25}, 0},
        {"between", {5, 80}, 25, {5, 25, 80}, 1},
        {"at the end", {5, 25}, 80, {5, 25, 80}, 2},
        {"at the start", {25, 80}, 5, {5, 25, 80}, 0},
        {"before equal numbers", {5, 25, 25, 80}, 25, {5, 25, 25, 25, 80}, 1},
        {"unsorted: after the last lower one", {80, 5, 120}, 25, {80, 5, 25, 120}, 2},
        {"dataset 0 goes to the end", {5, 25}, 0, {5, 25, 0}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from a fresh ownerless record, so no flag or dataset leaks from one
        // case into the next.
        TIPTCSection section(nullptr, 2);
        Fill(section, c.Before);
        TIPTCTag& added = section.Add(c.Added);
        EXPECT_EQ(IDs(section), c.After);
        // The returned reference is the dataset inside the record, so its index is where it
        // landed, it points back to this section, and it holds no bytes yet.
        EXPECT_EQ(added.GetIndex(), c.Index);
        EXPECT_EQ(added.GetSection(), &section);
        EXPECT_EQ(added.GetDataSize(), 0);
        EXPECT_EQ(added.GetData(), nullptr);
        // Add marks the record modified even though Fill has just cleared the flag.
        EXPECT_TRUE(section.GetModified());
    }
}

// The flag stays set while every Add or Insert keeps the numbers non-decreasing; a number out of
// order clears it, and Find then has to scan the whole list.
TEST(IPTCSection, InsertKeepsTheSortedFlagOnlyForInOrderInsertions) {
    TIPTCSection section(nullptr, 2);
    EXPECT_FALSE(section.GetDefinitelySorted()) << "a new record is not known to be sorted";
    Fill(section, {5, 25});
    // Sort is what sets the flag, since a filled record is not known to be sorted.
    section.Sort();
    ASSERT_TRUE(section.GetDefinitelySorted());
    section.Add(25);
    section.Add(80);
    // A 5 put before the existing 5 keeps the order non-decreasing, so the flag holds.
    section.Insert(0, 5);
    EXPECT_TRUE(section.GetDefinitelySorted());
    // Number 0 is appended after 80, which breaks the order and clears the flag.
    section.Add(0);
    EXPECT_EQ(IDs(section), (std::vector<int>{5, 5, 25, 25, 80, 0}));
    EXPECT_FALSE(section.GetDefinitelySorted());
    TIPTCTag* found = nullptr;
    // With the flag cleared, Find does not stop at 80 and reaches the 0 at the last index, 5.
    ASSERT_TRUE(section.Find(0, found));
    EXPECT_EQ(found->GetIndex(), 5);

    TIPTCSection other(nullptr, 2);
    Fill(other, {5, 25});
    other.Sort();
    // Putting 20 after 25 is out of order, so the flag is cleared.
    other.Insert(2, 20);
    EXPECT_FALSE(other.GetDefinitelySorted());
    // The record holds 3 datasets here, so index 4 is refused with EListError, as is a negative
    // index.
    EXPECT_THROW(other.Insert(4, 1), EListError);
    EXPECT_THROW(other.Insert(-1, 1), EListError);
}

// While the flag is clear Find scans every dataset; once it is set, Find stops at the first number
// above the one sought and reports no match, even when the record is not in fact sorted.
TEST(IPTCSection, FindStopsAtAHigherNumberOnlyWhileSorted) {
    TIPTCSection section(nullptr, 2);
    Fill(section, {5, 25, 120, 25});
    TIPTCTag* found = nullptr;
    // Not known to be sorted: the whole list is scanned.
    ASSERT_TRUE(section.Find(25, found));
    // Of the two 25s, Find returns the one that comes first.
    EXPECT_EQ(found->GetIndex(), 1) << "the first dataset of that number";
    ASSERT_TRUE(section.Find(120, found));
    // Claimed sorted although it is not: the scan stops at 120.
    section.SetDefinitelySorted(true);
    section.GetTag(1).SetDataSize(0); // no number change: flag stays
    // Move clears the flag whatever it moves: taking 25 from index 1 and putting it at 3 gives {5,
    // 120, 25, 25}.
    section.Move(1, 3);
    EXPECT_FALSE(section.GetDefinitelySorted());
    section.SetDefinitelySorted(true);
    EXPECT_EQ(IDs(section), (std::vector<int>{5, 120, 25, 25}));
    // The scan stops at 120 before it reaches either 25, so Find fails and sets the out pointer to
    // null instead of leaving the last match in it.
    EXPECT_FALSE(section.Find(25, found));
    EXPECT_EQ(found, nullptr);
    // 5 is below 7 and 120 is above it, so the scan ends there without a match.
    EXPECT_FALSE(section.Find(7, found));
    EXPECT_EQ(found, nullptr);
}

// Sort keeps datasets with equal numbers in their earlier order, which the "first" and "second"
// texts make visible, and it does nothing when the flag already says the record is sorted.
TEST(IPTCSection, SortOrdersStablyAndOnlyWhenNotKnownSorted) {
    TIPTCSection section(nullptr, 2);
    Fill(section, {120, 25, 5, 25});
    section.GetTag(1).WriteRawString("first");
    section.GetTag(3).WriteRawString("second");
    // The writes above mark the record modified, so the flag is cleared to show that Sort marks it
    // too.
    section.SetModified(false);
    section.Sort();
    EXPECT_EQ(IDs(section), (std::vector<int>{5, 25, 25, 120}));
    EXPECT_EQ(section.GetTag(1).ReadUTF8String(), "first");
    EXPECT_EQ(section.GetTag(2).ReadUTF8String(), "second");
    EXPECT_TRUE(section.GetModified());
    EXPECT_TRUE(section.GetDefinitelySorted());
    EXPECT_TRUE(section.TagExists(25));
    section.SetModified(false);
    section.Sort();
    EXPECT_FALSE(section.GetModified()) << "sorting a known-sorted record is a no-op";
    // Changing a dataset's number through the dataset reaches its record: the sorted flag is
    // cleared and the record is marked modified.
    section.GetTag(0).SetID(200);
    EXPECT_FALSE(section.GetDefinitelySorted()) << "a number change clears the flag";
    EXPECT_TRUE(section.GetModified());
}

// Remove deletes every dataset whose number matches and returns the lowest index it deleted, or -1
// when nothing matched, leaving the modified flag untouched in that case.
TEST(IPTCSection, RemoveReturnsTheSmallestDeletedPosition) {
    TIPTCSection section(nullptr, 2);
    Fill(section, {5, 25, 80, 25, 90, 80});
    EXPECT_EQ(section.Remove(7), -1);
    EXPECT_FALSE(section.GetModified());
    // From {5, 25, 80, 25, 90, 80}, the 80s and the 90 sit at indexes 2, 4 and 5, so Remove
    // returns 2.
    EXPECT_EQ(section.Remove(TIPTCTagIDs{80, 90}), 2);
    EXPECT_EQ(IDs(section), (std::vector<int>{5, 25, 25}));
    EXPECT_TRUE(section.GetModified());
    // The two 25s are at indexes 1 and 2, so Remove returns 1.
    EXPECT_EQ(section.Remove(25), 1);
    EXPECT_EQ(IDs(section), (std::vector<int>{5}));
    EXPECT_TRUE(section.GetDefinitelySorted()) << "one dataset left is trivially sorted";
    section.Clear();
    EXPECT_EQ(section.Count(), 0);
    // After Clear there is no index 0, and GetTag throws EListError instead of returning anything.
    EXPECT_THROW(section.GetTag(0), EListError);
}

// Move takes the dataset out first and then puts it at the target index of the shortened list:
// moving index 0 of {1, 2, 3, 4} to 2 gives {2, 3, 1, 4}.
TEST(IPTCSection, MoveAndIndexReorder) {
    TIPTCSection section(nullptr, 2);
    Fill(section, {1, 2, 3, 4});
    section.Move(0, 2);
    EXPECT_EQ(IDs(section), (std::vector<int>{2, 3, 1, 4}));
    section.Move(3, 0);
    EXPECT_EQ(IDs(section), (std::vector<int>{4, 2, 3, 1}));
    // SetIndex on a dataset moves it within its record in the same way: the 1 at index 3 goes to
    // index 1.
    section.GetTag(3).SetIndex(1);
    EXPECT_EQ(IDs(section), (std::vector<int>{4, 1, 2, 3}));
    EXPECT_TRUE(section.GetModified());
    section.SetModified(false);
    // A move to the same index changes nothing and does not mark the record modified.
    section.Move(2, 2);
    EXPECT_FALSE(section.GetModified());
    // Index 4 is past the end of a list of four; the move throws and the order stays as it was.
    EXPECT_THROW(section.Move(0, 4), EListError);
    EXPECT_EQ(IDs(section), (std::vector<int>{4, 1, 2, 3}));
}

// Deleting a dataset through itself takes it out of its record; a dataset made on its own has no
// record, so Delete and SetIndex do nothing and its index stays -1.
TEST(IPTCSection, DeletingADatasetThroughItselfUpdatesTheRecord) {
    TIPTCSection section(nullptr, 2);
    Fill(section, {25, 5, 80});
    section.GetTag(1).Delete();
    EXPECT_EQ(IDs(section), (std::vector<int>{25, 80}));
    EXPECT_TRUE(section.GetModified());
    TIPTCTag detached(5);
    detached.Delete(); // belongs to this scope; nothing happens
    EXPECT_EQ(detached.GetIndex(), -1);
    detached.SetIndex(3);
    EXPECT_EQ(detached.GetIndex(), -1);
}

// Only record numbers 1 to 9 are accepted; the constructor throws ERangeError for 0 and for 10.
TEST(IPTCSection, RecordNumbersOutsideOneToNineAreRefused) {
    EXPECT_THROW(TIPTCSection(nullptr, 0), ERangeError);
    EXPECT_THROW(TIPTCSection(nullptr, 10), ERangeError);
    TIPTCSection section(nullptr, 9);
    EXPECT_EQ(section.GetID(), 9);
}

// A change reaches the record through the dataset only when the size, number or bytes really
// change; setting the same size or number leaves the modified flag clear.
TEST(IPTCTag, ChangesMarkTheRecordModified) {
    TIPTCSection section(nullptr, 2);
    Fill(section, {25});
    TIPTCTag& tag = section.GetTag(0);
    const std::vector<std::uint8_t> bytes = {1, 2, 3};
    tag.UpdateData(bytes);
    EXPECT_TRUE(section.GetModified());
    section.SetModified(false);
    tag.SetDataSize(3);
    tag.SetID(25);
    EXPECT_FALSE(section.GetModified()) << "no change, no mark";
    // Growing pads with zero bytes, so 3 bytes grow to 5 with two zeros at the end.
    tag.SetDataSize(5);
    EXPECT_EQ(tag.ReadUTF8String(), std::string("\x01\x02\x03\0\0", 5));
    tag.SetDataSize(2);
    EXPECT_EQ(tag.ReadUTF8String(), "\x01\x02");
    EXPECT_THROW(tag.SetDataSize(-1), ERangeError);
    const std::uint8_t other[] = {9, 8, 7};
    // UpdateDataInPlace copies only as many bytes as the dataset holds, so just 9 and 8 of the
    // three are taken.
    tag.UpdateDataInPlace(other);
    EXPECT_EQ(tag.ReadUTF8String(), "\x09\x08") << "the size is kept";
    // The overload that takes a count resizes to that count before copying.
    tag.UpdateData(3, other);
    EXPECT_EQ(tag.ReadUTF8String(), "\x09\x08\x07");
    EXPECT_TRUE(section.GetModified());
}

TEST(IPTCTag, AssignCopiesNumberAndBytes) {
    TIPTCSection section(nullptr, 2);
    // Sorting the empty record sets the flag, so that a cleared flag after Assign shows the number
    // change reached the record.
    section.Sort();
    TIPTCTag& tag = section.Add(25);
    tag.WriteRawString("old");
    TIPTCTag source(80);
    source.WriteRawString("new");
    tag.Assign(&source);
    EXPECT_EQ(tag.GetID(), 80);
    EXPECT_EQ(tag.ReadUTF8String(), "new");
    EXPECT_FALSE(section.GetDefinitelySorted()) << "the number change is reported";
    EXPECT_EQ(source.ReadUTF8String(), "new");
    // Assigning null empties the bytes but keeps the number 80.
    tag.Assign(nullptr);
    EXPECT_EQ(tag.GetID(), 80);
    EXPECT_EQ(tag.GetDataSize(), 0);
}

// With the owner's UTF8 set, WriteString and ReadString pass UTF-8 through unchanged; with it
// clear, WriteString converts to a one-byte-per-character encoding, storing '?' for a character
// that has no such byte, and ReadString converts back, while ReadUTF8String and WriteRawString
// handle the stored bytes as they are.
TEST(IPTCTag, TextFollowsTheOwnersEncoding) {
    TTestIPTCOwner owner;
    TIPTCSection section(&owner, 2);
    TIPTCTag& tag = section.Add(120);
    tag.WriteString("caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(tag.ReadUTF8String(), "caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(tag.ReadString(), "caf\xC3\xA9 \xE2\x82\xAC");
    owner.UTF8 = false;
    EXPECT_EQ(tag.ReadString(), "caf\xC3\x83\xC2\xA9 \xC3\xA2\xE2\x80\x9A\xC2\xAC")
        << "the same bytes as Windows-1252";
    tag.WriteString("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD");
    // The stored bytes are now the one-byte form; the last character could not be held, so it
    // became '?'.
    EXPECT_EQ(tag.ReadUTF8String(), "caf\xE9 \x80 ?");
    EXPECT_EQ(tag.ReadString(), "caf\xC3\xA9 \xE2\x82\xAC ?");
    owner.UTF8 = true;
    EXPECT_EQ(tag.ReadString(), "caf\xEF\xBF\xBD \xEF\xBF\xBD ?") << "bad UTF-8 becomes U+FFFD";
    tag.WriteRawString("\xFF\xFE");
    EXPECT_EQ(tag.ReadUTF8String(), "\xFF\xFE");
    tag.WriteString("");
    EXPECT_EQ(tag.GetDataSize(), 0);

    // A record without an owner, and a dataset without a record, convert the same way as an owner
    // whose UTF8 is false: the two UTF-8 bytes are stored as one byte.
    TIPTCSection ownerless(nullptr, 2);
    TIPTCTag& legacy = ownerless.Add(120);
    legacy.WriteString("\xC3\xA9");
    EXPECT_EQ(legacy.ReadUTF8String(), "\xE9");
    TIPTCTag detached(120);
    detached.WriteString("\xC3\xA9");
    EXPECT_EQ(detached.ReadUTF8String(), "\xE9");
}

// GetAsString reads certain datasets as big-endian integers sized by their byte count, for example
// record 1 dataset 20 as an unsigned 16-bit number (FF FE gives 65534) and dataset 22 as a signed
// 32-bit one (FF FF FF FE gives -2); other numbers, including 2:25 and 7:0, come back as the raw
// bytes.
TEST(IPTCTag, NumericDatasetsReadAndWriteNumbers) {
    struct Case {
        TIPTCSectionID Section;
        TIPTCTagID Tag;
        std::string Bytes;
        std::string Text;
    };
    const Case cases[] = {
        {1, 0, std::string("\x04", 1), "4"},
        {1, 20, std::string("\xFF\xFE", 2), "65534"},
        {1, 22, std::string("\xFF\xFF\xFF\xFE", 4), "-2"},
        {1, 120, std::string("\x00\x00\x01\x00", 4), "256"},
        {1, 122, "abc", "abc"},
        {2, 0, std::string("\x00\x04", 2), "4"},
        {2, 25, std::string("\x00\x04", 2), std::string("\x00\x04", 2)},
        {1, 90, "5", "5"},
        {7, 0, "x", "x"},
    };
    for (const auto& c : cases) {
        // The trace names the case as record:dataset, for example "1:20".
        SCOPED_TRACE(std::to_string(c.Section) + ":" + std::to_string(c.Tag));
        TIPTCSection section(nullptr, c.Section);
        TIPTCTag& tag = section.Add(c.Tag);
        tag.WriteRawString(c.Bytes);
        EXPECT_EQ(tag.GetAsString(), c.Text);
    }

    TIPTCSection envelope(nullptr, 1);
    TIPTCTag& number = envelope.Add(20);
    number.WriteRawString(std::string("\x00\x00\x00\x07", 4));
    // 65537 is 0x10001; only its low 16 bits fit the two bytes that dataset 20 takes, giving 00
    // 01, and the old four-byte value is replaced.
    number.SetAsString("65537");
    EXPECT_EQ(number.ReadUTF8String(), std::string("\x00\x01", 2)) << "two bytes, low 16 bits";
    // Text that is not a number throws EConvertError and leaves the stored bytes as they were.
    EXPECT_THROW(number.SetAsString("twelve"), EConvertError);
    EXPECT_EQ(number.ReadUTF8String(), std::string("\x00\x01", 2));
    TIPTCTag& text = envelope.Add(5);
    // Dataset 5 of record 1 is not numeric, so the same text is stored as is.
    text.SetAsString("twelve");
    EXPECT_EQ(text.ReadUTF8String(), "twelve");
}
