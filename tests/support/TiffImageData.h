// Compares a TIFF structure with its rewrite, directory by directory: every
// block of image data the input lists must be found, byte for byte, at the
// output's offsets, and every tag must be the same apart from offsets. The
// main chains are paired by position and sub-directories by pointer tag and
// element, both sides read with the parser. Written for sound and hostile
// inputs alike (the fuzz target uses it), so every walk and comparison is
// bounded.
//
// The offsets tags and pointer tags are listed here on their own, from the
// TIFF, TIFF/EP, DNG and EXIF standards, not taken from the rewriter.
#pragma once

#include "kestrix/platform/Streams.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace Kestrix::Exif::Testing {

class TImageDataComparison {
public:
    // `addedTag` (0 for none) is a tag a callback replaced in the main chain's
    // directories, so it is compared nowhere there.
    TImageDataComparison(std::span<const std::uint8_t> input, std::span<const std::uint8_t> output,
                         TTiffTagID addedTag = 0)
        : FInputBytes(input.begin(), input.end()), FOutputBytes(output.begin(), output.end()),
          FAddedTag(addedTag) {}

    // What differs, one line each; empty when nothing does.
    std::vector<std::string> Problems() {
        TUserMemoryStream inputStream(FInputBytes.data(), FInputBytes.size());
        TUserMemoryStream outputStream(FOutputBytes.data(), FOutputBytes.size());
        const auto input = CreateTiffParser(inputStream);
        const auto output = CreateTiffParser(outputStream);
        std::vector<std::shared_ptr<IFoundTiffDirectory>> outChain;
        for (const auto& directory : *output) {
            outChain.push_back(directory);
        }
        for (const auto& directory : *input) {
            FMainChain.insert(directory->GetOffset());
        }
        std::size_t index = 0;
        for (const auto& directory : *input) {
            if (index >= outChain.size()) {
                Problem("directory " + std::to_string(index) + " is missing");
                break;
            }
            CompareDirectories(*input, directory, *output, outChain[index],
                               "IFD" + std::to_string(index), 0, 0);
            ++index;
        }
        if (index < outChain.size()) {
            Problem("the output has " + std::to_string(outChain.size()) + " directories, not " +
                    std::to_string(index));
        }
        return FProblems;
    }

    // How many blocks of image data were compared byte for byte.
    std::size_t BlocksCompared() const { return FBlocksCompared; }

private:
    struct TOffsetsTag {
        TTiffTagID Offsets;
        TTiffTagID ByteCounts; // 0: every block has FixedSize bytes
        std::uint32_t FixedSize;
    };
    static constexpr TOffsetsTag OffsetsTags[] = {
        {TagIDs::ttStripOffsets, TagIDs::ttStripByteCounts, 0},
        {TagIDs::ttFreeOffsets, TagIDs::ttFreeByteCounts, 0},
        {TagIDs::ttTileOffsets, TagIDs::ttTileByteCounts, 0},
        {TagIDs::ttJPEGInterchangeFormat, TagIDs::ttJPEGInterchangeFormatLength, 0},
        {TagIDs::ttJPEGQTables, 0, 64},
    };
    // Offsets whose blocks say their own size (JPEG Huffman tables): their
    // numbers change, but their blocks are not compared here.
    static constexpr TTiffTagID SelfSizedOffsets[] = {TagIDs::ttJPEGDCTables,
                                                      TagIDs::ttJPEGACTables};
    static constexpr TTiffTagID PointerIDs[] = {TagIDs::ttSubIFDs, TagIDs::ttExifOffset,
                                                TagIDs::ttGPSOffset, TagIDs::ttInteropOffset};
    // Bounds for hostile inputs.
    static constexpr int MaxDepth = 6;
    static constexpr std::size_t MaxDirectories = 256;
    static constexpr std::size_t MaxBytesCompared = std::size_t{64} << 20;
    static constexpr std::size_t MaxProblems = 20;

    // Image offsets typed IFD still point at image data.
    static bool IsPointer(const TTiffTagInfo& info) {
        return !IsOffsetsOrCounts(info.ID) && (info.DataType == TTiffDataType::tdIFD ||
                                               (info.DataType == TTiffDataType::tdLong &&
                                                std::ranges::count(PointerIDs, info.ID) != 0));
    }
    static bool IsOffsetsOrCounts(TTiffTagID id) {
        return std::ranges::count(SelfSizedOffsets, id) != 0 ||
               std::ranges::any_of(OffsetsTags, [id](const TOffsetsTag& tag) {
                   return tag.Offsets == id || (tag.ByteCounts != 0 && tag.ByteCounts == id);
               });
    }

