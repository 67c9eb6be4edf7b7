/*
 * Tests the date-time helpers, where a TDateTime counts days from an epoch day (encoded as 0) and
 * holds the time of day as a fraction. Encoding and its Try variants, composing a day with a time
 * of day, decoding with rounding to milliseconds, minute arithmetic, the invariant text forms and
 * the local UTC offset are checked. Before the epoch, values are negative, with the day in the
 * integer part and the time of day in the size of the fraction. For example, -1.25 is the day
 * before the epoch at 06:00, and -0.5 is the epoch day at noon.
 */
#include "kestrix/platform/DateTime.h"

#include "kestrix/platform/Exceptions.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace Kestrix::Exif;

TEST(DateTime, EncodesDaysFrom30December1899) {
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0.0);
    // The epoch lies two days before this date, so the value is 2.0.
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2.0);
    EXPECT_EQ(EncodeDate(2000, 2, 29), 36585.0);
    // Years 1 and 9999 bound the range; TryEncodeDate refuses years 0 and 10000 below.
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593.0);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465.0);
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    // Before the epoch the time of day is subtracted: day -1 with 0.25 of a day gives -1.25, not
    // -0.75.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
}

TEST(DateTime, ComposesADayAndATimeOfDayOnBothSidesOf1899) {
    struct Case {
        TDateTime Date, Time;
        TDateTimeParts Expected;
    };
    // The composed value is decoded back to parts, so each case checks that a negative day part
    // still gets its time of day on the right side.
    const Case cases[] = {
        {EncodeDate(2024, 3, 1), EncodeTime(10, 0, 0, 0), {{2024, 3, 1}, {10, 0, 0, 0}}},
        {EncodeDate(1899, 12, 30), EncodeTime(23, 0, 0, 0), {{1899, 12, 30}, {23, 0, 0, 0}}},
        {EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0), {{1899, 12, 29}, {6, 0, 0, 0}}},
        {EncodeDate(1800, 1, 1), EncodeTime(10, 0, 0, 0), {{1800, 1, 1}, {10, 0, 0, 0}}},
        // Only the day of the one and the time of day of the other count.
        {EncodeDateTime(1800, 1, 1, 20, 0, 0, 0),
         EncodeDateTime(2000, 1, 1, 7, 30, 0, 0),
         {{1800, 1, 1}, {7, 30, 0, 0}}},
    };
    for (const Case& c : cases) {
        // The failure message prints the composed value as text, so a wrong case shows what was
        // built.
        EXPECT_EQ(DecodeDateTime(ComposeDateTime(c.Date, c.Time)), c.Expected)
            << DateTimeToStr(ComposeDateTime(c.Date, c.Time));
    }
}

TEST(DateTime, RefusesImpossibleParts) {
    // Each row is year, month, day: year 0 and year 10000 are out of range, 2001 is no leap year,
    // and months and days beyond their ranges fail.
    const int bad[][4] = {{0, 1, 1},     {10000, 1, 1}, {2001, 2, 29},
                          {2000, 13, 1}, {2000, 4, 31}, {2000, 1, 0}};
    for (const auto& d : bad) {
        EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2])) << d[0] << "-" << d[1] << "-" << d[2];
    }
    // 2000 is a leap year, so the day refused for 2001 is accepted here.
    EXPECT_TRUE(TryEncodeDate(2000, 2, 29));
    const int badTimes[][4] = {
        {24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const auto& t : badTimes) {
        EXPECT_FALSE(TryEncodeTime(t[0], t[1], t[2], t[3]));
    }
    // The Try functions only report failure, while EncodeDate throws EConvertError with this fixed
    // message.
    try {
        EncodeDate(2001, 2, 29);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.GetMessage(), "Invalid argument to date encode");
    }
    EXPECT_THROW(EncodeTime(25, 0, 0, 0), EConvertError);
}

TEST(DateTime, DecodesBothSidesOf1899AndRoundsToMilliseconds) {
    struct Case {
        TDateTime value;
        TDateTimeParts parts;
    };
    // Rounding can carry into the next day: 0.99999999999 falls short of a whole day by about 0.86
    // microseconds, so it rounds to midnight of the next day; values before year 1 (-693593) or
    // far out of range decode to empty parts.
    const Case cases[] = {
        {0.0, {{1899, 12, 30}, {0, 0, 0, 0}}},
        {-1.25, {{1899, 12, 29}, {6, 0, 0, 0}}},
        {-0.5, {{1899, 12, 30}, {12, 0, 0, 0}}},
        {EncodeDateTime(2024, 3, 1, 23, 59, 59, 999), {{2024, 3, 1}, {23, 59, 59, 999}}},
        {EncodeDate(2024, 3, 1) + 0.99999999999,
         {{2024, 3, 2}, {0, 0, 0, 0}}}, // rounds up to midnight
        {-693593.0, {{1, 1, 1}, {0, 0, 0, 0}}},
        {-700000.0, {}}, // before year 1: no date
        {1e300, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeDateTime(c.value), c.parts) << c.value;
    }
}

