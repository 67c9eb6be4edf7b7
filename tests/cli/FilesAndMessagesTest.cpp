// Several files and folders on one command line, messages that name a file
// once, and the IPTC values other programs may not take as they are.
#include "CliTestSupport.h"
#include "support/AdobeBytes.h"
#include "support/IIMBytes.h"
#include "support/JPEGBytes.h"

#include <nlohmann/json.hpp>

namespace Pictavo::Cli::Testing {
namespace {

using namespace Kestrix::Exif::Testing;

// std::search returns haystack.end() when the run is absent, so this is true only when needle
// occurs as one contiguous run; an empty needle matches at the start and counts as contained.
bool Contains(const Bytes& haystack, const Bytes& needle) {
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) !=
           haystack.end();
}

// The datasets are joined in argument order, so a dataset passed first, such as UTF8Marker, stays
// first in the block; the joined bytes become resource 0x0404 inside the APP13 that sits between
// APP0 and DQT.
Bytes JPEGWithIPTC(std::initializer_list<Bytes> datasets) {
    Bytes iptc;
    for (const Bytes& dataset : datasets) {
        iptc = Concat({iptc, dataset});
    }
    return Concat({SOI, App0(), App13({ResBlock(0x0404, iptc)}), DQT(), ScanData({1, 2}), EOI});
}

// Folders hold the sample under two names, a text file and a sub-folder.
class CliFilesTest : public CliTest {
protected:
    // CliTest::SetUp runs first so the base fixture is ready before its FFolder is used as the
    // root of the shots tree.
    void SetUp() override {
        CliTest::SetUp();
        FShots = FFolder / "shots";
        // One call makes both shots and shots/deeper; the nested folder is what separates the
        // plain folder cases from the -r ones.
        fs::create_directories(FShots / "deeper");
        // a.jpg at the top and c.jpg one level down: a folder argument alone lists only a.jpg, and
        // -r adds deeper/c.jpg.
        fs::copy_file(SamplePath, FShots / "a.jpg");
        fs::copy_file(SamplePath, FShots / "deeper" / "c.jpg");
        // A file that is no image: inside a folder it is expected to be skipped silently, while
        // naming it directly is expected to fail.
        std::ofstream(FShots / "notes.txt") << "not an image\n";
    }
    // Expected paths are built exactly as the program is given them, FShots joined with the name,
    // so header lines compare as plain strings.
    std::string Shot(const std::string& name) const { return (FShots / name).string(); }

