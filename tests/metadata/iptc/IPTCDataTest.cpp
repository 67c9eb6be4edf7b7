// The IPTC container: records, encoding, deferred data, streams, properties.
#include "kestrix/BaseUtils.h"
#include "kestrix/IPTC.h"
#include "kestrix/TiffUtils.h"
#include "support/ByteSources.h"
#include "support/Errors.h"
#include "support/IIMBytes.h"
#include "support/JPEGBytes.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

// Wraps the bytes in a memory stream that lives only for this call and loads the container from
// it, replacing what it held.
void Load(TIPTCData& data, const Bytes& bytes) {
    TMemoryStream stream(bytes);
    data.LoadFromStream(stream);
}

// Gives the block the full byte count, so the deferred data covers every byte passed in, including
// any tail that is not a dataset.
std::shared_ptr<IMetadataBlock> BlockOf(const Bytes& bytes) {
    TMemoryStream stream(bytes);
    return std::make_shared<TMetadataBlock>(stream, static_cast<std::int64_t>(bytes.size()));
}

} // namespace

// A fresh container has nine sections with IDs 1 to 9, each owned by it. Section 9 doubles as the
// second descriptor, and 0 and 10 are out of range. Because new containers default to UTF-8,
// saving an otherwise empty one still writes the marker.
TEST(IPTCData, NewContainerIsEmptyUTF8AndSavesNothing) {
    TIPTCData data;
    EXPECT_TRUE(data.Empty());
    EXPECT_FALSE(data.GetModified());
    EXPECT_TRUE(data.GetUTF8Encoded());
    EXPECT_FALSE(data.GetAlwaysAssumeUTF8Encoding());
    int count = 0;
    for (const TIPTCSection& section : data) {
        EXPECT_EQ(section.GetID(), ++count);
        EXPECT_EQ(section.GetOwner(), &data);
    }
    EXPECT_EQ(count, 9);
    EXPECT_EQ(&data.GetSecondDescriptorSection(), &data.GetSection(9));
    EXPECT_THROW(data.GetSection(0), ERangeError);
    EXPECT_THROW(data.GetSection(10), ERangeError);
    // Only the marker, which the save itself adds.
    EXPECT_EQ(Saved(data), UTF8Marker);
}

TEST(IPTCData, MarkerDecidesTheEncodingOnLoad) {
    // "Z\xFCrich" is ü as the single Latin-1 byte 0xFC; with no marker the block is legacy, and
    // the City property still reads it back as the UTF-8 pair C3 BC.
    const Bytes latin1 = Dataset(2, 90, "Z\xFCrich");
    const Bytes utf8 = Concat({UTF8Marker, Dataset(2, 90, "Z\xC3\xBCrich")});
    TIPTCData data;
    Load(data, latin1);
    EXPECT_FALSE(data.GetUTF8Encoded());
    EXPECT_EQ(data.GetPropertyText("City"), "Z\xC3\xBCrich");
    EXPECT_FALSE(data.GetModified());
    // New text follows the legacy code page, and no marker is written.
    data.SetPropertyText("Headline", "\xC3\xA9t\xC3\xA9");
    // UTF-8 é (C3 A9) is stored as the single byte E9 in the legacy code page, so the new 2:105
    // dataset is three bytes long and follows the untouched City dataset.
    EXPECT_EQ(Saved(data), Concat({latin1, Dataset(2, 105, "\xE9t\xE9")}));

    Load(data, utf8);
    EXPECT_TRUE(data.GetUTF8Encoded());
    EXPECT_EQ(data.GetPropertyText("City"), "Z\xC3\xBCrich");
    EXPECT_EQ(Saved(data), utf8);

    // A 1:90 dataset that is not exactly the marker says nothing.
    Load(data, Concat({Dataset(1, 90, "\x1B%G "), latin1}));
    // The trailing blank makes this 1:90 value differ from the marker, so the block stays legacy.
    EXPECT_FALSE(data.GetUTF8Encoded());

    // The flag must be set before the load it affects: a markerless block is then taken as UTF-8,
    // and its two-byte ü reads unchanged.
    data.SetAlwaysAssumeUTF8Encoding(true);
    Load(data, Dataset(2, 90, "Z\xC3\xBCrich"));
    EXPECT_TRUE(data.GetUTF8Encoded());
    EXPECT_EQ(data.GetPropertyText("City"), "Z\xC3\xBCrich");
}

