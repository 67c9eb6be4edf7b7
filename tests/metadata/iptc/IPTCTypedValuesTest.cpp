/*
 * Tests the typed getters and setters of TIPTCSection: plain strings, two-byte words, one-digit
 * priorities, CCYYMMDD dates, a date paired with an HHMMSS±HHMM time, and lists of repeated or
 * paired datasets. The getters read the first dataset with the given number and report a missing
 * value when the bytes do not fit the format. The setters update datasets that already exist, add
 * new ones at the place Add chooses when there are none, and remove every dataset of the number
 * when given an empty or missing value. Fill writes raw text into each appended dataset and clears
 * the modified flag, and Texts reads the bytes back unconverted.
 */
#include "kestrix/BaseUtils.h"
#include "kestrix/IPTC.h"
#include "kestrix/TiffUtils.h"

#include <gtest/gtest.h>
#include <vector>

using namespace Kestrix::Exif;

namespace {

using Strings = std::vector<std::string>;

// Lists the dataset numbers in record order for comparing the layout after a setter has run.
std::vector<int> IDs(const TIPTCSection& section) {
    std::vector<int> ids;
    for (const TIPTCTag& tag : section) {
        ids.push_back(tag.GetID());
    }
    return ids;
}

// Reads each dataset's bytes unconverted, in record order, so the check sees exactly what a setter
// stored.
Strings Texts(const TIPTCSection& section) {
    Strings texts;
    for (const TIPTCTag& tag : section) {
        texts.push_back(tag.ReadUTF8String());
    }
    return texts;
}

// A record whose datasets hold the given texts, in that order.
void Fill(TIPTCSection& section, std::initializer_list<std::pair<TIPTCTagID, const char*>> tags) {
    for (const auto& [id, text] : tags) {
        section.Append(id).WriteRawString(text);
    }
    section.SetModified(false);
}

// Builds a TDateTime from calendar fields with zero milliseconds, to keep the expected values
// short.
TDateTime Moment(int y, int mo, int d, int h, int mi, int s) {
    return EncodeDateTime(y, mo, d, h, mi, s, 0);
}

} // namespace

// Reading a number that is absent gives an empty string; writing replaces only the first dataset
// of that number, while an empty string removes all of them.
TEST(IPTCTypedValues, StringValueUsesTheFirstDatasetAndEmptyTextRemovesAll) {
    TIPTCSection section(nullptr, 2);
    EXPECT_EQ(section.GetStringValue(80), "");
    Fill(section, {{5, "t"}, {80, "one"}, {80, "two"}, {90, "c"}});
    EXPECT_EQ(section.GetStringValue(80), "one");
    section.SetStringValue(80, "new");
    EXPECT_EQ(Texts(section), (Strings{"t", "new", "two", "c"}));
    // Both 80 datasets go, not just the first, leaving {5, 90}.
    section.SetStringValue(80, "");
    EXPECT_EQ(IDs(section), (std::vector<int>{5, 90}));
    // With no 85 present, the new dataset goes after 5, the last lower number, and before 90.
    section.SetStringValue(85, "title");
    EXPECT_EQ(IDs(section), (std::vector<int>{5, 85, 90}));
}

// SetWordValue stores the value as two big-endian bytes; GetWordValue accepts only a dataset of
// exactly two bytes and reports anything else as missing.
TEST(IPTCTypedValues, WordValueNeedsExactlyTwoBytes) {
    TIPTCSection section(nullptr, 1);
    EXPECT_TRUE(section.GetWordValue(0).MissingOrInvalid());
    section.SetWordValue(0, TWordTagValue(0x1234));
    EXPECT_EQ(section.GetTag(0).ReadUTF8String(), "\x12\x34");
    EXPECT_EQ(section.GetWordValue(0), TWordTagValue(0x1234));
    // Dataset 0 of record 1 is read as a number by GetAsString: 0x1234 is 4660.
    EXPECT_EQ(section.GetTag(0).GetAsString(), "4660");
    section.GetTag(0).SetDataSize(3);
    // Three bytes are not a word, so the value reads as missing even though the dataset exists.
    EXPECT_TRUE(section.GetWordValue(0).MissingOrInvalid());
    section.SetWordValue(0, TWordTagValue(7));
    EXPECT_EQ(section.Count(), 1) << "the existing dataset is updated";
    EXPECT_EQ(section.GetWordValue(0), TWordTagValue(7));
    // A missing value removes the dataset rather than writing anything.
    section.SetWordValue(0, TWordTagValue::CreateMissingOrInvalid());
    EXPECT_EQ(section.Count(), 0);
}

