/*
 * Tests the tag value wrappers for word, long word, long int and date-time values. It covers
 * parsing text within each type's range, the missing-or-invalid state, comparisons where a missing
 * value is unordered against present values, conversions that keep that state, and the library's
 * exception classes and their messages. Two missing values of one type compare equal, but a
 * missing value never equals or orders against a present one.
 */
#include "kestrix/base/TagValues.h"

#include "kestrix/BaseUtils.h"
#include "kestrix/adobe/AdobeErrors.h"
#include "kestrix/exif/ExifErrors.h"
#include "kestrix/jpeg/JPEGErrors.h"
#include "kestrix/tiff/TiffErrors.h"
#include "kestrix/xmp/XMPErrors.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;

TEST(TagValues, ParsingHonoursEachTypesRange) {
    // Each unsigned type takes up to its maximum and refuses one more and any negative number; the
    // missing state marks the refusal.
    EXPECT_EQ(TWordTagValue::CreateFromString("65535"), TWordTagValue(65535));
    EXPECT_TRUE(TWordTagValue::CreateFromString("65536").MissingOrInvalid());
    EXPECT_TRUE(TWordTagValue::CreateFromString("-1").MissingOrInvalid());
    EXPECT_EQ(TLongWordTagValue::CreateFromString("4294967295"), TLongWordTagValue(4294967295u));
    EXPECT_TRUE(TLongWordTagValue::CreateFromString("4294967296").MissingOrInvalid());
    EXPECT_TRUE(TLongWordTagValue::CreateFromString("-1").MissingOrInvalid());
    // INT32_MIN parses, while one above INT32_MAX and non-numeric text are refused.
    EXPECT_EQ(TLongIntTagValue::CreateFromString("-2147483648"), TLongIntTagValue(INT32_MIN));
    EXPECT_TRUE(TLongIntTagValue::CreateFromString("2147483648").MissingOrInvalid());
    EXPECT_TRUE(TLongIntTagValue::CreateFromString("twelve").MissingOrInvalid());
    EXPECT_EQ(TDateTimeTagValue::CreateFromString("2014-03-05 10:30").FValue,
              EncodeDateTime(2014, 3, 5, 10, 30, 0, 0));
    // Unparsable date text gives FValue -700000.0, the same value CreateMissingOrInvalid returns.
    EXPECT_EQ(TDateTimeTagValue::CreateFromString("someday").FValue, -700000.0);
}

TEST(TagValues, MissingStates) {
    // Date values of -693593.5 and below count as missing, while -693593.0 and 0.0 are present.
    EXPECT_TRUE(TDateTimeTagValue(-700000.0).MissingOrInvalid());
    EXPECT_TRUE(TDateTimeTagValue(-693593.5).MissingOrInvalid());
    EXPECT_FALSE(TDateTimeTagValue(-693593.0).MissingOrInvalid());
    EXPECT_FALSE(TDateTimeTagValue(0.0).MissingOrInvalid());
    EXPECT_EQ(TDateTimeTagValue::CreateMissingOrInvalid().FValue, -700000.0);
    const TLongIntTagValue missing = TLongIntTagValue::CreateMissingOrInvalid();
    EXPECT_TRUE(missing.MissingOrInvalid());
    // A missing long int holds 0 in FValue, yet it still differs from a present 0, and negating it
    // keeps it missing.
    EXPECT_EQ(missing.FValue, 0);
    EXPECT_EQ(-missing, missing);
    EXPECT_EQ(-TLongIntTagValue(5), TLongIntTagValue(-5));
    // Negating INT32_MIN gives INT32_MIN back.
    EXPECT_EQ(-TLongIntTagValue(INT32_MIN), TLongIntTagValue(INT32_MIN)); // wraps, never traps
}

