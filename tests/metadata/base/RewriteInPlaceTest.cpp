/*
 * Tests rewriting an image in place. A selector looks at the input stream and returns a writer,
 * which copies input to an output stream, and the result then replaces a memory stream, a persist
 * object or a file. Memory streams at or above InMemoryRewriteLimit go through a temporary file.
 * Files get a new file renamed over the old one, except when the file is hard-linked or the folder
 * refuses new files, where the content is copied over instead. After a failure, including an empty
 * writer from the selector, the original is unchanged and no temporary file is left;
 * PrepareFileRewrite splits a file rewrite into preparing and committing.
 */
#include "kestrix/BaseUtils.h"
#include "kestrix/platform/FileSystem.h"
#include "support/ByteSources.h"
#include "support/Interop.h"
#include "support/JPEGBytes.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;
namespace fs = std::filesystem;

namespace {

// Appends "!" to the image: enough to see that the writer's output landed.
TGraphicWriter AppendMark() {
    return [](TStream& input, TStream& output) {
        output.CopyFrom(input, input.BytesLeft());
        WriteBytes(output, "!");
    };
}

// Writes part of an image, then fails as a full disk would.
TGraphicWriter FailHalfWay() {
    return [](TStream& input, TStream& output) {
        // Output already holds half the image when the error is thrown, so the tests see whether
        // partial output ever reaches the target.
        output.CopyFrom(input, input.BytesLeft() / 2);
        throw EWriteError();
    };
}

// Builds a selector that ignores the stream and returns the given writer.
TGraphicWriterSelector Always(TGraphicWriter writer) {
    return [writer](TStream&) { return writer; };
}

class RewriteFileInPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Each test gets a fresh folder named after itself, holding photo.jpg with Original as its
        // content.
        FFolder = InteropSupport::FreshScratchFolder(std::string("rewrite-") + info->name());
        FFile = (FFolder / "photo.jpg").string();
        WriteFile(FFile, Original);
    }
    void TearDown() override {
        // Owner rights are added back first because a test may leave the folder at 0555, which
        // would stop remove_all from deleting its entries.
        fs::permissions(FFolder, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(FFolder);
    }

    static void WriteFile(const std::string& path, const Bytes& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    static Bytes ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(FFolder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    static ino_t Inode(const std::string& path) {
        // stat's result is not checked; if it fails, the zeroed struct makes Inode return 0.
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_ino;
    }

    // Original is a small complete JPEG: SOI, APP0, a quantisation table, a 300-byte scan and EOI.
    const Bytes Original = Concat({SOI, App0(), Rest(), EOI});
    static Bytes Rest() { return Concat({DQT(), ScanData(Bytes(300, 0x42))}); }
    fs::path FFolder;
    std::string FFile;
};

} // namespace

TEST(RewriteStreamInPlace, CopiesTheWritersOutputOver) {
    TMemoryStream stream(Bytes{1, 2, 3, 4});
    // The writer must see the input at position 0, and copying only two bytes shows that the
    // stream is cut down to the writer's output.
    RewriteStreamInPlace(stream, Always([](TStream& input, TStream& output) {
                             EXPECT_EQ(input.GetPosition(), 0);
                             output.CopyFrom(input, 2);
                         }));
    EXPECT_EQ(StreamBytes(stream), (Bytes{1, 2})) << "shrunk to the new size";
}

TEST(RewriteStreamInPlace, FailureLeavesTheStreamUnchanged) {
    TMemoryStream stream(Bytes{1, 2, 3, 4});
    try {
        // An empty TGraphicWriter from the selector means no writer knows the format, which raises
        // EUnsupportedGraphicFormat.
        RewriteStreamInPlace(stream, [](TStream&) { return TGraphicWriter(); });
        FAIL();
    } catch (const EUnsupportedGraphicFormat& error) {
        EXPECT_STREQ(error.what(), "Unsupported graphic format");
    }
    // Neither the unsupported format nor the half-written failure may change the stream.
    EXPECT_THROW(RewriteStreamInPlace(stream, Always(FailHalfWay())), EWriteError);
    EXPECT_EQ(StreamBytes(stream), (Bytes{1, 2, 3, 4}));
}

TEST(RewriteStreamInPlace, LargeImagesGoThroughATemporaryFile) {
    // One size just below the limit must stay in memory, and a size exactly at the limit must use
    // a temporary file. A CopyFrom count of 0 copies the whole input, as the size + 1 check shows.
    for (const std::int64_t size : {InMemoryRewriteLimit - 1, InMemoryRewriteLimit}) {
        TMemoryStream stream;
        stream.SetSize(size);
        std::string temporaryFile;
        RewriteStreamInPlace(stream, Always([&](TStream& input, TStream& output) {
                                 if (auto* file = dynamic_cast<TFileStream*>(&output)) {
                                     temporaryFile = file->GetFileName();
                                 }
                                 output.CopyFrom(input, 0);
                                 WriteBytes(output, "!");
                             }));
        EXPECT_EQ(stream.GetSize(), size + 1);
        EXPECT_EQ(stream.GetBytes().back(), '!');
        if (size < InMemoryRewriteLimit) {
            EXPECT_TRUE(temporaryFile.empty()) << "below the limit: in memory";
        } else {
            ASSERT_FALSE(temporaryFile.empty()) << "at the limit: a temporary file";
            // rfind with start 0 is a prefix test: the temporary file's name must begin with
            // "tmp".
            EXPECT_EQ(fs::path(temporaryFile).filename().string().rfind("tmp", 0), 0u);
            EXPECT_FALSE(fs::exists(temporaryFile)) << "deleted afterwards";
        }
    }
}

TEST(RewritePersistInPlace, LoadsTheResultBack) {
    TBytesSource object({1, 2, 3});
    RewritePersistInPlace(object, Always(AppendMark()));
    EXPECT_EQ(object.GetBytes(), (Bytes{1, 2, 3, '!'}));
}

TEST_F(RewriteFileInPlaceTest, ReplacesTheFileKeepingItsPermissions) {
    // The 0640 mode must carry over to the new file, even though a different inode shows it was
    // replaced rather than overwritten.
    fs::permissions(FFile, fs::perms(0640));
    const auto oldInode = Inode(FFile);
    RewriteFileInPlace(FFile, Always(AppendMark()));
    EXPECT_EQ(ReadFile(FFile), Concat({Original, {'!'}}));
    EXPECT_EQ(fs::status(FFile).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_NE(Inode(FFile), oldInode) << "a new file was renamed over the old one";
    // Only photo.jpg remains, so no temporary file was left beside it.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"photo.jpg"});
}

TEST_F(RewriteFileInPlaceTest, FailureLeavesTheOriginalAndNoTemporaryFile) {
    EXPECT_THROW(RewriteFileInPlace(FFile, Always(FailHalfWay())), EWriteError);
    EXPECT_THROW(RewriteFileInPlace(FFile, [](TStream&) { return TGraphicWriter(); }),
                 EUnsupportedGraphicFormat);
    // A missing target raises EFOpenError before anything is written.
    EXPECT_THROW(RewriteFileInPlace((FFolder / "missing.jpg").string(), Always(AppendMark())),
                 EFOpenError);
    EXPECT_EQ(ReadFile(FFile), Original);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"photo.jpg"});
}