    fs::path FShots;
};

TEST_F(CliFilesTest, DumpListsEachFileAndTheImagesOfFolders) {
    // Each case pairs a command line with the files expected in the output in that order: folders
    // expand in place, -r or --recursive reaches into deeper, and the last case shows the flag
    // still counts when it follows the folder.
    const struct {
        std::vector<std::string> Args;
        std::vector<std::string> Listed;
    } cases[] = {
        {{"dump", FFile, Shot("a.jpg")}, {FFile, Shot("a.jpg")}},
        {{"dump", FShots.string()}, {Shot("a.jpg")}},
        {{"dump", "-r", FShots.string()}, {Shot("a.jpg"), Shot("deeper/c.jpg")}},
        {{"dump", FShots.string(), "--recursive", FFile},
         {Shot("a.jpg"), Shot("deeper/c.jpg"), FFile}},
    };
    // Every file here is a copy of the same sample, so the headerless one-file output is the body
    // each listed file must repeat after its header.
    const std::string single = RunCli({"dump", FFile}).Out;
    for (const auto& [args, listed] : cases) {
        const TRunResult result = RunCli(args);
        EXPECT_EQ(result.Status, ExitSuccess) << result.Err;
        std::string expected;
        for (const std::string& file : listed) {
            // For two files the expected text is "======== FFile\n" + single + "======== a.jpg\n"
            // + single.
            expected += "======== " + file + "\n" + single;
        }
        EXPECT_EQ(result.Out, expected) << args.back();
    }
}

TEST_F(CliFilesTest, DumpJsonIsOneArrayWithFileKeysAndFailuresGoToStandardError) {
    const std::string missing = (FFolder / "missing.jpg").string();
    const std::string text = Shot("notes.txt");
    // Two readable images (FFile, and a.jpg from the folder), one missing path and one text file
    // named directly; the folder's own notes.txt is skipped.
    const TRunResult result = RunCli({"dump", "--json", FFile, missing, text, FShots.string()});
    // One failed input makes the whole run fail even though the other files were dumped.
    EXPECT_EQ(result.Status, ExitFailure);
    // Failures are reported in command-line order, each with its path once.
    EXPECT_EQ(result.Err, "pictavo-cli: " + missing + ": No such file or directory\n" +
                              "pictavo-cli: " + text + ": Unsupported graphic format\n");
    const auto documents = nlohmann::json::parse(result.Out);
    ASSERT_TRUE(documents.is_array());
    // Only the two files that load yield objects; failures add nothing to the array.
    ASSERT_EQ(documents.size(), 2u);
    const auto single = nlohmann::json::parse(RunCli({"dump", "--json", FFile}).Out);
    EXPECT_FALSE(single.contains("file")) << "the one-file form stays as it was";
    for (const auto& [document, file] :
         {std::pair{documents[0], FFile}, {documents[1], Shot("a.jpg")}}) {
        EXPECT_EQ(document.begin().key(), "file");
        EXPECT_EQ(document["file"], file);
        // With "file" erased, each element must equal the one-file document, so the array form
        // adds that key and nothing else.
        auto rest = document;
        rest.erase("file");
        EXPECT_EQ(rest, single);
    }
    // Two arguments choose the array form even though the text file fails; only the opening
    // bracket is checked.
    EXPECT_EQ(RunCli({"dump", "--json", (FShots / "deeper").string(), text}).Out.substr(0, 1), "[");
    const TRunResult empty = RunCli({"dump", "--json", text});
    // A single FILE that fails prints nothing on standard output: no object and no empty array.
    EXPECT_EQ(empty.Out, "") << "one FILE keeps the one-file form";
}

TEST_F(CliTest, FailuresNameTheFileOnceAndSayWhatIsWrong) {
    const std::string missing = (FFolder / "missing.jpg").string();
    // The APP1 header declares 0x0100 bytes but only the "Exif" bytes follow, so the segment runs
    // past the end of the file.
    WriteFileBytes(FFile, Concat({SOI, App0(), {0xFF, 0xE1, 0x01, 0x00, 'E', 'x', 'i', 'f'}}));
    const struct {
        std::vector<std::string> Args;
        std::string Err;
    } cases[] = {
        {{"get", missing, "IPTCCity"}, missing + ": No such file or directory"},
        {{"set", missing, "IPTCCity=Oslo"}, missing + ": No such file or directory"},
        {{"dump", missing}, missing + ": No such file or directory"},
        {{"get", FFile, "IPTCCity"},
         FFile + ": truncated: the JPEG ends inside segment APP1 at offset 20"},
        {{"set", FFile, "IPTCCity=Oslo"},
         FFile + ": truncated: the JPEG ends inside segment APP1 at offset 20"},
    };
    // Every command is expected to print the program prefix, the path once and the reason, all on
    // one line.
    for (const auto& [args, err] : cases) {
        const TRunResult result = RunCli(args);
        EXPECT_EQ(result.Status, ExitFailure);
        EXPECT_EQ(result.Err, "pictavo-cli: " + err + "\n");
    }
}

TEST_F(CliTest, ValuesLongerThanTheStandardAllowsAreStoredWholeWithAWarning) {
    // 33 and 65 bytes are one past the 32 and 64 that the expected warnings name.
    const std::string city(33, 'c');
    const std::string keyword(65, 'k');
    // The keyword list gets two elements and only the long one draws a warning; the 256-byte
    // headline is expected to draw none.
    const TRunResult set = Run({"set", FFile, "IPTCCity=" + city, "SDAKeywords=short",
                                "SDAKeywords=" + keyword, "IPTCHeadline=" + std::string(256, 'h')});
    EXPECT_EQ(set.Status, ExitSuccess);
    EXPECT_EQ(set.Err, "pictavo-cli: " + FFile +
                           ": warning: IPTCCity is 33 bytes long, more than the 32 the IPTC "
                           "standard allows; stored whole\n"
                           "pictavo-cli: " +
                           FFile +
                           ": warning: SDAKeywords is 65 bytes long, more than the 64 the IPTC "
                           "standard allows; stored whole\n");
    // Reading back shows the long values whole and the list in the order it was set.
    EXPECT_EQ(Run({"get", FFile, "IPTCCity", "SDAKeywords"}).Out,
              "IPTCCity=" + city + "\nSDAKeywords=short\nSDAKeywords=" + keyword + "\n");
    // Multi-byte characters count as the bytes stored: 16 "ü" are 32 bytes.
    std::string umlauts;
    for (int i = 0; i < 16; ++i) {
        umlauts += "ü";
    }
    // 32 bytes sit exactly on the limit and stay silent, while the added "x" makes 33 and draws a
    // warning.
    EXPECT_EQ(Run({"set", FFile, "IPTCCity=" + umlauts}).Err, "");
    EXPECT_NE(Run({"set", FFile, "IPTCCity=" + umlauts + "x"}).Err, "");
}

// Nikon cameras write the time created without a zone ("143947"): it reads as
// written, and written back it keeps its form.
TEST_F(CliTest, ATimeWithoutAZoneReadsAsWrittenAndIsWrittenBackUnchanged) {
    // The date goes in as dataset 2:55 and the zoneless time as 2:60, after the marker dataset.
    WriteFileBytes(
        FFile, JPEGWithIPTC({UTF8Marker, Dataset(2, 55, "20240301"), Dataset(2, 60, "143947")}));
    const TRunResult get = Run({"get", FFile, "IPTCDateTimeCreated"});
    // The two datasets are read as one value with no zone suffix.
    EXPECT_EQ(get.Out, "IPTCDateTimeCreated=2024-03-01T14:39:47\n");
    // Setting the value already held must leave the time as the same six digits, with no zone
    // added.
    ASSERT_EQ(Run({"set", FFile, "IPTCDateTimeCreated=2024-03-01T14:39:47"}).Status, ExitSuccess);
    EXPECT_TRUE(Contains(Content(), Dataset(2, 60, "143947")));
    // A new value keeps the zoneless form as well: 08:00:00 on 2025-12-31 is expected as "080000"
    // and "20251231".
    ASSERT_EQ(Run({"set", FFile, "IPTCDateTimeCreated=2025-12-31T08:00:00"}).Status, ExitSuccess);
    EXPECT_TRUE(Contains(Content(), Dataset(2, 55, "20251231")));
    EXPECT_TRUE(Contains(Content(), Dataset(2, 60, "080000")));
}

} // namespace
} // namespace Pictavo::Cli::Testing