    // The first well-formed entry of each ID: the one a rewrite keeps.
    static std::map<TTiffTagID, TTiffTagInfo> Entries(const IFoundTiffDirectory& directory) {
        std::map<TTiffTagID, TTiffTagInfo> entries;
        for (const TTiffTagInfo& info : directory.GetTagInfo()) {
            if (info.IsWellFormed()) {
                entries.try_emplace(info.ID, info);
            }
        }
        return entries;
    }

    static std::vector<std::uint8_t> Data(ITiffParser& parser, const TTiffTagInfo& info) {
        std::vector<std::uint8_t> data(static_cast<std::size_t>(info.DataSize()));
        parser.LoadTagData(info, data);
        return data;
    }

    static std::vector<std::uint32_t> Numbers(ITiffParser& parser, const TTiffTagInfo& info) {
        const std::vector<std::uint8_t> data = Data(parser, info);
        std::vector<std::uint32_t> numbers;
        for (std::size_t i = 0; i < static_cast<std::size_t>(info.ElementCount); ++i) {
            numbers.push_back(TiffUnsignedElement(info.DataType, data, i).value_or(0));
        }
        return numbers;
    }

    void Problem(const std::string& text) {
        if (FProblems.size() < MaxProblems) {
            FProblems.push_back(text);
        }
    }

    void CompareDirectories(ITiffParser& inParser,
                            const std::shared_ptr<IFoundTiffDirectory>& inDirectory,
                            ITiffParser& outParser,
                            const std::shared_ptr<IFoundTiffDirectory>& outDirectory,
                            const std::string& path, int depth, TTiffTagID reachedThrough) {
        if (++FDirectories > MaxDirectories) {
            return;
        }
        // A directory of the main chain reached through a pointer is written
        // once, as a page: the callback's tag is its business there too.
        const bool mainChain = FMainChain.contains(inDirectory->GetOffset());
        const auto in = Entries(*inDirectory);
        const auto out = Entries(*outDirectory);
        for (const auto& [id, info] : in) {
            if (mainChain && id == FAddedTag && FAddedTag != 0) {
                continue;
            }
            const auto found = out.find(id);
            const std::string where = path + " tag " + std::to_string(id);
            if (found == out.end()) {
                // 0xEA1D goes when the maker note it records a move of moves back.
                if (!(id == TagIDs::ttOffsetSchema && reachedThrough == TagIDs::ttExifOffset)) {
                    Problem(where + " is missing");
                }
                continue;
            }
            const TTiffTagInfo& now = found->second;
            if (now.ElementCount != info.ElementCount) {
                Problem(where + " has " + std::to_string(now.ElementCount) + " elements, not " +
                        std::to_string(info.ElementCount));
                continue;
            }
            if (IsPointer(info) || IsOffsetsOrCounts(id)) {
                continue; // compared below
            }
            if (now.DataType != info.DataType) {
                Problem(where + " changed its type");
            } else if (Data(inParser, info) != Data(outParser, now)) {
                Problem(where + " changed its value");
            }
            if (id == TagIDs::ttMakerNote && reachedThrough == TagIDs::ttExifOffset &&
                info.DataType == TTiffDataType::tdUndefined && info.ElementCount > 4 &&
                !in.contains(TagIDs::ttOffsetSchema) && now.DataOffset != info.DataOffset) {
                Problem(where + " (the maker note) moved from " + std::to_string(info.DataOffset) +
                        " to " + std::to_string(now.DataOffset));
            }
        }
        for (const auto& [id, info] : out) {
            if (!in.contains(id) && !(mainChain && id == FAddedTag)) {
                Problem(path + " tag " + std::to_string(id) + " appeared");
            }
        }
        for (const TOffsetsTag& tag : OffsetsTags) {
            CompareBlocks(inParser, in, outParser, out, tag, path);
        }
        if (depth >= MaxDepth) {
            return;
        }
        for (const auto& [id, info] : in) {
            const auto found = out.find(id);
            if (!IsPointer(info) || found == out.end() ||
                found->second.ElementCount != info.ElementCount) {
                continue;
            }
            const auto oldOffsets = Numbers(inParser, info);
            const auto newOffsets = Numbers(outParser, found->second);
            for (std::size_t i = 0; i < oldOffsets.size() && FDirectories < MaxDirectories; ++i) {
                const auto inSub = inParser.ParseSubDirectoryAt(inDirectory, id, oldOffsets[i]);
                if (!inSub) {
                    continue;
                }
                const std::string where =
                    path + "/" + std::to_string(id) + "[" + std::to_string(i) + "]";
                const auto outSub = outParser.ParseSubDirectoryAt(outDirectory, id, newOffsets[i]);
                if (!outSub) {
                    Problem(where + " does not lead to a directory");
                    continue;
                }
                CompareDirectories(inParser, inSub, outParser, outSub, where, depth + 1, id);
            }
        }
    }