TEST_F(RewriteFileInPlaceTest, HardLinkedFileIsRewrittenInPlace) {
    const std::string other = (FFolder / "other-name.jpg").string();
    // Renaming a new file over one name would split the two names apart, so the content must be
    // copied into the same inode and both names must see it.
    fs::create_hard_link(FFile, other);
    const auto inode = Inode(FFile);
    RewriteFileInPlace(FFile, Always(AppendMark()));
    EXPECT_EQ(Inode(FFile), inode);
    EXPECT_EQ(ReadFile(other), Concat({Original, {'!'}})) << "every name sees the change";
    EXPECT_EQ(FolderEntries(), (std::vector<std::string>{"other-name.jpg", "photo.jpg"}));
}

TEST_F(RewriteFileInPlaceTest, SymbolicLinkKeepsPointingAtTheRewrittenFile) {
    const std::string link = (FFolder / "link.jpg").string();
    // The link holds the relative name "photo.jpg"; it must stay a link while its target receives
    // the new content.
    fs::create_symlink("photo.jpg", link);
    RewriteFileInPlace(link, Always(AppendMark()));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(FFile), Concat({Original, {'!'}}));
}

TEST_F(RewriteFileInPlaceTest, FolderThatTakesNoNewFileFallsBackToCopyingOver) {
    // Mode 0555 forbids creating files in the folder. The probe detects rights that ignore this,
    // where the fallback would not be exercised.
    fs::permissions(FFolder, fs::perms(0555));
    if (std::ofstream((FFolder / "probe").string())) {
        fs::remove(FFolder / "probe");
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    }
    const auto inode = Inode(FFile);
    RewriteFileInPlace(FFile, Always(AppendMark()));
    EXPECT_EQ(Inode(FFile), inode);
    EXPECT_EQ(ReadFile(FFile), Concat({Original, {'!'}}));
}

// A prepared rewrite touches the file only when committed, whether its new
// content waits beside the file or (for a hard-linked file) to be copied over it.
TEST_F(RewriteFileInPlaceTest, APreparedRewriteChangesTheFileOnlyWhenCommitted) {
    const std::string other = (FFolder / "other-name.jpg").string();
    // The first pass tests a file with one name and the second a hard-linked file. WriteFile
    // resets the content that the previous pass committed.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "hard-linked" : "single name");
        WriteFile(FFile, Original);
        if (linked) {
            fs::create_hard_link(FFile, other);
        }
        const std::vector<std::string> entries = FolderEntries();
        {
            // Dropping a prepared rewrite without committing must leave the file unchanged and the
            // folder with the same entries, so nothing prepared is left behind.
            const auto dropped = PrepareFileRewrite(FFile, Always(AppendMark()), false);
            EXPECT_EQ(ReadFile(FFile), Original);
        }
        EXPECT_EQ(FolderEntries(), entries);
        EXPECT_EQ(ReadFile(FFile), Original);

        const auto replacement = PrepareFileRewrite(FFile, Always(AppendMark()), false);
        // GetFileName reports the target path, not where the new content waits.
        EXPECT_EQ(replacement->GetFileName(), FFile);
        EXPECT_EQ(ReadFile(FFile), Original);
        replacement->Commit();
        EXPECT_EQ(ReadFile(FFile), Concat({Original, {'!'}}));
        EXPECT_EQ(FolderEntries(), entries);
        if (linked) {
            EXPECT_EQ(ReadFile(other), Concat({Original, {'!'}}));
            fs::remove(other);
        }
    }
}