TEST(IPTCData, SwitchingTheEncodingReencodesTextOnlyAndMovesTheMarker) {
    TIPTCData data;
    Load(data, Concat({UTF8Marker, Dataset(2, 0, std::string_view("\x00\x04", 2)),
                       Dataset(2, 90, "Z\xC3\xBCrich")}));
    // Switching away from UTF-8 on loaded data counts as a change, so the container reports itself
    // modified.
    data.SetUTF8Encoded(false);
    EXPECT_TRUE(data.GetModified());
    // The record version (a number) is untouched, the marker gone.
    EXPECT_EQ(Saved(data), Concat({Dataset(2, 0, std::string_view("\x00\x04", 2)),
                                   Dataset(2, 90, "Z\xFCrich")}));
    data.SetUTF8Encoded(true);
    EXPECT_EQ(Saved(data), Concat({UTF8Marker, Dataset(2, 0, std::string_view("\x00\x04", 2)),
                                   Dataset(2, 90, "Z\xC3\xBCrich")}));
}

// Each case starts from a legacy block holding a keyword "café" (E9) and a city; the saved block
// shows whether the new text forced a switch to UTF-8.
TEST(IPTCData, TextTheLegacyCodePageCannotHoldSwitchesTheRecordsToUTF8) {
    const Bytes legacy = Concat({Dataset(2, 25, "caf\xE9"), Dataset(2, 90, "Z\xFCrich")});
    using Strings = std::vector<std::string>;
    struct TCase {
        const char* Name;
        const char* Property; // a list property takes every value, a text one the first
        Strings Values;
        Bytes Expected; // the whole saved block
        Strings ReadBack;
    };
    // The curly quotes and é all have Windows-1252 bytes (0x93, E9, 0x94), so the block stays
    // legacy.
    const Strings quoted = {"\xE2\x80\x9CSt\xC3\xA9phane\xE2\x80\x9D"};
    // Ł has no Windows-1252 byte, so the whole block switches: the marker is added and the old
    // keyword and city are re-encoded as well.
    const Strings polish = {"\xC5\x81\xC3\xB3"
                            "d\xC5\xBA"};
    // Setting the list replaces the old "café" keyword, so only "sea" and the Japanese keyword
    // appear as 2:25 datasets in the saved block.
    const Strings japanese = {"sea", "\xE6\x9D\xB1\xE4\xBA\xAC"};
    const std::vector<TCase> cases = {
        {"fits Windows-1252", "Headline", quoted,
         Concat({legacy, Dataset(2, 105, "\x93St\xE9phane\x94")}), quoted},
        {"Polish", "Headline", polish,
         Concat({UTF8Marker, Dataset(2, 25, "caf\xC3\xA9"), Dataset(2, 90, "Z\xC3\xBCrich"),
                 Dataset(2, 105, polish.front())}),
         polish},
        {"Japanese in a list", "Keywords", japanese,
         Concat({UTF8Marker, Dataset(2, 25, "sea"), Dataset(2, 25, japanese.back()),
                 Dataset(2, 90, "Z\xC3\xBCrich")}),
         japanese},
        // Bytes that are no text at all are no reason to change the encoding.
        {"not UTF-8", "Headline", {"\xFF\xFE"}, Concat({legacy, Dataset(2, 105, "??")}), {"??"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TIPTCData data;
        Load(data, legacy);
        ASSERT_FALSE(data.GetUTF8Encoded());
        // Only Keywords is a list here; every other case sets the first value as text.
        const bool list = std::string_view(c.Property) == "Keywords";
        if (list) {
            data.SetPropertyStrings(c.Property, c.Values);
        } else {
            data.SetPropertyText(c.Property, c.Values.front());
        }
        EXPECT_EQ(Saved(data), c.Expected);
        // What was there before still reads as it did.
        EXPECT_EQ(data.GetPropertyText("City"), "Z\xC3\xBCrich");
        TIPTCData reloaded;
        Load(reloaded, c.Expected);
        EXPECT_EQ(list ? reloaded.GetPropertyStrings(c.Property)
                       : Strings{reloaded.GetPropertyText(c.Property)},
                  c.ReadBack);
    }
}

TEST(IPTCData, LoadStopsAtTheFirstBadHeaderAndKeepsWhatCameBefore) {
    const Bytes good = Concat({Dataset(2, 25, "a"), Dataset(2, 25, "b")});
    TIPTCData data;
    // Three ways a header can be bad: bytes that do not start with 0x1C, record number 10, and a
    // declared length of 9 with only two bytes left. In each case the two keywords before it
    // survive and no load error is recorded.
    for (const Bytes& tail : {Bytes{0, 0, 0, 0}, Bytes{0x1C, 0x0A, 0x05, 0, 1, 'x'},
                              Bytes{0x1C, 0x02, 0x05, 0, 9, 'x', 'y'}}) {
        Load(data, Concat({good, tail}));
        EXPECT_EQ(data.GetPropertyStrings("Keywords"), (std::vector<std::string>{"a", "b"}));
        EXPECT_TRUE(data.GetLoadErrors().Empty());
    }
}

TEST(IPTCData, LoadMarksRecordsUnmodifiedAndNotesTheirOrder) {
    TIPTCData data;
    // The application datasets arrive as 90 then 25, out of order, while the envelope's single
    // dataset is trivially in order.
    Load(data, Concat({Dataset(2, 90, "c"), Dataset(2, 25, "k"), Dataset(1, 5, "d")}));
    EXPECT_FALSE(data.GetModified());
    EXPECT_FALSE(data.GetApplicationSection().GetDefinitelySorted());
    EXPECT_TRUE(data.GetEnvelopeSection().GetDefinitelySorted());
    // After sorting by ID, Keywords (25) comes before City (90).
    data.SortTags();
    EXPECT_EQ(data.GetApplicationSection().GetTag(0).GetID(), 25);
    EXPECT_EQ(data.GetApplicationSection().GetTag(1).GetID(), 90);

    // AddFromStream appends to what is there.
    TMemoryStream more(Dataset(2, 25, "l"));
    data.AddFromStream(more);
    EXPECT_EQ(data.GetPropertyStrings("Keywords"), (std::vector<std::string>{"k", "l"}));
    // SetModified(false) clears the flag that AddFromStream set.
    data.SetModified(false);
    EXPECT_FALSE(data.GetModified());
}

TEST(IPTCData, DeferredDataIsParsedOnFirstUseAndOtherwiseSavedUnchanged) {
    // Unparsable bytes show that nothing was parsed or rebuilt.
    const Bytes raw = Concat({Dataset(2, 90, "Oslo"), Bytes{0xAB, 0xCD}});
    TIPTCData data;
    data.SetDataToLazyLoad(BlockOf(raw));
    EXPECT_FALSE(data.Empty());
    EXPECT_FALSE(data.GetModified());
    EXPECT_EQ(Saved(data), raw);
    EXPECT_TRUE(data.GetDataToLazyLoad() != nullptr);

    // Reading a property parses the pending block and releases it.
    EXPECT_EQ(data.GetPropertyText("City"), "Oslo");
    EXPECT_EQ(data.GetDataToLazyLoad(), nullptr);
    // The block had no marker: legacy text from now on.
    EXPECT_FALSE(data.GetUTF8Encoded());
    // The parsed block is written again without its unparsable tail.
    EXPECT_EQ(Saved(data), Dataset(2, 90, "Oslo"));

    // The same block again changes nothing; Clear drops a pending one.
    const auto block = BlockOf(raw);
    // Setting the same block twice leaves one pending block, which still makes the container
    // non-empty until Clear discards it.
    data.SetDataToLazyLoad(block);
    data.SetDataToLazyLoad(block);
    EXPECT_FALSE(data.Empty());
    data.Clear();
    EXPECT_TRUE(data.Empty());
}

TEST(IPTCData, AssignCopiesRecordsByAddOrSharesDeferredData) {
    TIPTCData source;
    Load(source, Concat({Dataset(2, 25, "a"), Dataset(2, 25, "b"), Dataset(2, 5, "t")}));
    TIPTCData copy;
    copy.SetDataToLazyLoad(BlockOf(Dataset(2, 90, "x")));
    // Assigning from a loaded source drops the copy's own pending block, which is why its City "x"
    // no longer reads.
    copy.Assign(&source);
    EXPECT_EQ(copy.GetDataToLazyLoad(), nullptr);
    EXPECT_EQ(copy.GetPropertyText("City"), "");
    EXPECT_EQ(copy.GetPropertyText("ObjectName"), "t");
    // Add puts each one before those of its number already there.
    EXPECT_EQ(copy.GetPropertyStrings("Keywords"), (std::vector<std::string>{"b", "a"}));

    const auto block = BlockOf(Dataset(2, 90, "x"));
    // When the source still holds pending data, Assign shares that same block instead of parsing
    // it, and Assign(nullptr) empties the copy.
    source.SetDataToLazyLoad(block);
    copy.Assign(&source);
    EXPECT_EQ(copy.GetDataToLazyLoad(), block);
    copy.Assign(nullptr);
    EXPECT_TRUE(copy.Empty());
}

TEST(IPTCData, AssignCarriesTheEncodingWithTheBytes) {
    TIPTCData source;
    // The source is legacy; the copy reads ü as UTF-8, so the encoding came across with the
    // records.
    Load(source, Dataset(2, 90, "Z\xFCrich"));
    TIPTCData copy;
    copy.Assign(&source);
    EXPECT_EQ(copy.GetPropertyText("City"), "Z\xC3\xBCrich");
}

// ---------------------------------------------------------------------------
// Properties by name

TEST(IPTCDataProperties, EveryTableNameIsPublishedWithItsKind) {
    TIPTCData data;
    // These nine names are the only list properties; every other published name is text.
    const std::vector<std::string> lists = {"SubjectRefs",
                                            "SupplementaryCategories",
                                            "Keywords",
                                            "ContentLocationCodes",
                                            "ContentLocationNames",
                                            "Bylines",
                                            "BylineTitles",
                                            "Contacts",
                                            "WritersOrEditors"};
    const auto names = data.GetPropertyNames();
    // The table lists 63 names, beginning with ModelVersion.
    EXPECT_EQ(names.size(), 63U);
    EXPECT_EQ(names.front(), "ModelVersion");
    for (const auto& name : names) {
        const bool isList = std::find(lists.begin(), lists.end(), name) != lists.end();
        EXPECT_EQ(data.GetPropertyKind(name),
                  isList ? TPropertyKind::pkStrings : TPropertyKind::pkText)
            << name;
        // Every property reads as missing on an empty container.
        if (isList) {
            EXPECT_TRUE(data.GetPropertyStrings(name).empty()) << name;
        } else if (name != "Empty" && name != "UTF8Encoded" && name != "AlwaysAssumeUTF8Encoding") {
            EXPECT_EQ(data.GetPropertyText(name), "") << name;
        }
    }
    EXPECT_EQ(ErrorOf([&] { data.GetPropertyText("CameraMake"); }),
              "Property CameraMake does not exist");
    EXPECT_EQ(ErrorOf([&] { data.SetPropertyText("Empty", "false"); }),
              "Property Empty is read-only");
}

TEST(IPTCDataProperties, TextAndListsFollowTheRecordRules) {
    TIPTCData data;
    data.SetPropertyText("City", "Bergen");
    // An empty string inside a list is kept as its own element.
    data.SetPropertyStrings("Keywords", {"fjord", "", "rain"});
    EXPECT_EQ(data.GetPropertyText("City"), "Bergen");
    EXPECT_EQ(data.GetPropertyStrings("Keywords"), (std::vector<std::string>{"fjord", "", "rain"}));
    std::vector<std::string> keywords{"old"};
    // GetKeywords replaces the vector's contents instead of appending to "old", so it ends with
    // three entries.
    data.GetKeywords(keywords);
    EXPECT_EQ(keywords.size(), 3U);

    // One empty element: one zero-length dataset.
    data.SetPropertyStrings("Keywords", {""});
    ASSERT_NE(data.GetApplicationSection().Find(IPTCTags::Keyword), nullptr);
    EXPECT_EQ(data.GetApplicationSection().Find(IPTCTags::Keyword)->GetDataSize(), 0);
    // An empty list removes every Keyword dataset, and an empty text removes the City dataset.
    data.SetPropertyStrings("Keywords", {});
    EXPECT_FALSE(data.GetApplicationSection().TagExists(IPTCTags::Keyword, 0));

    data.SetPropertyText("City", "");
    EXPECT_FALSE(data.GetApplicationSection().TagExists(IPTCTags::City, 0));
}

TEST(IPTCDataProperties, SecondNamesShareTheirDatasets) {
    TIPTCData data;
    // Bylines and PSCreator share 2:80 datasets, and BylineTitles and PSCreatorJobTitle share
    // 2:85. The text names see only the first dataset.
    data.SetPropertyStrings("Bylines", {"Ann", "Bo"});
    data.SetPropertyStrings("BylineTitles", {"Editor"});
    EXPECT_EQ(data.GetPropertyText("PSCreator"), "Ann");
    EXPECT_EQ(data.GetPropertyText("PSCreatorJobTitle"), "Editor");
    std::vector<std::string> pairs;
    // Bylines and titles are paired by position, and a byline without a title gets an empty right
    // side, as in "Bo=".
    data.GetBylineValues(pairs);
    EXPECT_EQ(pairs, (std::vector<std::string>{"Ann=Editor", "Bo="}));
    // Setting the text name replaces only the first byline; setting it to empty leaves no bylines
    // at all.
    data.SetPropertyText("PSCreator", "Cy");
    EXPECT_EQ(data.GetPropertyStrings("Bylines"), (std::vector<std::string>{"Cy", "Bo"}));
    data.SetPropertyText("PSCreator", "");
    EXPECT_TRUE(data.GetPropertyStrings("Bylines").empty());

    data.SetPropertyText("PSDocumentTitle", "Title");
    EXPECT_EQ(data.GetPropertyText("ObjectName"), "Title");
    data.SetPropertyText("PSDescription", "Caption");
    EXPECT_EQ(data.GetPropertyText("CaptionOrAbstract"), "Caption");
    data.SetPropertyText("CopyrightNotice", "(c)");
    EXPECT_EQ(data.GetPropertyText("PSCopyrightNotice"), "(c)");

    const std::vector<std::string> locations{"NOR=Norway", "SWE=Sweden"};
    // Each "code=name" entry is split, with the codes going to ContentLocationCodes in order.
    data.SetContentLocationValues(locations);
    EXPECT_EQ(data.GetPropertyStrings("ContentLocationCodes"),
              (std::vector<std::string>{"NOR", "SWE"}));
}

TEST(IPTCDataProperties, OtherKindsReadAndWriteTheirTextForms) {
    struct TCase {
        const char* Name;
        const char* Written; // as set
        const char* Read;    // as read back
        Bytes Stored;        // the datasets of the application record (or envelope)
    };
    // Numbers are stored as binary bytes, such as 4 becoming 00 04. Enums are stored as digits:
    // ipHigh is "3", and a bare "1" reads back as ipHighest. Dates are stored as CCYYMMDD; 1800
    // checks a date before 1900.
    const std::vector<TCase> cases = {
        {"RecordVersion", "4", "4", Dataset(2, 0, std::string_view("\x00\x04", 2))},
        {"FileFormat", "65535", "65535", Dataset(1, 20, "\xFF\xFF")},
        {"Urgency", "ipHigh", "ipHigh", Dataset(2, 10, "3")},
        {"Urgency", "1", "ipHighest", Dataset(2, 10, "1")},
        {"EnvelopePriority", "ipUserDefined", "ipUserDefined", Dataset(1, 60, "9")},
        {"ReleaseDate", "2024-02-29", "2024-02-29", Dataset(2, 30, "20240229")},
        {"ActionAdvised", "iaObjectAppend", "iaObjectAppend", Dataset(2, 42, "03")},
        {"ActionAdvised", "42", "42", Dataset(2, 42, "42")},
        {"DateTimeCreated", "2024-05-06T07:08:09", "2024-05-06T07:08:09",
         Concat({Dataset(2, 55, "20240506")})},
        {"DateTimeCreated", "1800-01-01T10:00:00", "1800-01-01T10:00:00",
         Dataset(2, 55, "18000101")},
        {"DateTimeSent", "1800-01-01T10:00:00", "1800-01-01T10:00:00", Dataset(1, 70, "18000101")},
    };
    for (const TCase& c : cases) {
        TIPTCData data;
        // Legacy mode writes no marker, so clearing the one value must leave nothing to save.
        data.SetUTF8Encoded(false);
        data.SetPropertyText(c.Name, c.Written);
        EXPECT_EQ(data.GetPropertyText(c.Name), c.Read) << c.Name;
        const Bytes saved = Saved(data);
        // The search looks for the expected dataset anywhere in the saved bytes; for the date-time
        // cases only the date dataset is checked.
        EXPECT_TRUE(std::search(saved.begin(), saved.end(), c.Stored.begin(), c.Stored.end()) !=
                    saved.end())
            << c.Name;
        data.SetPropertyText(c.Name, "");
        EXPECT_EQ(data.GetPropertyText(c.Name), "") << c.Name;
        EXPECT_TRUE(Saved(data).empty()) << c.Name;
    }
}

TEST(IPTCDataProperties, MalformedStoredValuesReadAsMissing) {
    TIPTCData data;
    // A non-digit urgency, a 100 for ActionAdvised and a four-digit date all read as missing
    // rather than failing.
    Load(data, Concat({Dataset(2, 10, "x"), Dataset(2, 42, "100"), Dataset(2, 30, "2024"),
                       Dataset(2, 0, "\x01")}));
    EXPECT_EQ(data.GetPropertyText("Urgency"), "");
    EXPECT_EQ(data.GetPropertyText("ActionAdvised"), "");
    EXPECT_EQ(data.GetActionAdvised(), TIPTCActionAdvised::iaTagMissing);
    EXPECT_EQ(data.GetPropertyText("ReleaseDate"), "");
}

TEST(IPTCDataProperties, InvalidTextIsRefusedAndChangesNothing) {
    TIPTCData data;
    data.SetPropertyText("Urgency", "ipLow");
    // Each of these is refused: a word that is no urgency, 65536 (more than 16 bits), a negative
    // number, 30 February in a leap year, action 0, a word that is no date, and a flag that is
    // neither true nor false.
    for (const auto& [name, text] :
         std::vector<std::pair<std::string, std::string>>{{"Urgency", "urgent"},
                                                          {"RecordVersion", "65536"},
                                                          {"RecordVersion", "-1"},
                                                          {"ReleaseDate", "2024-02-30"},
                                                          {"ActionAdvised", "0"},
                                                          {"DateTimeSent", "yesterday"},
                                                          {"UTF8Encoded", "maybe"}}) {
        EXPECT_EQ(ErrorOf([&] { data.SetPropertyText(name, text); }),
                  "'" + text + "' is not a valid value for property " + name);
    }
    // After every refused set the earlier value ipLow remains.
    EXPECT_EQ(data.GetPropertyText("Urgency"), "ipLow");
    EXPECT_EQ(data.GetPropertyText("UTF8Encoded"), "true");
    // The encoding flag can be set through its text name as well, reading "true" or "false".
    data.SetPropertyText("UTF8Encoded", "false");
    EXPECT_FALSE(data.GetUTF8Encoded());
    EXPECT_EQ(data.GetPropertyText("Empty"), "false");
}
