/*
 * Checks how EXIF date-time text tags and their sub-second companion tags are read into and
 * written from TDateTimeTagValue through sections of a TTestExifOwner. Each test takes fresh
 * sections from the owner, fills raw ASCII bytes with SetASCIIBytes, then calls GetDateTimeValue
 * or SetDateTimeValue with a main tag ID and a sub-second tag ID. Sub-second text is looked up
 * only in the owner's details section, whichever section holds the main text. Writing depends on
 * the owner's AlwaysWritePreciseTimes flag and on whether the sub-second tag already exists. The
 * last test runs writers on several threads at once.
 */
#include "kestrix/BaseUtils.h"
#include "kestrix/Exif.h"
#include "kestrix/TiffUtils.h"
#include "support/ExifOwner.h"
#include "support/TiffBytes.h"

#include <atomic>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

using TKind = TExifSectionKind;
using TType = TTiffDataType;

// The main and sub-second tag pair that most cases use; both are stored in the details section.
constexpr TTiffTagID MainID = TagIDs::ttDateTimeOriginal;
constexpr TTiffTagID SubSecsID = TagIDs::ttSubsecTimeOriginal;

// Thin wrapper that keeps the tables short; the result converts to a TDateTimeTagValue wherever
// one is expected.
TDateTime At(int year, int month, int day, int hour, int minute, int second, int ms) {
    return EncodeDateTime(year, month, day, hour, minute, second, ms);
}

// Stores the bytes as an ASCII tag whose element count is the byte count, so a trailing NUL passed
// in is counted too. The reference dynamic_cast throws std::bad_cast if the section is not a
// TExtendableExifSection.
void SetASCIIBytes(TExifSection& section, TTiffTagID id, const std::string& bytes) {
    auto& extendable = dynamic_cast<TExtendableExifSection&>(section);
    extendable.AddOrUpdate(id, TType::tdAscii, static_cast<std::int32_t>(bytes.size()),
                           bytes.data());
}

} // namespace

