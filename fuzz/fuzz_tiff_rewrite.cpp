// Rewrites arbitrary bytes as a TIFF structure into memory, with no callback and
// with the metadata callback, then checks the output: a rewrite that succeeds
// writes one directory for each directory the parser walked in the input, no
// directory the input does not hold, and an output whose directories load
// cleanly; every block of image data the input lists is found, byte for byte,
// at the output's offsets, and every tag is the same apart from offsets. The
// output's directories are counted by walking its bytes, not by the parser
// whose walk is under test.
#include "kestrix/TiffUtils.h"
#include "support/ByteSources.h"
#include "support/TiffBytes.h"
#include "support/TiffImageData.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

constexpr int MaxDepth = 8;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Plain numbers copied from the input may look like pointers in the output too,
// so only the main chain is required to load cleanly; the rest is just read.
void Walk(ITiffParser& parser, const std::shared_ptr<IFoundTiffDirectory>& directory, int depth) {
    for (const std::shared_ptr<ITiffTag>& tag : *directory) {
        if (depth < MaxDepth) {
            if (auto sub = parser.ParseSubDirectory(*tag)) {
                Walk(parser, sub, depth + 1);
            }
        }
    }
}

// Everything the rewrite lays out starts on a word boundary; of a main-chain
// directory that is the directory itself and all its out-of-line data.
void RequireEvenOffsets(const IFoundTiffDirectory& directory) {
    Require(directory.GetOffset() % 2 == 0);
    for (const TTiffTagInfo& info : directory.GetTagInfo()) {
        Require(info.DataSize() <= 4 || info.DataOffset % 2 == 0);
    }
}

// The directories the parser walks in the input. Each after the first was
// reached through a next-IFD offset, so its entry count must lie in the input.
std::size_t InputDirectories(TStream& input) {
    input.SetPosition(0);
    auto parser = CreateTiffParser(input);
    std::size_t count = 0;
    for (const auto& directory : *parser) {
        Require(count == 0 ||
                (directory->GetOffset() >= 0 && directory->GetOffset() + 2 <= input.GetSize()));
        ++count;
    }
    return count;
}

void RewriteAndReparse(const std::uint8_t* data, std::size_t size, ITiffRewriteCallback* callback,
                       TTiffTagID addedTag) {
    TUserMemoryStream input(data, size);
    TMemoryStream output;
    try {
        RewriteTiffStream(input, output, callback);
    } catch (const Exception&) {
        // Not a TIFF, image data cut short or not movable intact, or a
        // structure that refers to far more data than it holds: documented
        // refusals.
        return;
    }
    Require(output.GetPosition() == output.GetSize());
    const std::size_t written = CountChainDirectories(output.GetBytes());
    Require(written == InputDirectories(input));
    output.SetPosition(0);
    auto parser = CreateTiffParser(output);
    std::size_t count = 0;
    for (const auto& directory : *parser) {
        Require(directory->GetLoadErrors().Empty());
        RequireEvenOffsets(*directory);
        Walk(*parser, directory, 0);
        ++count;
    }
    Require(count == written);
    const auto problems =
        TImageDataComparison(std::span(data, size), output.GetBytes(), addedTag).Problems();
    for (const std::string& problem : problems) {
        std::fprintf(stderr, "%s\n", problem.c_str());
    }
    Require(problems.empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RewriteAndReparse(data, size, nullptr, 0);
    // An IPTC record 2 version dataset.
    TBytesSource block({0x1C, 0x02, 0x00, 0x00, 0x02, 0x00, 0x04});
    TSimpleTiffRewriteCallbackImpl callback(block, TagIDs::ttIPTC);
    RewriteAndReparse(data, size, &callback, TagIDs::ttIPTC);
    return 0;
}
