// The blocks a maker note's directories point at.
//
// A maker note's offsets count from the TIFF header (most headerless ones, and
// Olympus, Nikon type 1, Panasonic, Sony, Casio and Sanyo behind their short
// headers) or from a point inside the maker note (Nikon type 3 and others with
// an embedded TIFF header; Olympus, Fujifilm and Apple behind theirs). Offsets
// of the first kind may point anywhere in the file, so whatever they point at
// outside the maker note must keep its place as well. Only the layout is
// needed here, not what the tags mean.
#include "TiffRewriteSupport.h"
#include "kestrix/base/ByteText.h"
#include "kestrix/base/StreamHelpers.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>

namespace Kestrix::Exif {

namespace {

// Nested directories beyond this depth, and blocks beyond this count, are not
// followed: maker notes use a few levels and a few hundred entries at most.
constexpr int MaxDepth = 4;
constexpr std::size_t MaxBlocks = 4096;
// Bytes of the maker note read to recognise its layout.
constexpr std::size_t PrefixSize = 20;

enum class TOffsetsFrom {
    ofTiffHeader,     // the structure's own header
    ofMakerNoteStart, // the maker note's first byte
    ofEmbeddedHeader, // a TIFF header inside the maker note, at the directory start
};

// A maker note layout: the bytes it starts with, where its directory starts
// and what its offsets count from.
struct TMakerNoteLayout {
    std::string_view Signature;
    std::uint32_t DirectoryStart;
    TOffsetsFrom OffsetsFrom;
};

constexpr std::array<TMakerNoteLayout, 12> Layouts = {{
    {std::string_view("OLYMPUS\0", 8), 12, TOffsetsFrom::ofMakerNoteStart},
    {std::string_view("OM SYSTEM\0", 10), 16, TOffsetsFrom::ofMakerNoteStart},
    {std::string_view("Apple iOS\0", 10), 14, TOffsetsFrom::ofMakerNoteStart},
    {std::string_view("OLYMP\0", 6), 8, TOffsetsFrom::ofTiffHeader},
    {std::string_view("Nikon\0\1", 7), 8, TOffsetsFrom::ofTiffHeader},
    {std::string_view("Nikon\0\2", 7), 10, TOffsetsFrom::ofEmbeddedHeader},
    {std::string_view("Panasonic\0", 10), 12, TOffsetsFrom::ofTiffHeader},
    {std::string_view("SONY DSC ", 9), 12, TOffsetsFrom::ofTiffHeader},
    {std::string_view("SONY CAM ", 9), 12, TOffsetsFrom::ofTiffHeader},
    {std::string_view("QVC\0\0\0", 6), 6, TOffsetsFrom::ofTiffHeader},
    {std::string_view("SANYO\0", 6), 8, TOffsetsFrom::ofTiffHeader},
    {std::string_view("AOC\0", 4), 6, TOffsetsFrom::ofTiffHeader},
}};

// Fujifilm: "FUJIFILM", then the directory's offset (little-endian, from the
// maker note start), which its data offsets count from too.
constexpr std::string_view FujifilmSignature("FUJIFILM", 8);

TEndianness Other(TEndianness endianness) {
    return endianness == TEndianness::BigEndian ? TEndianness::SmallEndian : TEndianness::BigEndian;
}

class TMakerNoteBlockFinder {
public:
    TMakerNoteBlockFinder(ITiffParser& parser, const TTiffTagInfo& makerNote)
        : FParser(parser), FStart(makerNote.DataOffset),
          FEnd(std::uint64_t{makerNote.DataOffset} + makerNote.DataSize()),
          FInputLength(TiffInputLength(parser)) {}

    std::vector<std::pair<std::uint64_t, std::uint64_t>> Find() {
        const std::vector<std::uint8_t> prefix = ReadPrefix();
        if (const auto directory = FindDirectory(prefix)) {
            Collect(directory, 0);
        }
        return std::move(FBlocks);
    }

private:
    std::vector<std::uint8_t> ReadPrefix() {
        std::vector<std::uint8_t> prefix(
            static_cast<std::size_t>(std::min<std::uint64_t>(PrefixSize, FEnd - FStart)));
        TStream& stream = FParser.GetStream();
        stream.SetPosition(FParser.GetBasePosition() + static_cast<std::int64_t>(FStart));
        stream.ReadBuffer(prefix.data(), prefix.size());
        return prefix;
    }

    std::shared_ptr<IFoundTiffDirectory> FindDirectory(std::span<const std::uint8_t> prefix) {
        for (const TMakerNoteLayout& layout : Layouts) {
            if (BytesStartWith(prefix, layout.Signature)) {
                return TryLayout(prefix, layout.DirectoryStart, layout.OffsetsFrom);
            }
        }
        if (BytesStartWith(prefix, FujifilmSignature) && prefix.size() >= 12) {
            const std::uint32_t at = prefix[8] | (prefix[9] << 8) | (prefix[10] << 16) |
                                     (static_cast<std::uint32_t>(prefix[11]) << 24);
            return TryDirectory(FStart, at, TEndianness::SmallEndian);
        }
        // A TIFF header of its own, right at the start.
        if (const auto directory = TryLayout(prefix, 0, TOffsetsFrom::ofEmbeddedHeader)) {
            return directory;
        }
        return TryLayout(prefix, 0, TOffsetsFrom::ofTiffHeader);
    }