TEST(ExifDateTime, ReadingMainTextAndSubSeconds) {
    // Each case stores one main text and, optionally, one sub-second text, then checks the
    // combined value.
    struct Case {
        const char* Name;
        std::string Main;                  // ASCII bytes, NUL included
        std::optional<std::string> SubSec; // ASCII bytes, NUL included
        std::optional<TDateTime> Expected; // missing when empty
    };
    // Nineteen characters in the form YYYY:MM:DD HH:MM:SS, followed by a NUL.
    const std::string main = std::string("2014:05:06 07:08:09") + '\0';
    // Sub-second digits are read as a decimal fraction: "5" gives 500 ms, "05" gives 50 ms, and
    // "123456" keeps only its first three digits, giving 123 ms. Sub-second text that is empty or
    // not digits leaves the milliseconds at zero and keeps the main value. A main text with wrong
    // separators, an out-of-range field, a wrong length, blanks or letters makes the whole value
    // missing.
    const Case cases[] = {
        {"no sub-seconds", main, std::nullopt, At(2014, 5, 6, 7, 8, 9, 0)},
        {"one digit is tenths", main, std::string("5\0", 2), At(2014, 5, 6, 7, 8, 9, 500)},
        {"two digits", main, std::string("05\0", 3), At(2014, 5, 6, 7, 8, 9, 50)},
        {"beyond three digits dropped", main, std::string("123456\0", 7),
         At(2014, 5, 6, 7, 8, 9, 123)},
        {"NUL-padded text", main, std::string("5\0\0\0", 4), At(2014, 5, 6, 7, 8, 9, 500)},
        {"no text before NUL", main, std::string("\0\0", 2), At(2014, 5, 6, 7, 8, 9, 0)},
        {"bad sub-seconds ignored", main, std::string("ab\0", 3), At(2014, 5, 6, 7, 8, 9, 0)},
        {"sub-seconds across midnight", std::string("2014:05:06 23:59:59") + '\0',
         std::string("999\0", 4), At(2014, 5, 6, 23, 59, 59, 999)},
        {"no terminator", "2014:05:06 07:08:09", std::nullopt, At(2014, 5, 6, 7, 8, 9, 0)},
        {"dashes", std::string("2014-05-06 07:08:09") + '\0', std::nullopt, std::nullopt},
        {"invalid month", std::string("2014:13:06 07:08:09") + '\0', std::nullopt, std::nullopt},
        {"invalid hour", std::string("2014:05:06 24:08:09") + '\0', std::nullopt, std::nullopt},
        {"too short", std::string("2014:05:06 07:08:9") + '\0', std::nullopt, std::nullopt},
        {"blanks for unknown", std::string(19, ' ') + '\0', std::nullopt, std::nullopt},
        {"letters", std::string("2014:05:06 07:xx:09") + '\0', std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new owner per case, so no tag from an earlier case is left behind.
        TTestExifOwner owner;
        TExifSection& details = owner.GetSection(TKind::esDetails);
        SetASCIIBytes(details, MainID, c.Main);
        if (c.SubSec) {
            SetASCIIBytes(details, SubSecsID, *c.SubSec);
        }
        // Reads the main text and adds the sub-second fraction found in the owner's details
        // section.
        const TDateTimeTagValue value = details.GetDateTimeValue(MainID, SubSecsID);
        if (!c.Expected) {
            EXPECT_TRUE(value.MissingOrInvalid());
            continue;
        }
        ASSERT_FALSE(value.MissingOrInvalid());
        // Compares the decoded date and time fields rather than the raw floating value.
        EXPECT_EQ(DecodeDateTime(value.FValue), DecodeDateTime(*c.Expected));
    }
}

// With the main text in the general section, the sub-second value still comes from the details
// section, even if the general section holds a tag with the same ID.
TEST(ExifDateTime, SubSecondsComeFromTheDetailsSectionOnly) {
    TTestExifOwner owner;
    TExifSection& general = owner.GetSection(TKind::esGeneral);
    SetASCIIBytes(general, TagIDs::ttDateTime, std::string("2014:05:06 07:08:09") + '\0');
    SetASCIIBytes(general, TagIDs::ttSubsecTime, std::string("5\0", 2));
    // The "5" stored in the general section is ignored, so the milliseconds stay 0.
    EXPECT_EQ(DecodeTime(general.GetDateTimeValue(TagIDs::ttDateTime, TagIDs::ttSubsecTime).FValue)
                  .MilliSecond,
              0);
    SetASCIIBytes(owner.GetSection(TKind::esDetails), TagIDs::ttSubsecTime, std::string("25\0", 3));
    // Now the details section holds "25", which reads as 250 ms.
    EXPECT_EQ(DecodeTime(general.GetDateTimeValue(TagIDs::ttDateTime, TagIDs::ttSubsecTime).FValue)
                  .MilliSecond,
              250);
    // A sub-second ID of 0 turns the lookup off, even though the details section holds a value.
    EXPECT_EQ(DecodeTime(general.GetDateTimeValue(TagIDs::ttDateTime, 0).FValue).MilliSecond, 0);
    // A section without owner has no sub-seconds to look at.
    TExtendableExifSection loose(nullptr, TExifSectionKindEx::esDetails);
    SetASCIIBytes(loose, MainID, std::string("2014:05:06 07:08:09") + '\0');
    SetASCIIBytes(loose, SubSecsID, std::string("5\0", 2));
    EXPECT_EQ(DecodeTime(loose.GetDateTimeValue(MainID, SubSecsID).FValue).MilliSecond, 0);
}

// Writes one value through SetDateTimeValue and checks the texts left in the general and details
// sections.
TEST(ExifDateTime, Writing) {
    struct Case {
        const char* Name;
        TDateTimeTagValue Value;
        // Whether the details section already holds a sub-second tag before the write.
        bool SubSecTagBefore;
        // Copied into the owner; when set, the writer creates the sub-second tag if there is none.
        bool AlwaysWritePreciseTimes;
        std::optional<std::string> Main;   // empty: removed
        std::optional<std::string> SubSec; // empty: absent
    };
    // The 5 ms part is written as the three-digit text "005".
    const TDateTimeTagValue value = At(2014, 5, 6, 7, 8, 9, 5);
    // A sub-second tag is written only when it already exists or AlwaysWritePreciseTimes is on. A
    // missing value removes both tags, and zero writes nineteen blanks with "000". In the last
    // case, 23:59:59.999 plus 0.6 ms rounds up to a whole second and carries through every field
    // into 2015.
    const Case cases[] = {
        {"sub-second tag there", value, true, false, "2014:05:06 07:08:09", "005"},
        {"sub-second tag made", value, false, true, "2014:05:06 07:08:09", "005"},
        {"no sub-second tag", value, false, false, "2014:05:06 07:08:09", std::nullopt},
        {"missing removes both", TDateTimeTagValue(), true, true, std::nullopt, std::nullopt},
        {"before year 1 is missing", TDateTimeTagValue(-693594.0), true, false, std::nullopt,
         std::nullopt},
        {"zero is unknown", TDateTimeTagValue(0.0), true, false, std::string(19, ' '), "000"},
        {"rounding into the next second", At(2014, 12, 31, 23, 59, 59, 999) + 0.6 / MSecsPerDay,
         true, false, "2015:01:01 00:00:00", "000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestExifOwner owner;
        owner.AlwaysWritePreciseTimes = c.AlwaysWritePreciseTimes;
        TExifSection& general = owner.GetSection(TKind::esGeneral);
        TExifSection& details = owner.GetSection(TKind::esDetails);
        // The main text starts as "x", so each case shows whether the writer replaced it or
        // removed it.
        SetASCIIBytes(general, TagIDs::ttDateTime, "x");
        if (c.SubSecTagBefore) {
            // Of another type first: the writer makes it ASCII.
            details.SetWordValue(TagIDs::ttSubsecTime, 0, 1);
        }
        // The main tag goes to the general section, while the sub-second tag goes to the details
        // section of the same owner.
        general.SetDateTimeValue(TagIDs::ttDateTime, TagIDs::ttSubsecTime, c.Value);
        std::string text;
        EXPECT_EQ(general.TryGetStringValue(TagIDs::ttDateTime, text), c.Main.has_value());
        if (c.Main) {
            EXPECT_EQ(text, *c.Main);
        }
        EXPECT_EQ(details.TryGetStringValue(TagIDs::ttSubsecTime, text), c.SubSec.has_value());
        if (c.SubSec) {
            EXPECT_EQ(text, *c.SubSec);
        }
        // Reads the value back when both texts exist. The zero case is left out because blank text
        // reads as missing. The rounding case reads back as midnight of the new year, not as the
        // value that was written.
        if (c.Main && c.SubSec && c.Value.FValue != 0) {
            EXPECT_EQ(general.GetDateTimeValue(TagIDs::ttDateTime, TagIDs::ttSubsecTime),
                      DecodeDateTime(c.Value.FValue).Date.Year == 2015
                          ? TDateTimeTagValue(At(2015, 1, 1, 0, 0, 0, 0))
                          : c.Value);
        }
    }
}

// With AlwaysWritePreciseTimes on, the write would need a new sub-second tag; with the owner built
// from false, that write is expected to throw EIllegalEditOfExifData.
TEST(ExifDateTime, PlainSectionsCannotGainTheSubSecondTag) {
    TTestExifOwner owner(false);
    owner.AlwaysWritePreciseTimes = true;
    EXPECT_THROW(
        owner.GetSection(TKind::esGeneral)
            .SetDateTimeValue(TagIDs::ttDateTime, TagIDs::ttSubsecTime, At(2014, 5, 6, 7, 8, 9, 5)),
        EIllegalEditOfExifData);
}

// The text cache is per thread: threads writing different values at once each
// get their own texts.
TEST(ExifDateTime, ThreadsWriteTheirOwnValues) {
    // Four threads, each with its own owner, write and read back 2000 values each.
    constexpr int threadCount = 4;
    constexpr int rounds = 2000;
    std::atomic<int> mismatches = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t, &mismatches] {
            TTestExifOwner owner;
            owner.AlwaysWritePreciseTimes = true;
            TExifSection& details = owner.GetSection(TKind::esDetails);
            for (int i = 0; i < rounds; ++i) {
                // Adding t*100 gives each thread a different millisecond in the same round; round
                // 5, for example, gives 5, 105, 205 and 305 ms.
                const int ms = (t * 100 + i) % 1000;
                const TDateTimeTagValue value =
                    At(2000 + t, 1 + i % 12, 1 + i % 28, t, i % 60, 0, ms);
                details.SetDateTimeValue(MainID, SubSecsID, value);
                // A second tag pair gets the same value before either pair is read back, so both
                // must hold it at once.
                details.SetDateTimeValue(TagIDs::ttDateTimeDigitized, TagIDs::ttSubsecTimeDigitized,
                                         value);
                // Any value that does not read back exactly, from either pair, counts as a
                // mismatch. The counter is atomic because every thread adds to it.
                if (details.GetDateTimeValue(MainID, SubSecsID) != value ||
                    details.GetDateTimeValue(TagIDs::ttDateTimeDigitized,
                                             TagIDs::ttSubsecTimeDigitized) != value) {
                    ++mismatches;
                }
            }
        });
    }
    // Joins every thread before the count is checked.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches, 0);
}
