// Several writers chained into one rewrite: each reads what the one before
// wrote, through memory or a temporary file.
#include "pictavo/core/WriterChain.h"

#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/FileSystem.h"

#include <gtest/gtest.h>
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

std::string Contents(TMemoryStream& stream) {
    const auto bytes = stream.GetBytes();
    return std::string(bytes.begin(), bytes.end());
}

TEST(WriterChainTest, EachWriterReadsWhatTheOneBeforeWrote) {
    for (const std::int64_t limit : {InMemoryStageLimit, std::int64_t{0}}) {
        SCOPED_TRACE(limit == 0 ? "through temporary files" : "in memory");
        TMemoryStream input(std::vector<std::uint8_t>{'x'});
        TMemoryStream output;
        const TGraphicWriter chain =
            ChainGraphicWriters({Appender('a'), Appender('b'), Appender('c')}, limit);
        chain(input, output);
        EXPECT_EQ(Contents(output), "xabc");
    }
}

TEST(WriterChainTest, AFailingWriterLeavesTheFileUnchanged) {
    const std::string folder = GetTempFolder();
    auto file = CreateUniqueFile(folder, "pictavo-chain-test");
    const std::string fileName = file->GetFileName();
    file->WriteBuffer("image", 5);
    file.reset();
    const auto failing = [](TStream&, TStream&) { throw EWriteError(); };
    const auto selector = [&](TStream&) -> TGraphicWriter {
        return ChainGraphicWriters({Appender('a'), failing}, 0);
    };
    EXPECT_THROW(RewriteFileInPlace(fileName, selector), EWriteError);
    TMemoryStream after;
    after.LoadFromFile(fileName);
    EXPECT_EQ(Contents(after), "image");
    RewriteFileInPlace(fileName, [](TStream&) {
        return ChainGraphicWriters({Appender('a'), Appender('b')});
    });
    after.LoadFromFile(fileName);
    EXPECT_EQ(Contents(after), "imageab");
    DeleteFile(fileName);
}

} // namespace
} // namespace Pictavo::Core