    // When the input's blocks all lie in it with their sizes known, each one
    // must stand at the output's offset with the same bytes.
    void CompareBlocks(ITiffParser& inParser, const std::map<TTiffTagID, TTiffTagInfo>& in,
                       ITiffParser& outParser, const std::map<TTiffTagID, TTiffTagInfo>& out,
                       const TOffsetsTag& tag, const std::string& path) {
        const auto offsets = in.find(tag.Offsets);
        const auto newOffsets = out.find(tag.Offsets);
        if (offsets == in.end() || newOffsets == out.end() ||
            !IsOffsetType(offsets->second.DataType) ||
            newOffsets->second.ElementCount != offsets->second.ElementCount) {
            return;
        }
        std::vector<std::uint32_t> sizes(static_cast<std::size_t>(offsets->second.ElementCount),
                                         tag.FixedSize);
        if (tag.ByteCounts != 0) {
            const auto counts = in.find(tag.ByteCounts);
            if (counts == in.end() || counts->second.ElementCount != offsets->second.ElementCount ||
                !IsCountType(counts->second.DataType)) {
                return;
            }
            sizes = Numbers(inParser, counts->second);
            const auto newCounts = out.find(tag.ByteCounts);
            if (newCounts == out.end() || Numbers(outParser, newCounts->second) != sizes) {
                Problem(path + " tag " + std::to_string(tag.ByteCounts) + " changed its values");
            }
        }
        const std::vector<std::uint32_t> oldStarts = Numbers(inParser, offsets->second);
        const std::vector<std::uint32_t> newStarts = Numbers(outParser, newOffsets->second);
        bool inside = false;
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (sizes[i] == 0) {
                continue;
            }
            if (oldStarts[i] < 8 || oldStarts[i] >= FInputBytes.size()) {
                return; // data that was not there to begin with
            }
            inside = true;
        }
        if (!inside) {
            return;
        }
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            if (sizes[i] == 0 || FBytesCompared > MaxBytesCompared) {
                continue;
            }
            const std::string where =
                path + " block " + std::to_string(i) + " of tag " + std::to_string(tag.Offsets);
            if (sizes[i] > FInputBytes.size() - oldStarts[i]) {
                Problem(where + " runs past the input, yet the rewrite went ahead");
                continue;
            }
            if (newStarts[i] > FOutputBytes.size() ||
                sizes[i] > FOutputBytes.size() - newStarts[i]) {
                Problem(where + " runs past the output");
                continue;
            }
            FBytesCompared += sizes[i];
            ++FBlocksCompared;
            if (!std::equal(FInputBytes.begin() + oldStarts[i],
                            FInputBytes.begin() + oldStarts[i] + sizes[i],
                            FOutputBytes.begin() + newStarts[i])) {
                Problem(where + " differs (old offset " + std::to_string(oldStarts[i]) + ", new " +
                        std::to_string(newStarts[i]) + ")");
            }
        }
    }

    static bool IsOffsetType(TTiffDataType type) {
        return type == TTiffDataType::tdShort || type == TTiffDataType::tdLong ||
               type == TTiffDataType::tdIFD;
    }
    static bool IsCountType(TTiffDataType type) {
        return type == TTiffDataType::tdShort || type == TTiffDataType::tdLong ||
               type == TTiffDataType::tdSLong;
    }

    std::vector<std::uint8_t> FInputBytes;
    std::vector<std::uint8_t> FOutputBytes;
    TTiffTagID FAddedTag;
    std::vector<std::string> FProblems;
    std::set<std::int64_t> FMainChain;
    std::size_t FDirectories = 0;
    std::size_t FBytesCompared = 0;
    std::size_t FBlocksCompared = 0;
};

} // namespace Kestrix::Exif::Testing