// 2024 is a leap year, so going back an hour from 00:15 on the first of March lands on the 29th of
// February.
TEST(DateTime, IncMinuteCrossesMidnightOnBothSidesOf1899) {
    EXPECT_EQ(DecodeDateTime(IncMinute(EncodeDateTime(2024, 3, 1, 23, 30, 0, 0), 45)),
              (TDateTimeParts{{2024, 3, 2}, {0, 15, 0, 0}}));
    EXPECT_EQ(DecodeDateTime(IncMinute(EncodeDateTime(2024, 3, 1, 0, 15, 0, 0), -60)),
              (TDateTimeParts{{2024, 2, 29}, {23, 15, 0, 0}}));
    // A plain addition would give about -0.0208, which decodes as the epoch day at 00:30; the
    // expected value is the day before at 23:30, about -1.979, so the sum has to be taken in day
    // and time rather than on the raw number.
    EXPECT_EQ(DecodeDateTime(IncMinute(EncodeDateTime(1899, 12, 30, 0, 30, 0, 0), -60)),
              (TDateTimeParts{{1899, 12, 29}, {23, 30, 0, 0}}));
    EXPECT_EQ(DecodeDateTime(IncMinute(EncodeDateTime(1899, 12, 29, 23, 30, 0, 0), 60)),
              (TDateTimeParts{{1899, 12, 30}, {0, 30, 0, 0}}));
    EXPECT_EQ(DecodeDateTime(IncMinute(EncodeDateTime(1850, 6, 1, 12, 0, 0, 0), 90)),
              (TDateTimeParts{{1850, 6, 1}, {13, 30, 0, 0}}));
}

// A value whose time of day is zero prints the date alone, and milliseconds appear only when
// nonzero (01:02:03.045).
TEST(DateTime, InvariantTextFormsRoundTrip) {
    const TDateTime value = EncodeDateTime(2014, 3, 5, 10, 30, 15, 0);
    EXPECT_EQ(DateToStr(value), "2014-03-05");
    EXPECT_EQ(TimeToStr(value), "10:30:15");
    EXPECT_EQ(DateTimeToStr(value), "2014-03-05 10:30:15");
    EXPECT_EQ(DateTimeToStr(EncodeDate(2014, 3, 5)), "2014-03-05");
    EXPECT_EQ(TimeToStr(EncodeTime(1, 2, 3, 45)), "01:02:03.045");
    EXPECT_EQ(TryStrToDateTime(DateTimeToStr(value)), value);

    struct Case {
        const char* text;
        std::optional<TDateTime> expected;
    };
    // The parser accepts '-', ':' or '/' as date separators, a space or 'T' before the time, outer
    // spaces, missing seconds and fractional seconds; it refuses mixed separators, trailing text,
    // impossible dates and times, and empty text.
    const Case cases[] = {
        {"2014-03-05", EncodeDate(2014, 3, 5)},
        {"2014:03:05 10:30:15", value},
        {"2014/3/5T10:30:15", value},
        {" 2014-03-05 10:30 ", EncodeDateTime(2014, 3, 5, 10, 30, 0, 0)},
        {"10:30:15.5", EncodeTime(10, 30, 15, 500)},
        {"1899-12-29 06:00", -1.25},
        {"2014-02-30", std::nullopt},
        {"2014-03-05 25:00", std::nullopt},
        {"2014-03-05x", std::nullopt},
        {"2014-03/05", std::nullopt},
        {"", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TryStrToDateTime(c.text), c.expected) << c.text;
    }
    // Each of the narrower parsers refuses text that is only the other kind.
    EXPECT_EQ(TryStrToDate("10:30"), std::nullopt);
    EXPECT_EQ(TryStrToTime("2014-03-05"), std::nullopt);
}

TEST(DateTime, LocalOffsetFollowsTheTimeZone) {
    // The value is copied at once, because setenv may overwrite the memory that getenv's pointer
    // refers to.
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    setenv("TZ", "America/New_York", 1);
    tzset();
    // Winter and summer dates in a daylight-saving zone give -300 and -240 minutes.
    EXPECT_EQ(LocalUTCOffsetMinutesAt(EncodeDateTime(2024, 1, 15, 12, 0, 0, 0)), -300);
    EXPECT_EQ(LocalUTCOffsetMinutesAt(EncodeDateTime(2024, 7, 15, 12, 0, 0, 0)), -240);
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(LocalUTCOffsetMinutes(), 0);
    // TZ is restored, or removed if it was unset, so later tests see the original zone.
    if (saved) {
        setenv("TZ", previous.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
    EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
    // Date() carries no time of day, so DateOf leaves it unchanged.
    EXPECT_EQ(Date(), DateOf(Date()));
}
