// Loading and saving the IPTC container in JPEG, PSD and TIFF files.
#include "IPTCResources.h"
#include "kestrix/adobe/AdobeApp13Segment.h"
#include "kestrix/adobe/PSDFile.h"
#include "kestrix/base/MD5Digest.h"
#include "kestrix/base/RewriteInPlace.h"
#include "kestrix/base/StreamHelpers.h"
#include "kestrix/iptc/IPTCData.h"
#include "kestrix/jpeg/JPEGErrors.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/jpeg/JPEGWriters.h"
#include "kestrix/tiff/TiffErrors.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffRewriter.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <algorithm>
#include <vector>

namespace Kestrix::Exif {

namespace {

bool IsIPTCResource(IAdobeResBlock& block) {
    return block.IsIPTCBlock(true);
}

// The bytes [from, to) of the input; nothing for an empty range (CopyFrom
// would take a count of 0 as the whole stream).
void CopyRange(TStream& input, TStream& output, std::int64_t from, std::int64_t to) {
    if (to > from) {
        input.SetPosition(from);
        output.CopyFrom(input, to - from);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Loading

bool TIPTCData::LoadFromGraphic(TStream& stream) {
    if (IsJPEGStream(stream)) {
        for (const TAdobeApp13Run& run : FindAdobeApp13Runs(stream)) {
            for (const auto& block : run.GetEnumerator()) {
                if (IsIPTCResource(*block)) {
                    TStream& data = block->GetData();
                    data.SetPosition(0);
                    LoadFromStream(data);
                    return true;
                }
            }
        }
        Clear();
        return true;
    }
    if (IsPSDStream(stream)) {
        TPSDInfo info;
        for (const auto& block : ParsePSDResources(stream, info)) {
            if (IsIPTCResource(*block)) {
                TStream& data = block->GetData();
                data.SetPosition(0);
                LoadFromStream(data);
                return true;
            }
        }
        Clear();
        return true;
    }
    if (IsTiffStream(stream)) {
        const auto parser = CreateTiffParser(stream);
        for (const auto& directory : *parser) {
            if (const auto tag = directory->FindTag(TagIDs::ttIPTC)) {
                // The bytes as the file stores them: writers often give the tag
                // the type LONG, and the parser hands data over in host byte order.
                const std::vector<std::uint8_t> bytes = TiffDataInByteOrder(
                    tag->GetData().GetBytes(), tag->GetDataType(), parser->GetEndianness());
                TUserMemoryStream data(bytes.data(), bytes.size());
                LoadFromStream(data);
                return true;
            }
            break; // only the first directory carries the IPTC
        }
        Clear();
        return true;
    }
    Clear();
    return false;
}

bool TIPTCData::LoadFromGraphic(const std::string& fileName) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    return LoadFromGraphic(stream);
}

bool TIPTCData::LoadFromGraphic(IStreamPersist& graphic) {
    TMemoryStream stream;
    graphic.SaveToStream(stream);
    stream.SetPosition(0);
    return LoadFromGraphic(stream);
}

// ---------------------------------------------------------------------------
// Saving

std::shared_ptr<IAdobeResBlock> DigestBlock(const IAdobeResBlock& old,
                                            std::span<const std::uint8_t> iptc) {
    auto block = std::make_shared<TAdobeBlock>(old.GetSignature(), AdobeResIPTCDigest,
                                               old.GetName(), nullptr);
    block->GetData().WriteBuffer(MD5Digest(iptc));
    block->GetData().SetPosition(0);
    return block;
}

namespace {

using TResourceRuns = std::vector<TAdobeResBlockList>;

std::vector<std::uint8_t> DataOf(IAdobeResBlock& block) {
    const auto bytes = block.GetData().GetBytes();
    return {bytes.begin(), bytes.end()};
}

// The block the container loads from: the first 0x0404 block holding datasets.
std::shared_ptr<IAdobeResBlock> FindLoadedIPTCBlock(const TResourceRuns& runs) {
    for (const auto& run : runs) {
        for (const auto& block : run) {
            if (IsIPTCResource(*block)) {
                return block;
            }
        }
    }
    return nullptr;
}

// The resources as the container leaves them. Its block goes first into the
// first run; every other 0x0404 block goes, the empty or unreadable ones other
// tools leave included. When the IPTC changes, a digest that matched the old
// IPTC is brought up to date (one that did not already said the XMP was out of
// step and keeps saying so); an IPTC block written back unchanged leaves it alone.
TResourceRuns RebuildIPTCResources(TIPTCData& data, TResourceRuns runs) {
    const std::shared_ptr<IAdobeResBlock> newBlock =
        data.Empty() ? nullptr : CreateAdobeBlock(AdobeResIPTC, &data);
    const auto oldBlock = FindLoadedIPTCBlock(runs);
    const auto oldIPTC = oldBlock ? DataOf(*oldBlock) : std::vector<std::uint8_t>{};
    const auto newIPTC = newBlock ? DataOf(*newBlock) : std::vector<std::uint8_t>{};
    const bool updateDigest = newBlock && (!oldBlock || oldIPTC != newIPTC);
    const TMD5Digest oldDigest = MD5Digest(oldIPTC);
    for (auto& run : runs) {
        TAdobeResBlockList kept;
        for (const auto& block : run) {
            if (block->GetTypeID() == AdobeResIPTC) {
                continue;
            }
            if (updateDigest && block->GetTypeID() == AdobeResIPTCDigest &&
                std::ranges::equal(block->GetData().GetBytes(), oldDigest)) {
                kept.push_back(DigestBlock(*block, newIPTC));
                continue;
            }
            kept.push_back(block);
        }
        run = std::move(kept);
    }
    if (newBlock) {
        if (runs.empty()) {
            runs.emplace_back();
        }
        runs.front().insert(runs.front().begin(), newBlock);
    }
    return runs;
}

// Each Adobe APP13 run is written anew, split into segments as Photoshop does;
// a run left without blocks goes. The new IPTC goes first into the first run.
// Without any run a new one goes before the first segment that is not APP0 or
// APP1; a JPEG with no such segment is refused with what is wrong with it.
void WriteJPEG(TIPTCData& data, TStream& input, TStream& output) {
    const std::vector<TAdobeApp13Run> runs = FindAdobeApp13Runs(input);
    TResourceRuns oldBlocks;
    for (const TAdobeApp13Run& run : runs) {
        oldBlocks.push_back(ReadAdobeResBlocks(*run.GetEnumerator()));
    }
    const TResourceRuns newBlocks = RebuildIPTCResources(data, std::move(oldBlocks));
    std::int64_t copyPos = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        CopyRange(input, output, copyPos, runs[i].Offset);
        WriteAdobeApp13Run(output, newBlocks[i]);
        copyPos = runs[i].EndOffset;
    }
    if (runs.empty() && !newBlocks.empty()) {
        input.SetPosition(0);
        TJPEGMarkers markers = TJPEGMarkers::All();
        markers.Exclude(jmApp0);
        markers.Exclude(jmApp1);
        const auto scanner = ParseJPEGSegments(input, markers);
        if (!scanner->MoveNext()) {
            // No segment to put the new one before: the data would be lost
            // while the save looked successful.
            input.SetPosition(0);
            throw MarkerRunBrokenError(input);
        }
        copyPos = scanner->GetCurrent()->GetOffset();
        CopyRange(input, output, 0, copyPos);
        WriteAdobeApp13Run(output, newBlocks.front());
    }
    CopyRange(input, output, copyPos, input.GetSize());
}

void WritePSD(TIPTCData& data, TStream& input, TStream& output) {
    RewritePSDResources(input, output, [&data](TAdobeResBlockList oldBlocks) {
        return RebuildIPTCResources(data, {std::move(oldBlocks)}).front();
    });
}

// The tag goes into the first directory; a TIFF without one would lose the
// IPTC while the save looked successful, so it is refused.
void WriteTIFF(TIPTCData& data, TStream& input, TStream& output) {
    if (!data.Empty() && !HasFirstTiffDirectory(input)) {
        throw EInvalidTiffData();
    }
    RewriteTiffStream(input, output, &data.GetTiffRewriteCallback());
}

TGraphicWriterSelector WriterSelector(TIPTCData& data) {
    return [&data](TStream& stream) -> TGraphicWriter {
        if (IsJPEGStream(stream)) {
            return [&data](TStream& input, TStream& output) { WriteJPEG(data, input, output); };
        }
        if (IsPSDStream(stream)) {
            return [&data](TStream& input, TStream& output) { WritePSD(data, input, output); };
        }
        if (IsTiffStream(stream)) {
            return [&data](TStream& input, TStream& output) { WriteTIFF(data, input, output); };
        }
        return {};
    };
}

} // namespace

void TIPTCData::SaveToGraphic(const std::string& fileName) {
    RewriteFileInPlace(fileName, WriterSelector(*this));
}

void TIPTCData::SaveToGraphic(IStreamPersist& graphic) {
    RewritePersistInPlace(graphic, WriterSelector(*this));
}

TGraphicWriterSelector TIPTCData::GetWriterSelector() {
    return WriterSelector(*this);
}

} // namespace Kestrix::Exif
