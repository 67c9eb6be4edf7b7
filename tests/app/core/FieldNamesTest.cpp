// The listed field names and where their prefixes lead.
#include "pictavo/core/FieldNames.h"

#include "pictavo/core/ImageMetadata.h"

#include <gtest/gtest.h>

namespace Pictavo::Core {
namespace {

// IPTC routes to an IPTC text, SDA to an IPTC list and DTTV to a hidden field, each without its
// prefix; any other name goes to EXIF whole, as text.
TEST(FieldNamesTest, PrefixesPickTheContainerAndTheShape) {
    struct TCase {
        const char* Name;
        TFieldSource Source;
        TFieldShape Shape;
        const char* Property;
    };
    const TCase cases[] = {
        {"IPTCCity", TFieldSource::fsIPTC, TFieldShape::shText, "City"},
        {"SDAKeywords", TFieldSource::fsIPTC, TFieldShape::shList, "Keywords"},
        {"DTTVDateCreated", TFieldSource::fsHidden, TFieldShape::shText, "DateCreated"},
        {"CameraMake", TFieldSource::fsExif, TFieldShape::shText, "CameraMake"},
        // Prefixes are case-sensitive.
        {"iptcCity", TFieldSource::fsExif, TFieldShape::shText, "iptcCity"},
        {"SdaKeywords", TFieldSource::fsExif, TFieldShape::shText, "SdaKeywords"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const TFieldRoute route = RouteFieldName(test.Name);
        EXPECT_EQ(route.Source, test.Source);
        EXPECT_EQ(route.Shape, test.Shape);
        EXPECT_EQ(route.PropertyName, test.Property);
    }
}

// The 75 listed names split into 25 EXIF, 34 IPTC text, 9 IPTC list and 7 hidden; the 68 shown
// ones are exactly those not hidden.
TEST(FieldNamesTest, TheListHoldsSeventyFiveNamesOfWhichSixtyEightAreShown) {
    const auto names = ListedFieldNames();
    ASSERT_EQ(names.size(), 75u);
    EXPECT_EQ(names.front(), "CameraMake");
    EXPECT_EQ(names[25], "IPTCDestination");
    EXPECT_EQ(names[59], "SDASubjectRefs");
    EXPECT_EQ(names.back(), "DTTVDateSent");
    int exif = 0;
    int iptcText = 0;
    int iptcList = 0;
    int hidden = 0;
    for (const std::string_view name : names) {
        const TFieldRoute route = RouteFieldName(name);
        // A listed name is shown exactly when its route is not hidden.
        EXPECT_EQ(IsShownFieldName(name), route.Source != TFieldSource::fsHidden) << name;
        if (route.Source == TFieldSource::fsExif) {
            ++exif;
        } else if (route.Source == TFieldSource::fsHidden) {
            ++hidden;
        } else if (route.Shape == TFieldShape::shList) {
            ++iptcList;
        } else {
            ++iptcText;
        }
    }
    EXPECT_EQ(exif, 25);
    EXPECT_EQ(iptcText, 34);
    EXPECT_EQ(iptcList, 9);
    EXPECT_EQ(hidden, 7);
    // These two names are not shown either.
    EXPECT_FALSE(IsShownFieldName("IPTCUrgency"));
    EXPECT_FALSE(IsShownFieldName("FileName"));
}

// Every listed name routed to IPTC must resolve on a metadata object with no file loaded, so each
// matches a published property of its shape.
TEST(FieldNamesTest, EveryShownIPTCNameIsPublishedWithItsShape) {
    const TImageMetadata metadata;
    for (const std::string_view name : ListedFieldNames()) {
        if (RouteFieldName(name).Source == TFieldSource::fsIPTC) {
            EXPECT_NO_THROW(metadata.Resolve(std::string(name))) << name;
        }
    }
}

// Names with no property, hidden names and unprefixed unknown names say the property does not
// exist; a prefix whose shape disagrees with the property gives an invalid property type, as with
// SDACity (City is text) and IPTCKeywords (Keywords is a list).
TEST(FieldNamesTest, ResolvingRefusesUnknownNamesWrongShapesAndMissingContainers) {
    const TImageMetadata metadata;
    struct TCase {
        const char* Name;
        const char* Message;
    };
    const TCase cases[] = {
        {"IPTCNoSuchThing", "Property IPTCNoSuchThing does not exist"},
        {"SDACity", "Invalid property type: SDACity"},
        {"IPTCKeywords", "Invalid property type: IPTCKeywords"},
        {"DTTVDateCreated", "Property DTTVDateCreated does not exist"},
        {"Nonsense", "Property Nonsense does not exist"},
        {"DateTime", "Invalid property type: DateTime"},
        {"EnforceASCII", "Property EnforceASCII does not exist"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Name);
        try {
            metadata.Resolve(test.Name);
            ADD_FAILURE() << "resolved";
        } catch (const Kestrix::Exif::Exception& error) {
            EXPECT_STREQ(error.what(), test.Message);
        }
    }
}

} // namespace
} // namespace Pictavo::Core
