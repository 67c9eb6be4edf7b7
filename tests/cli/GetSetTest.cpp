// get and set through the IPTC container on copies of the sample JPEG.
#include "CliTestSupport.h"
#include "support/AdobeBytes.h"
#include "support/IIMBytes.h"

namespace Pictavo::Cli::Testing {
namespace {

TEST_F(CliTest, GetPrintsTextAndOneLinePerListElement) {
    const TRunResult result = Run({"get", FFile, "IPTCCity", "SDAKeywords", "IPTCHeadline",
                                   "SDAContacts", "IPTCCopyrightNotice", "IPTCPSCreator"});
    EXPECT_EQ(result.Status, ExitSuccess) << result.Err;
    // Headline is not set (empty text); Contacts is an empty list (no line).
    EXPECT_EQ(result.Out, "IPTCCity=Zürich\n"
                          "SDAKeywords=lake\n"
                          "SDAKeywords=mountains\n"
                          "IPTCHeadline=\n"
                          "IPTCCopyrightNotice=© 2026 Jane Doe\n"
                          "IPTCPSCreator=Jane Doe\n");
    // Empty fields produce no warnings.
    EXPECT_EQ(result.Err, "");
}

TEST_F(CliTest, GetJsonPrintsOneObjectWithListsAsArrays) {
    // IPTCCity is named twice but appears once, at its first position; keys follow the
    // command-line order, not the alphabet.
    const TRunResult result =
        Run({"get", "--json", FFile, "SDAKeywords", "IPTCCity", "SDAContacts", "IPTCCity"});
    EXPECT_EQ(result.Status, ExitSuccess) << result.Err;
    // Arrays are kept on one line, including an empty one.
    EXPECT_EQ(result.Out, "{\n"
                          "  \"SDAKeywords\": [\"lake\", \"mountains\"],\n"
                          "  \"IPTCCity\": \"Zürich\",\n"
                          "  \"SDAContacts\": []\n"
                          "}\n");
}

TEST_F(CliTest, SetThenGetRoundTripsTextAndLists) {
    const TRunResult set =
        Run({"set", FFile, "IPTCCity=Paris", "SDAKeywords=one", "SDAKeywords=", "SDAKeywords=three",
             "IPTCHeadline=Schöne Grüße", "SDABylines=Ann Example"});
    ASSERT_EQ(set.Status, ExitSuccess) << set.Err;
    EXPECT_EQ(set.Out, FFile + ": IPTCCity, SDAKeywords, IPTCHeadline, SDABylines\n");
    EXPECT_EQ(set.Err, "");
    const TRunResult get = Run(
        {"get", FFile, "IPTCCity", "SDAKeywords", "IPTCHeadline", "SDABylines", "IPTCObjectName"});
    EXPECT_EQ(get.Status, ExitSuccess) << get.Err;
    // An empty value among others stays as an empty element; fields not
    // named keep their values.
    EXPECT_EQ(get.Out, "IPTCCity=Paris\n"
                       "SDAKeywords=one\n"
                       "SDAKeywords=\n"
                       "SDAKeywords=three\n"
                       "IPTCHeadline=Schöne Grüße\n"
                       "SDABylines=Ann Example\n"
                       "IPTCObjectName=Sample image\n");
}

TEST_F(CliTest, EmptyValuesRemoveTextAndClearLists) {
    // A lone empty value empties the text and removes every list element; SDABylines is not named
    // and keeps its value.
    ASSERT_EQ(Run({"set", FFile, "IPTCCity=", "SDAKeywords="}).Status, ExitSuccess);
    const TRunResult get = Run({"get", "--json", FFile, "IPTCCity", "SDAKeywords", "SDABylines"});
    EXPECT_EQ(get.Out, "{\n"
                       "  \"IPTCCity\": \"\",\n"
                       "  \"SDAKeywords\": [],\n"
                       "  \"SDABylines\": [\"Jane Doe\"]\n"
                       "}\n");
}

TEST_F(CliTest, JsonEscapesQuotesBackslashesAndLineBreaks) {
    ASSERT_EQ(Run({"set", FFile, "IPTCCaptionOrAbstract=say \"hi\"\r\nC:\\photos\tend\x01"}).Status,
              ExitSuccess);
    const TRunResult get = Run({"get", "--json", FFile, "IPTCCaptionOrAbstract"});
    EXPECT_EQ(get.Out,
              "{\n"
              "  \"IPTCCaptionOrAbstract\": \"say \\\"hi\\\"\\r\\nC:\\\\photos\\tend\\u0001\"\n"
              "}\n");
}

TEST_F(CliTest, ValuesMayContainEqualsSigns) {
    // Only the first "=" splits the name from the value; later ones belong to the value.
    ASSERT_EQ(Run({"set", FFile, "IPTCHeadline=a=b="}).Status, ExitSuccess);
    EXPECT_EQ(Run({"get", FFile, "IPTCHeadline"}).Out, "IPTCHeadline=a=b=\n");
}

TEST_F(CliTest, ValuesThatAreNotUTF8AreRefusedWithTheFieldName) {
    const Bytes before = Content();
    // \xFC on its own is not a valid UTF-8 sequence, so the value is refused as a usage error
    // before the file is touched.
    const TRunResult result = RunCli({"set", FFile, "IPTCCity=Z\xFCrich"});
    EXPECT_EQ(result.Status, ExitUsage);
    EXPECT_TRUE(result.Err.starts_with("pictavo-cli: the value of IPTCCity is not valid UTF-8"))
        << result.Err;
    EXPECT_EQ(Content(), before);
}

TEST_F(CliTest, ARefusedValueLeavesTheFileByteIdentical) {
    const Bytes before = Content();
    // Each refused assignment follows a valid one; the whole command is refused, so the City
    // change is not stored either.
    for (const char* refused : {"IPTCUrgency=urgent", "IPTCEmpty=true", "Orientation=sideways"}) {
        SCOPED_TRACE(refused);
        const TRunResult result = RunCli({"set", FFile, "IPTCCity=Paris", refused});
        EXPECT_EQ(result.Status, ExitUsage);
        EXPECT_TRUE(result.Err.starts_with("pictavo-cli: ")) << result.Err;
        // These usage errors are expected without the file path in the message.
        EXPECT_EQ(result.Err.find(FFile), std::string::npos) << result.Err;
    }
    EXPECT_EQ(Content(), before);
}

TEST_F(CliTest, ASaveThatFailsLeavesTheFileByteIdentical) {
    // A Photoshop resource cut short: writing back the part that loaded would
    // lose the rest, so the save is refused.
    using namespace Kestrix::Exif::Testing;
    // The resource header promises 100 bytes, but only the first 60 bytes of the whole block are
    // kept, so it loads only in part.
    Bytes cut = ResBlock(0x040C, Bytes(100, 9));
    cut.resize(60);
    const Bytes app13 = App13(
        {ResBlock(0x0404, Concat({Dataset(2, 25, "lake"), Dataset(2, 25, "mountains")})), cut});
    WriteFileBytes(FFile, Concat({SOI, App0(), app13, DQT(), ScanData({1, 2, 3}), EOI}));
    const Bytes before = Content();
    const TRunResult result = RunCli({"set", FFile, "IPTCCity=Oslo"});
    EXPECT_EQ(result.Status, ExitFailure);
    EXPECT_EQ(result.Err, "pictavo-cli: " + FFile +
                              ": Photoshop image resource 0x040C is cut short (the file is "
                              "damaged); saving would lose the rest of it\n");
    EXPECT_EQ(Content(), before);
    // Reading still works: the keyword datasets ahead of the cut resource load.
    EXPECT_EQ(RunCli({"get", FFile, "SDAKeywords"}).Out,
              "SDAKeywords=lake\nSDAKeywords=mountains\n");
}

TEST_F(CliTest, SetKeepsTheImageDataAndTheExifBytes) {
    const Bytes before = Content();
    ASSERT_EQ(Run({"set", FFile, "IPTCCity=Paris"}).Status, ExitSuccess);
    const Bytes after = Content();
    // The sample's first 298 bytes are SOI, APP0 and the Exif APP1; its APP13
    // (138 bytes with marker and length) follows; the rest is the image.
    constexpr std::size_t app13Start = 298;
    constexpr std::size_t app13End = 298 + 138;
    ASSERT_GT(after.size(), app13Start);
    // Every byte before the old APP13 must be unchanged.
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + app13Start, after.begin()));
    // tail counts the bytes after the old APP13; they must match the end of the new file whatever
    // size the new APP13 has, e.g. for an N-byte original the last N - 436 bytes.
    const std::size_t tail = before.size() - app13End;
    EXPECT_TRUE(std::equal(before.end() - static_cast<std::ptrdiff_t>(tail), before.end(),
                           after.end() - static_cast<std::ptrdiff_t>(tail)));
}

} // namespace
} // namespace Pictavo::Cli::Testing
