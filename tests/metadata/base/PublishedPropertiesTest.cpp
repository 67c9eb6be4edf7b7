/*
 * Tests access to properties by name: a class lists its properties once in a static table of typed
 * getter and setter pairs, and the IPublishedObject interface reads and writes through that table.
 * Unknown names and calls for the wrong kind are refused with EPropertyError.
 */
#include "kestrix/base/PublishedProperties.h"

#include "support/Errors.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

class TSample : public TPublishedObject<TSample> {
public:
    std::string City;
    std::vector<std::string> Keywords;

    static const TPublishedProperties<TSample>& PublishedProperties() {
        // The table is built on the first call only, as a function-local static. Its Add calls set
        // the order that GetPropertyNames reports, which is City then Keywords.
        static const auto table = [] {
            TPublishedProperties<TSample> t;
            t.AddText(
                 "City", [](const TSample& s) { return s.City; },
                 [](TSample& s, const std::string& v) { s.City = v; })
                .AddStrings(
                    "Keywords", [](const TSample& s) { return s.Keywords; },
                    [](TSample& s, const std::vector<std::string>& v) { s.Keywords = v; });
            return t;
        }();
        return table;
    }
};

} // namespace

TEST(PublishedProperties, ReadsAndWritesByName) {
    TSample sample;
    IPublishedObject& object = sample;
    // The UTF-8 bytes of the text pass through the setter and getter unchanged.
    object.SetPropertyText("City", "Z\xC3\xBCrich");
    object.SetPropertyStrings("Keywords", {"a", "b"});
    EXPECT_EQ(object.GetPropertyText("City"), "Z\xC3\xBCrich");
    EXPECT_EQ(object.GetPropertyStrings("Keywords"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(object.GetPropertyNames(), (std::vector<std::string>{"City", "Keywords"}));
    EXPECT_EQ(object.GetPropertyKind("Keywords"), TPropertyKind::pkStrings);
    EXPECT_TRUE(object.HasProperty("City"));
    // Name lookup is case-sensitive: "city" does not find City.
    EXPECT_FALSE(object.HasProperty("city"));
}

TEST(PublishedProperties, RefusesUnknownNamesAndWrongKinds) {
    TSample sample;
    EXPECT_EQ(ErrorOf<EPropertyError>([&] { sample.GetPropertyText("Town"); }),
              "Property Town does not exist");
    EXPECT_EQ(ErrorOf<EPropertyError>([&] { sample.SetPropertyText("city", "x"); }),
              "Property city does not exist");
    // Reading a string-list property as text, or writing text-list data to a text property, is a
    // kind mismatch, which gives a different message from an unknown name.
    EXPECT_EQ(ErrorOf<EPropertyError>([&] { sample.GetPropertyText("Keywords"); }),
              "Invalid property type: Keywords");
    EXPECT_EQ(ErrorOf<EPropertyError>([&] { sample.SetPropertyStrings("City", {}); }),
              "Invalid property type: City");
    // The refused set left City at its initial empty value.
    EXPECT_EQ(sample.City, "");
}