    std::shared_ptr<IFoundTiffDirectory> TryLayout(std::span<const std::uint8_t> prefix,
                                                   std::uint32_t directoryStart,
                                                   TOffsetsFrom offsetsFrom) {
        if (offsetsFrom == TOffsetsFrom::ofEmbeddedHeader) {
            TEndianness endianness{};
            if (prefix.size() < directoryStart + 8) {
                return nullptr;
            }
            TUserMemoryStream header(prefix.data() + directoryStart, 8);
            std::uint32_t first = 0;
            if (!CheckTiffHeader(header, endianness, true) ||
                !TryReadLongWord(header, endianness, first)) {
                return nullptr;
            }
            return TryDirectory(FStart + directoryStart, first, endianness);
        }
        const std::uint64_t base = offsetsFrom == TOffsetsFrom::ofTiffHeader ? 0 : FStart;
        const std::uint64_t at = FStart + directoryStart - base;
        for (const TEndianness endianness :
             {FParser.GetEndianness(), Other(FParser.GetEndianness())}) {
            if (auto directory = TryDirectory(base, at, endianness)) {
                return directory;
            }
        }
        return nullptr;
    }

    // The directory at `offset` from `base` (both from the structure's header)
    // when it reads without a fault and its entry table lies in the maker note.
    std::shared_ptr<IFoundTiffDirectory> TryDirectory(std::uint64_t base, std::uint64_t offset,
                                                      TEndianness endianness) {
        if (base + offset < FStart || base + offset >= FEnd) {
            return nullptr;
        }
        auto directory =
            ParseDirectoryAt(FParser.GetStream(), endianness,
                             FParser.GetBasePosition() + static_cast<std::int64_t>(base),
                             static_cast<std::int64_t>(offset), 0);
        const std::uint64_t tableEnd =
            base + offset + 2 + 12 * static_cast<std::uint64_t>(directory->GetCount());
        if (!directory->GetLoadErrors().Empty() || directory->GetCount() == 0 || tableEnd > FEnd) {
            return nullptr;
        }
        FBase = base;
        return directory;
    }

    void Collect(const std::shared_ptr<IFoundTiffDirectory>& directory, int depth) {
        ITiffParser& parser = *directory->GetParser();
        const std::uint64_t base = FBase;
        const TTiffTagInfoDynArray entries = directory->GetTagInfo();
        const std::uint64_t table = base + static_cast<std::uint64_t>(directory->GetOffset());
        Add(table, table + 2 + 12 * entries.size() + 4);
        for (const TTiffTagInfo& info : entries) {
            if (info.DataSize() > 4) {
                Add(base + info.DataOffset, base + info.DataOffset + info.DataSize());
            }
        }
        for (const TTiffOffsetTag& rule : TiffOffsetTags()) {
            AddImageBlocks(parser, base, entries, rule);
        }
        if (depth >= MaxDepth) {
            return;
        }
        for (const TTiffTagInfo& info : entries) {
            if (!IsSubDirectoryPointer(info.ID, info.DataType, info.ElementCount)) {
                continue;
            }
            const std::uint32_t offset = LoadTiffNumbers(parser, info).front();
            if (!FVisited.insert(base + offset).second) {
                continue;
            }
            auto sub = parser.ParseSubDirectoryAt(directory, info.ID, offset);
            if (sub && sub->GetLoadErrors().Empty()) {
                Collect(sub, depth + 1);
            }
        }
    }

    void AddImageBlocks(ITiffParser& parser, std::uint64_t base,
                        const TTiffTagInfoDynArray& entries, const TTiffOffsetTag& rule) {
        if (rule.Size != TTiffBlockSize::bsByteCountTag) {
            return;
        }
        const auto offsets = std::ranges::find(entries, rule.Offsets, &TTiffTagInfo::ID);
        const auto counts = std::ranges::find(entries, rule.ByteCounts, &TTiffTagInfo::ID);
        if (offsets == entries.end() || counts == entries.end() || !offsets->IsWellFormed() ||
            !counts->IsWellFormed() || offsets->ElementCount != counts->ElementCount ||
            TiffElementSize(offsets->DataType) < 2 || TiffElementSize(counts->DataType) < 2 ||
            TiffElementSize(offsets->DataType) > 4 || TiffElementSize(counts->DataType) > 4) {
            return;
        }
        const std::vector<std::uint32_t> starts = LoadTiffNumbers(parser, *offsets);
        const std::vector<std::uint32_t> sizes = LoadTiffNumbers(parser, *counts);
        for (std::size_t i = 0; i < starts.size(); ++i) {
            Add(base + starts[i], base + starts[i] + sizes[i]);
        }
    }

    // Keeps a block that lies in the input, past its header, and not wholly
    // inside the maker note, which keeps its place anyway.
    void Add(std::uint64_t start, std::uint64_t end) {
        if (start < 8 || end <= start || end > static_cast<std::uint64_t>(FInputLength) ||
            (start >= FStart && end <= FEnd) || FBlocks.size() >= MaxBlocks) {
            return;
        }
        FBlocks.emplace_back(start, end);
    }

    ITiffParser& FParser;
    std::uint64_t FStart;
    std::uint64_t FEnd;
    std::int64_t FInputLength;
    // Where the directory found counts its offsets from.
    std::uint64_t FBase = 0;
    std::unordered_set<std::uint64_t> FVisited;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> FBlocks;
};

} // namespace

std::vector<std::pair<std::uint64_t, std::uint64_t>>
FindMakerNoteBlocks(ITiffParser& parser, const TTiffTagInfo& makerNote) {
    return TMakerNoteBlockFinder(parser, makerNote).Find();
}

} // namespace Kestrix::Exif
