// Several writers chained into one rewrite: each reads what the one before
// wrote, through stages that keep the bytes copied from the image as
// references to it.
#include "pictavo/core/WriterChain.h"

#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/FileSystem.h"
#include "pictavo/core/StageStream.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace Pictavo::Core {
namespace {

using namespace Kestrix::Exif;

// Copies its input and appends one letter.
TGraphicWriter Appender(char letter) {
    return [letter](TStream& input, TStream& output) {
        output.CopyFrom(input, input.GetSize());
        output.WriteBuffer(&letter, 1);
    };
}

std::string Contents(TStream& stream) {
    stream.SetPosition(0);
    std::string bytes(static_cast<std::size_t>(stream.GetSize()), '\0');
    stream.ReadBuffer(bytes.data(), bytes.size());
    return bytes;
}

TMemoryStream TextStream(const std::string& text) {
    return TMemoryStream(std::vector<std::uint8_t>(text.begin(), text.end()));
}

TEST(WriterChainTest, EachWriterReadsWhatTheOneBeforeWrote) {
    TMemoryStream input = TextStream("x");
    TMemoryStream output;
    const TGraphicWriter chain = ChainGraphicWriters({Appender('a'), Appender('b'), Appender('c')});
    chain(input, output);
    EXPECT_EQ(Contents(output), "xabc");
}

TEST(WriterChainTest, AFailingWriterLeavesTheFileUnchanged) {
    const std::string folder = GetTempFolder();
    auto file = CreateUniqueFile(folder, "pictavo-chain-test");
    const std::string fileName = file->GetFileName();
    file->WriteBuffer("image", 5);
    file.reset();
    const auto failing = [](TStream&, TStream&) { throw EWriteError(); };
    const auto selector = [&](TStream&) -> TGraphicWriter {
        return ChainGraphicWriters({Appender('a'), failing});
    };
    EXPECT_THROW(RewriteFileInPlace(fileName, selector), EWriteError);
    EXPECT_EQ(Contents(*std::make_unique<TFileStream>(fileName, TFileMode::fmOpenRead)), "image");
    RewriteFileInPlace(fileName, [](TStream&) {
        return ChainGraphicWriters({Appender('a'), Appender('b'), Appender('c')});
    });
    EXPECT_EQ(Contents(*std::make_unique<TFileStream>(fileName, TFileMode::fmOpenRead)),
              "imageabc");
    DeleteFile(fileName);
}

// The image data a writer copies unchanged stays one reference to the input
// from stage to stage, and reaches the output as the input's bytes.
TEST(StageStreamTest, CopiedBytesStayReferencesToTheInput) {
    TMemoryStream input = TextStream("HEADER-image-data-TRAILER");
    TStageStream first(input);
    first.WriteBuffer("hdr:", 4);
    input.SetPosition(6);
    first.CopyFrom(input, 12);
    EXPECT_EQ(first.PieceCount(), 2u);
    TStageStream second(input);
    first.SetPosition(0);
    second.CopyFrom(first, first.GetSize());
    second.WriteBuffer("!", 1);
    EXPECT_EQ(second.PieceCount(), 3u) << "the input's bytes were copied, not referred to";
    TMemoryStream output;
    output.CopyFrom(second, 0);
    EXPECT_EQ(Contents(output), "hdr:-image-data-!");
    // A copy longer than what the input holds is refused.
    input.SetPosition(20);
    EXPECT_THROW(second.CopyFrom(input, 6), EReadError);
    second.SetPosition(10);
    EXPECT_THROW(second.CopyTo(output, 8), EReadError);
}

// Writes over copied bytes, past the end, resizing and reading across pieces
// give what a memory stream given the same calls holds.
TEST(StageStreamTest, BehavesAsAMemoryStreamUnderRandomEdits) {
    std::string text(4096, '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>('a' + i % 26);
    }
    TMemoryStream input = TextStream(text);
    std::mt19937 random(20261213);
    const auto below = [&](std::int64_t n) {
        return std::uniform_int_distribution<std::int64_t>(0, n - 1)(random);
    };
    for (int round = 0; round < 40; ++round) {
        TStageStream stage(input);
        TMemoryStream expected;
        for (int step = 0; step < 60; ++step) {
            const std::int64_t at = below(expected.GetSize() + 64);
            stage.SetPosition(at);
            expected.SetPosition(at);
            switch (below(4)) {
            case 0: { // a run of the input
                const std::int64_t from = below(4096);
                const std::int64_t count = 1 + below(4096 - from);
                input.SetPosition(from);
                stage.CopyFrom(input, count);
                input.SetPosition(from);
                expected.CopyFrom(input, count);
                ASSERT_EQ(input.GetPosition(), from + count);
                break;
            }
            case 1: { // the writer's own bytes
                const std::string bytes(static_cast<std::size_t>(1 + below(40)),
                                        static_cast<char>('A' + step % 26));
                stage.WriteBuffer(bytes.data(), bytes.size());
                expected.WriteBuffer(bytes.data(), bytes.size());
                break;
            }
            case 2: { // a resize
                const std::int64_t size = below(expected.GetSize() + 100);
                stage.SetSize(size);
                expected.SetSize(size);
                break;
            }
            default: { // a read
                std::string got(static_cast<std::size_t>(below(300)), '\0');
                std::string want = got;
                ASSERT_EQ(stage.Read(got.data(), got.size()),
                          expected.Read(want.data(), want.size()));
                ASSERT_EQ(got, want);
                break;
            }
            }
            ASSERT_EQ(stage.GetPosition(), expected.GetPosition());
            ASSERT_EQ(stage.GetSize(), expected.GetSize());
        }
        ASSERT_EQ(Contents(stage), Contents(expected)) << "round " << round;
        TMemoryStream copied;
        stage.SetPosition(0);
        copied.CopyFrom(stage, stage.GetSize());
        ASSERT_EQ(Contents(copied), Contents(expected)) << "round " << round;
    }
}

// From a file to a file the bytes go through the system's copy; the result is
// the same whatever way they take.
TEST(StageStreamTest, CopiesFromAFileInputIntoAFile) {
    const std::string folder = GetTempFolder();
    auto input = CreateUniqueFile(folder, "pictavo-stage-in");
    std::string image(300000, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>(i * 7 % 251);
    }
    input->WriteBuffer(image.data(), image.size());
    auto output = CreateUniqueFile(folder, "pictavo-stage-out");
    TStageStream stage(*input);
    stage.WriteBuffer("new header", 10);
    input->SetPosition(1000);
    stage.CopyFrom(*input, 299000);
    stage.SetPosition(0);
    output->CopyFrom(stage, 0);
    EXPECT_EQ(Contents(*output), "new header" + image.substr(1000));
    const std::string inputName = input->GetFileName();
    const std::string outputName = output->GetFileName();
    input.reset();
    output.reset();
    DeleteFile(inputName);
    DeleteFile(outputName);
}

} // namespace
} // namespace Pictavo::Core