// A priority is stored as one ASCII digit: 1 is highest and 8 lowest, 9 user-defined and 0
// reserved; anything other than exactly one digit reads as ipTagMissing.
TEST(IPTCTypedValues, PrioritiesReadAndWriteTheirDigit) {
    struct Case {
        std::string Stored;
        TIPTCPriority Priority;
    };
    const Case cases[] = {
        {"8", TIPTCPriority::ipLowest},      {"7", TIPTCPriority::ipVeryLow},
        {"6", TIPTCPriority::ipLow},         {"5", TIPTCPriority::ipNormal},
        {"4", TIPTCPriority::ipNormalHigh},  {"3", TIPTCPriority::ipHigh},
        {"2", TIPTCPriority::ipVeryHigh},    {"1", TIPTCPriority::ipHighest},
        {"9", TIPTCPriority::ipUserDefined}, {"0", TIPTCPriority::ipReserved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TIPTCSection read(nullptr, 2);
        Fill(read, {{10, c.Stored.c_str()}});
        EXPECT_EQ(read.GetPriorityValue(10), c.Priority);
        TIPTCSection written(nullptr, 2);
        written.SetPriorityValue(10, c.Priority);
        EXPECT_EQ(written.GetTag(0).ReadUTF8String(), c.Stored);
    }
    // A letter, two digits, no bytes at all and a single NUL byte each fail the one-digit rule.
    for (const std::string& stored :
         {std::string("A"), std::string("55"), std::string(), std::string(1, '\0')}) {
        TIPTCSection section(nullptr, 2);
        section.Add(10).WriteRawString(stored);
        EXPECT_EQ(section.GetPriorityValue(10), TIPTCPriority::ipTagMissing);
    }
    TIPTCSection section(nullptr, 2);
    EXPECT_EQ(section.GetPriorityValue(10), TIPTCPriority::ipTagMissing);
    section.SetPriorityValue(10, TIPTCPriority::ipHigh);
    // Writing ipTagMissing removes the dataset that the previous line created.
    section.SetPriorityValue(10, TIPTCPriority::ipTagMissing);
    EXPECT_EQ(section.Count(), 0);
}

// A date is read from the first eight characters as CCYYMMDD, which must all be digits and name a
// real calendar day with a year of at least 1; any characters after the eighth are ignored.
TEST(IPTCTypedValues, DatesReadAsCCYYMMDD) {
    struct Case {
        const char* Stored;
        TDateTimeTagValue Expected;
    };
    // A default-constructed value is the missing value every failing case must match.
    const TDateTimeTagValue missing;
    const Case cases[] = {
        {"20230115", EncodeDate(2023, 1, 15)},
        {"2023011512", EncodeDate(2023, 1, 15)},
        {"20240229", EncodeDate(2024, 2, 29)},
        {"00010101", EncodeDate(1, 1, 1)},
        {"20230230", missing},
        {"20231301", missing},
        {"00000101", missing},
        {"2023011", missing},
        {"2023-1-5", missing},
        {" 2023011", missing},
        {"2023O115", missing},
        {"", missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        TIPTCSection section(nullptr, 2);
        Fill(section, {{55, c.Stored}});
        EXPECT_EQ(section.GetDateValue(55), c.Expected);
    }
    TIPTCSection section(nullptr, 2);
    EXPECT_TRUE(section.GetDateValue(55).MissingOrInvalid());
    // The year is written with four digits, so 987 becomes 0987.
    section.SetDateValue(55, Moment(987, 6, 5, 23, 59, 59));
    EXPECT_EQ(section.GetStringValue(55), "09870605") << "the time of day is dropped";
    // Writing a missing value removes the date dataset.
    section.SetDateValue(55, TDateTimeTagValue());
    EXPECT_EQ(section.Count(), 0);
}

// GetDateTimeValue joins a CCYYMMDD date with an HHMMSS±HHMM time. With AsUtc it subtracts the
// offset, so 10:15 at +01:00 gives 09:15 and may move the day, for example from the start of 1
// March 2024 back to 29 February; without it the time is taken as written. A time without a zone
// is used unchanged either way. A malformed time leaves just the date, and with no date dataset
// the time alone wraps within day 0 instead of changing the day.
TEST(IPTCTypedValues, DateTimeTakesTheOffsetOffAcrossMidnight) {
    struct Case {
        const char* Name;
        const char* Date; // nullptr: no date dataset
        const char* Time;
        bool AsUtc;
        TDateTimeTagValue Expected;
    };
    // Day 0 of TDateTime, on which a time that has no date dataset is placed.
    const TDateTime day0 = 0;
    const Case cases[] = {
        {"local time", "20240301", "101500+0100", false, Moment(2024, 3, 1, 10, 15, 0)},
        {"ahead of UTC", "20240301", "101500+0100", true, Moment(2024, 3, 1, 9, 15, 0)},
        {"behind UTC", "20240301", "101500-0230", true, Moment(2024, 3, 1, 12, 45, 0)},
        {"minutes borrow from hours", "20240301", "101000+0030", true,
         Moment(2024, 3, 1, 9, 40, 0)},
        {"back over midnight", "20240301", "003000+0100", true, Moment(2024, 2, 29, 23, 30, 0)},
        {"back over midnight, local", "20240301", "003000+0100", false,
         Moment(2024, 3, 1, 0, 30, 0)},
        {"forward over midnight", "20231231", "233000-0100", true, Moment(2024, 1, 1, 0, 30, 0)},
        {"forward over midnight, local", "20231231", "233000-0100", false,
         Moment(2023, 12, 31, 23, 30, 0)},
        {"before 1899", "18000101", "100000+0000", false, Moment(1800, 1, 1, 10, 0, 0)},
        {"before 1899, back over midnight", "18000101", "003000+0100", true,
         Moment(1799, 12, 31, 23, 30, 0)},
        {"no zone: as written", "20240301", "143947", true, Moment(2024, 3, 1, 14, 39, 47)},
        {"seven characters", "20240301", "1015001", false, EncodeDate(2024, 3, 1)},
        {"bad sign", "20240301", "101500*0100", false, EncodeDate(2024, 3, 1)},
        {"not digits", "20240301", "1015x0+0100", false, EncodeDate(2024, 3, 1)},
        {"hour 24", "20240301", "240000+0000", false, EncodeDate(2024, 3, 1)},
        {"minute 60", "20240301", "106000+0000", true, EncodeDate(2024, 3, 1)},
        {"time alone", nullptr, "235959-0000", false, day0 + EncodeTime(23, 59, 59, 0)},
        {"time alone, wrapped back", nullptr, "003000+0100", true, EncodeTime(23, 30, 0, 0)},
        {"time alone, wrapped forward", nullptr, "233000-0100", true, EncodeTime(0, 30, 0, 0)},
        {"time alone, no zone", nullptr, "101500", false, day0 + EncodeTime(10, 15, 0, 0)},
        {"nothing", nullptr, "1015", false, TDateTimeTagValue()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TIPTCSection section(nullptr, 2);
        if (c.Date) {
            section.Add(55).WriteRawString(c.Date);
        }
        section.Add(60).WriteRawString(c.Time);
        const TDateTimeTagValue value = section.GetDateTimeValue(55, 60, c.AsUtc);
        // On a mismatch the value is also printed as text, which is easier to read than a raw
        // TDateTime.
        EXPECT_EQ(value, c.Expected) << DateTimeToStr(value.FValue);
    }
}

// SetDateTimeValue writes the date as CCYYMMDD and the time as HHMMSS followed by a sign and the
// offset hours and minutes; false gives the minus sign and true the plus sign, and the part of a
// second below one is not written.
TEST(IPTCTypedValues, DateTimeWritesDateAndTimeWithTheOffset) {
    TIPTCSection section(nullptr, 2);
    section.SetDateTimeValue(55, 60, Moment(2024, 3, 1, 14, 5, 9) + 0.4 / 86400, false, 2, 30);
    EXPECT_EQ(section.GetStringValue(55), "20240301");
    EXPECT_EQ(section.GetStringValue(60), "140509-0230");
    // Read back as UTC, 14:05:09 at -02:30 has the offset taken off: 14:05:09 plus 2:30 is
    // 16:35:09.
    EXPECT_EQ(section.GetDateTimeValue(55, 60, true), Moment(2024, 3, 1, 16, 35, 9));
    section.SetDateTimeValue(55, 60, Moment(2024, 3, 1, 0, 0, 0), true, 0, 0);
    EXPECT_EQ(section.GetStringValue(60), "000000+0000");
    EXPECT_EQ(section.Count(), 2) << "the datasets are updated, not added";

    section.Add(5).WriteRawString("kept");
    // A missing value removes both the date and the time datasets and leaves others alone.
    section.SetDateTimeValue(55, 60, TDateTimeTagValue());
    EXPECT_EQ(IDs(section), (std::vector<int>{5}));
}

// Without an offset a new time takes the local zone, and a stored time keeps
// the zone it states, or its lack of one: a value read and written back leaves
// the bytes as they were.
TEST(IPTCTypedValues, DateTimeWithoutOffsetKeepsTheStoredZone) {
    // The expected zone is built from LocalUTCOffsetMinutes: an offset of -150 minutes, for
    // example, gives "-0230".
    TIPTCSection fresh(nullptr, 2);
    fresh.SetDateTimeValue(55, 60, Moment(2020, 7, 8, 9, 10, 11));
    const int offset = LocalUTCOffsetMinutes();
    const int magnitude = offset < 0 ? -offset : offset;
    EXPECT_EQ(fresh.GetStringValue(60),
              Format("091011%s%.2d%.2d", offset >= 0 ? "+" : "-", magnitude / 60, magnitude % 60));

    for (const char* stored : {"143947", "143947-0000", "143947+0530", "143947-0800"}) {
        SCOPED_TRACE(stored);
        TIPTCSection section(nullptr, 2);
        section.Add(55).WriteRawString("20240301");
        section.Add(60).WriteRawString(stored);
        // Reading with the default arguments and writing straight back must keep the stored text
        // exactly, zone or no zone.
        section.SetDateTimeValue(55, 60, section.GetDateTimeValue(55, 60));
        EXPECT_EQ(section.GetStringValue(60), stored);
        section.SetDateTimeValue(55, 60, Moment(2021, 1, 2, 3, 4, 5));
        EXPECT_EQ(section.GetStringValue(55), "20210102");
        // The characters after the first six are the zone, or an empty string for a stored time
        // that has none; a new value keeps them.
        EXPECT_EQ(section.GetStringValue(60), "030405" + std::string(stored).substr(6));
    }
}

// GetRepeatableValue collects the texts of every dataset with the number, in record order; the
// overload that fills a list appends to it unless asked to clear it first. SetRepeatableValue
// replaces the old datasets with one per string, grouped together where the first old one stood.
TEST(IPTCTypedValues, RepeatableValuesReplaceInPlace) {
    TIPTCSection section(nullptr, 2);
    Fill(section, {{5, "t"}, {25, "k1"}, {80, "b"}, {25, "k2"}});
    EXPECT_EQ(section.GetRepeatableValue(25), (Strings{"k1", "k2"}));
    Strings dest = {"old"};
    section.GetRepeatableValue(25, dest, false);
    EXPECT_EQ(dest, (Strings{"old", "k1", "k2"}));
    section.GetRepeatableValue(25, dest, true);
    EXPECT_EQ(dest, (Strings{"k1", "k2"}));

    // The two 25s were split by 80; the new ones sit together at index 1 and 2, ahead of 80, and
    // an empty string still makes a dataset, just with no bytes.
    section.SetRepeatableValue(25, Strings{"a", ""});
    EXPECT_EQ(IDs(section), (std::vector<int>{5, 25, 25, 80}));
    EXPECT_EQ(Texts(section), (Strings{"t", "a", "", "b"}));
    EXPECT_EQ(section.GetTag(2).GetDataSize(), 0);
    // An empty list removes every dataset of the number.
    section.SetRepeatableValue(25, Strings{});
    EXPECT_EQ(IDs(section), (std::vector<int>{5, 80}));
    EXPECT_TRUE(section.GetRepeatableValue(25).empty());
    section.SetRepeatableValue(25, Strings{"x", "y"});
    EXPECT_EQ(IDs(section), (std::vector<int>{5, 25, 25, 80})) << "placed after the last lower";
    // Number 1 is lower than any present, so it goes first.
    section.SetRepeatableValue(1, Strings{"z"});
    EXPECT_EQ(IDs(section), (std::vector<int>{1, 5, 25, 25, 80}));

    // A record's own values can be written back to it.
    section.SetRepeatableValue(25, section.GetRepeatableValue(25));
    EXPECT_EQ(section.GetRepeatableValue(25), (Strings{"x", "y"}));
}

// GetRepeatablePairs joins the i-th dataset of the first number with the i-th of the second, using
// '=' unless another separator is given, and uses an empty string for a side that runs out.
// SetRepeatablePairs splits each line at its first separator and writes the two halves as
// interleaved datasets where the first old one of the pair stood, removing the old ones.
TEST(IPTCTypedValues, PairsPadAndInterleave) {
    TIPTCSection section(nullptr, 2);
    Fill(section, {{26, "A"}, {26, "B"}, {27, "x"}});
    Strings lines = {"stale"};
    // Two 26s against one 27, so "B" has nothing to pair with and gets an empty side.
    section.GetRepeatablePairs(26, 27, lines, true);
    EXPECT_EQ(lines, (Strings{"A=x", "B="}));
    // Without clearing, the swapped pairs are appended after the earlier lines.
    section.GetRepeatablePairs(27, 26, lines, false, ':');
    EXPECT_EQ(lines, (Strings{"A=x", "B=", "x:A", ":B"}));

    TIPTCSection other(nullptr, 2);
    Fill(other, {{5, "t"}, {26, "old"}, {90, "c"}, {27, "old"}});
    // As the expectations show, a line without a separator ("C") is dropped, and empty halves are
    // not written, so "B" pairs with the "y" from "=y"; "D=e=f" splits only at the first '='.
    other.SetRepeatablePairs(26, 27, Strings{"A=x", "B=", "C", "=y", "D=e=f"});
    EXPECT_EQ(IDs(other), (std::vector<int>{5, 26, 27, 26, 27, 26, 27, 90}));
    EXPECT_EQ(Texts(other), (Strings{"t", "A", "x", "B", "y", "D", "e=f", "c"}));

    TIPTCSection fresh(nullptr, 2);
    Fill(fresh, {{5, "t"}, {90, "c"}});
    // With neither number present, the pair goes where Add would put it: after 5 and before 90.
    fresh.SetRepeatablePairs(80, 85, Strings{"Ann:Editor"}, ':');
    EXPECT_EQ(IDs(fresh), (std::vector<int>{5, 80, 85, 90}));
    // An empty list removes both numbers.
    fresh.SetRepeatablePairs(80, 85, Strings{});
    EXPECT_EQ(IDs(fresh), (std::vector<int>{5, 90}));
}