TEST(TagValues, ComparisonsTreatMissingAsUnordered) {
    const TDateTimeTagValue missingDate;
    const TDateTimeTagValue otherMissing(-800000.0);
    const TDateTimeTagValue date(100.0);
    // Two different missing dates compare equal, so <= and >= hold between them, but < does not.
    EXPECT_TRUE(missingDate == otherMissing);
    EXPECT_TRUE(missingDate <= otherMissing);
    EXPECT_TRUE(missingDate >= otherMissing);
    EXPECT_FALSE(missingDate < otherMissing);
    EXPECT_FALSE(missingDate == date);
    EXPECT_FALSE(date == missingDate);
    EXPECT_TRUE(date != missingDate);
    // Every ordering between a missing and a present date is false, including <= and >=.
    EXPECT_FALSE(missingDate < date || missingDate > date || date < missingDate ||
                 date > missingDate);
    EXPECT_FALSE(missingDate <= date || date <= missingDate);
    EXPECT_TRUE(date < TDateTimeTagValue(100.5));

    const TLongWordTagValue missing;
    const TLongWordTagValue big(0xFFFFFFFFu);
    EXPECT_TRUE(missing == TLongWordTagValue::CreateMissingOrInvalid());
    EXPECT_FALSE(missing == TLongWordTagValue(0));
    // 0xFFFFFFFF compares above 1 for long words, so their order is unsigned, while long ints
    // order as signed.
    EXPECT_TRUE(TLongWordTagValue(1) < big);                 // unsigned order
    EXPECT_TRUE(TLongIntTagValue(-1) < TLongIntTagValue(1)); // signed order
    EXPECT_TRUE(missing <= TLongWordTagValue::CreateMissingOrInvalid());
    // A missing long word is unordered against a present one in both directions, just as dates
    // are.
    EXPECT_FALSE(missing <= big || big >= missing || missing < big);
    EXPECT_TRUE(TWordTagValue(3) >= TWordTagValue(3));
}

TEST(TagValues, ConversionsKeepValueOrState) {
    EXPECT_EQ(static_cast<std::int64_t>(TLongIntTagValue(-5)), -5);
    EXPECT_EQ(static_cast<std::uint64_t>(TLongWordTagValue(0xFFFFFFFFu)), 0xFFFFFFFFull);
    // Converting 0xFFFFFFFF to int64 keeps it positive, with no sign extension.
    EXPECT_EQ(static_cast<std::int64_t>(TLongWordTagValue(0xFFFFFFFFu)), 0xFFFFFFFFll);
    EXPECT_EQ(static_cast<std::int32_t>(TWordTagValue(0xFFFF)), 0xFFFF);
    // A missing value converts to its stored number: 0 for the long int and -700000.0 for the
    // date.
    EXPECT_EQ(static_cast<std::int32_t>(TLongIntTagValue::CreateMissingOrInvalid()), 0);
    EXPECT_EQ(static_cast<TDateTime>(TDateTimeTagValue()), -700000.0);
    // Widening from word keeps the value, and a missing word stays missing as a long word.
    const TLongIntTagValue wide = TWordTagValue(7);
    EXPECT_EQ(wide, TLongIntTagValue(7));
    const TLongWordTagValue wideMissing = TWordTagValue::CreateMissingOrInvalid();
    EXPECT_TRUE(wideMissing.MissingOrInvalid());
}

TEST(Exceptions, LibraryTreeAndMessages) {
    try {
        // Catching ETagAlreadyExists as EInvalidTiffData shows it derives from that class; the
        // message quotes the tag ID.
        throw ETagAlreadyExists(271);
    } catch (const EInvalidTiffData& e) {
        EXPECT_EQ(e.GetMessage(), "Tag with ID of \"271\" already exists in section");
    }
    EXPECT_STREQ(EInvalidPSDHeader().what(), "Photoshop (PSD) file header is not valid");
    EXPECT_STREQ(EListError(3).what(), "List index out of bounds (3)");
    EXPECT_STREQ(ERangeError().what(), "Range check error");
    EXPECT_STREQ(EAssertionFailed().what(), "Assertion failure");
    const EInvalidXMPPacket xmp;
    // The cast through Exception returns null, so EInvalidXMPPacket is not an
    // EKestrixExifException.
    EXPECT_EQ(dynamic_cast<const EKestrixExifException*>(static_cast<const Exception*>(&xmp)),
              nullptr);
    const EIllegalEditOfExifData edit;
    // EIllegalEditOfExifData derives from EExifDataPatcherError.
    EXPECT_NE(dynamic_cast<const EExifDataPatcherError*>(&edit), nullptr);
}
