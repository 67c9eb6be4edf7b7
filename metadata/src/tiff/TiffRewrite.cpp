#include "TiffRewriteSupport.h"
#include "kestrix/base/StreamHelpers.h"

#include <memory>
#include <vector>

namespace Kestrix::Exif {

void WriteTiffFileHeader(TStream& stream, TEndianness endianness, std::uint32_t firstIFDOffset) {
    WriteBytes(stream, endianness == TEndianness::BigEndian ? "MM" : "II");
    WriteWord(stream, 42, endianness);
    WriteLongWord(stream, firstIFDOffset, endianness);
}

void RewriteTiffStream(TStream& input, TStream& output, ITiffRewriteCallback* callback) {
    const std::int64_t outputBase = output.GetPosition();
    const std::shared_ptr<ITiffParser> parser = CreateTiffParser(input);
    const TEndianness endianness = parser->GetEndianness();
    const auto context = std::make_shared<TTiffRewriteContext>();

    // The whole chain is known before any pointer is followed, so a pointer to
    // one of its directories refers to that directory where it is written.
    std::vector<std::shared_ptr<IFoundTiffDirectory>> chain;
    std::vector<TTiffRewriteContext::TDirectoryClaim*> claims;
    for (const std::shared_ptr<IFoundTiffDirectory>& directory : *parser) {
        claims.push_back(&context->ClaimMainDirectory(*directory));
        chain.push_back(directory);
    }
    std::vector<std::unique_ptr<TTiffDirectoryRewriter>> retained;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        auto rewriter = std::make_unique<TTiffDirectoryRewriter>(TTiffDirectoryRewriter::TPrivate{},
                                                                 chain[i], callback, context);
        if (rewriter->FRewriteSource) {
            if (claims[i]->Rewriter == nullptr) {
                claims[i]->Rewriter = rewriter.get();
            }
            retained.push_back(std::move(rewriter));
        }
    }
    for (const auto& rewriter : retained) {
        rewriter->DropPointersToUnwrittenDirectories();
    }
    output.SetPosition(outputBase);
    if (retained.empty()) {
        WriteTiffFileHeader(output, endianness, 0);
        return;
    }

    // Every check that can refuse the input has run: from here on the output
    // is written.
    TTiffRewriteLayout layout(*parser);
    layout.Plan(retained);
    for (const auto& rewriter : retained) {
        layout.LayOut(*rewriter);
    }
    const auto end = static_cast<std::int64_t>(layout.GetEnd());

    WriteTiffFileHeader(output, endianness, retained.front()->FNewIFDOffset);
    if (output.GetSize() < outputBase + end) {
        output.SetSize(outputBase + end);
    }
    // Image data first: a maker note's own tag then writes over the copy of
    // its area, so a maker note the callback supplies wins.
    layout.CopyImageData(output, outputBase);
    for (std::size_t i = 0; i < retained.size(); ++i) {
        const std::uint32_t next =
            i + 1 < retained.size() ? retained[i + 1]->FNewIFDOffset : std::uint32_t{0};
        retained[i]->Write(output, outputBase, endianness, next);
    }
    output.SetPosition(outputBase + end);
}

} // namespace Kestrix::Exif
