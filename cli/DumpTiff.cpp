/*
 * Lists a TIFF structure: its byte order, each directory in the chain with its entries and decoded
 * values, any embedded IPTC and XMP, and the sub-directories reached through pointer tags. After
 * that it lists the maker note read through the EXIF container. TiffValueText turns a tag's raw
 * bytes into short text by data type. TTiffDumper walks the parser's chain. For each directory it
 * prints the entry table first, then the IPTC, then the XMP, then recurses into sub-directories; a
 * set of visited offsets and a counter bound that recursion. DumpTiff rewinds the stream to where
 * the structure began before the maker-note pass reads it again.
 */
#include "Dump.h"
#include "DumpCommon.h"
#include "kestrix/platform/Text.h"
#include "kestrix/tiff/TiffFraction.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <cstring>
#include <unordered_set>

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

// Integer lists show up to 8 values; fractions and floating-point values show half as many.
constexpr std::size_t MaxNumbersShown = 8;

} // namespace

// Joins the error names with ", ", or gives "none" when there are no errors.
std::string LoadErrorsText(TMetadataLoadErrors errors) {
    std::string result;
    for (const std::string& name : LoadErrorNames(errors)) {
        result += result.empty() ? name : ", " + name;
    }
    return result.empty() ? "none" : result;
}

namespace {

// Elements of the data, in host byte order, each turned to text by `render`.
template <typename T, typename Render>
std::string Elements(std::span<const std::uint8_t> data, std::size_t maxShown, Render render) {
    // Integer division drops trailing bytes that do not make a whole element: 5 bytes read as
    // uint16 give 2 values.
    const std::size_t count = data.size() / sizeof(T);
    std::string result;
    for (std::size_t i = 0; i < count && i < maxShown; ++i) {
        T value;
        // Memcpy reads an element from unaligned byte data without an aligned load.
        std::memcpy(&value, data.data() + i * sizeof(T), sizeof(T));
        result += (i == 0 ? "" : " ") + render(value);
    }
    // The " ..." marker is added only when some elements were left out.
    if (count > maxShown) {
        result += " ...";
    }
    return result;
}

template <typename T> std::string Numbers(std::span<const std::uint8_t> data) {
    return Elements<T>(data, MaxNumbersShown, [](T v) { return std::to_string(v); });
}

template <typename TPart> std::string Fractions(std::span<const std::uint8_t> data) {
    // Up to four fractions, each shown as numerator/denominator, e.g. "1/250".
    return Elements<TTiffFraction<TPart>>(data, MaxNumbersShown / 2, [](auto v) {
        return Format("%lld/%lld", static_cast<long long>(v.Numerator),
                      static_cast<long long>(v.Denominator));
    });
}

template <typename T> std::string Floats(std::span<const std::uint8_t> data) {
    return Elements<T>(data, MaxNumbersShown / 2,
                       [](T v) { return FloatToStr(static_cast<double>(v)); });
}

std::string BytesValue(std::span<const std::uint8_t> data) {
    // Version tags and the like are text in all but name.
    if (!data.empty() && IsPrintableASCII(data)) {
        return ShortText({reinterpret_cast<const char*>(data.data()), data.size()});
    }
    return ShortHex(data);
}

std::string AsciiValue(std::span<const std::uint8_t> data) {
    const std::string_view chars(reinterpret_cast<const char*>(data.data()), data.size());
    // The text ends at the first NUL, or runs to the end of the data if there is none. It is
    // converted from ANSI before quoting.
    return ShortText(AnsiToUTF8(chars.substr(0, chars.find('\0'))));
}

} // namespace

std::string TiffValueText(TTiffTagID id, TTiffDataType type, std::span<const std::uint8_t> data) {
    // The IPTC and XMP IDs get labels whatever their declared type, because their contents are
    // listed separately below the table.
    if (id == TagIDs::ttIPTC) {
        return "IPTC, below";
    }
    if (id == TagIDs::ttXMP) {
        return "XMP packet";
    }
    switch (type) {
    case TTiffDataType::tdAscii:
        return AsciiValue(data);
    case TTiffDataType::tdByte:
    case TTiffDataType::tdUndefined:
        return BytesValue(data);
    case TTiffDataType::tdSByte:
        return Numbers<std::int8_t>(data);
    case TTiffDataType::tdShort:
        return Numbers<std::uint16_t>(data);
    case TTiffDataType::tdSShort:
        return Numbers<std::int16_t>(data);
    case TTiffDataType::tdLong:
    case TTiffDataType::tdIFD:
        return Numbers<std::uint32_t>(data);
    case TTiffDataType::tdSLong:
        return Numbers<std::int32_t>(data);
    case TTiffDataType::tdRational:
        return Fractions<std::uint32_t>(data);
    case TTiffDataType::tdSRational:
        return Fractions<std::int32_t>(data);
    case TTiffDataType::tdFloat:
        return Floats<float>(data);
    case TTiffDataType::tdDouble:
        return Floats<double>(data);
    }
    // Reached only for a type outside the cases above.
    return "(malformed entry)";
}

namespace {

// Prints one TIFF chain and its sub-directories. The visited-offset set and the sub-directory
// counter live for the whole dump, so loops and counts are tracked across every directory.
class TTiffDumper {
public:
    TTiffDumper(ITiffParser& parser, std::ostream& out) : FParser(parser), FOut(out) {}

    // Each directory in the chain is titled by its index and starts at depth 0.
    void DumpChain(int indent) {
        for (const std::shared_ptr<IFoundTiffDirectory>& directory : FParser) {
            DumpDirectory(directory, Format("IFD%d", directory->GetIndex()), indent, 0);
        }
    }

private:
    void DumpDirectory(const std::shared_ptr<IFoundTiffDirectory>& directory,
                       const std::string& title, int indent, int depth) {
        const std::int64_t offset = directory->GetOffset();
        // The offset is recorded before listing, so a later pointer back to this directory prints
        // "listed above" instead of recursing.
        FVisitedOffsets.insert(offset);
        FOut << Indent(indent) << title << " at offset " << offset << ": " << directory->GetCount()
             << " entries, load errors: " << LoadErrorsText(directory->GetLoadErrors()) << '\n';
        if (directory->GetCount() > 0) {
            FOut << Indent(indent + DumpIndentStep) << "tag     type          count  value\n";
        }
        // Special tags are collected during the table and handled after it, so the entry rows stay
        // together.
        std::vector<std::shared_ptr<ITiffTag>> pointers;
        std::vector<std::shared_ptr<ITiffTag>> iptcTags;
        std::vector<std::shared_ptr<ITiffTag>> xmpTags;
        // The tag enumerator goes through the entries in file order, one step
        // per entry, so its tags pair up with the entry table.
        const std::unique_ptr<ITiffDirectoryEnumerator> tags = directory->GetEnumerator();
        for (const TTiffTagInfo& entry : directory->GetTagInfo()) {
            // The enumerator is advanced for every entry, malformed ones included, so it stays
            // paired with the entry table even when a row is skipped.
            tags->MoveNext();
            FOut << Indent(indent + DumpIndentStep)
                 << Format("0x%04X  %-9s  %9d  ", static_cast<unsigned>(entry.ID),
                           TiffTypeName(entry.DataType), entry.ElementCount);
            if (!entry.IsWellFormed()) {
                FOut << "(malformed entry)\n";
                continue;
            }
            std::shared_ptr<ITiffTag> tag;
            try {
                // Reading the tag's data can throw. The row then shows the reason and the listing
                // moves on to the next entry.
                tag = tags->Current();
            } catch (const std::exception& error) {
                FOut << "(data unreadable: " << error.what() << ")\n";
                continue;
            }
            FOut << TiffValueText(entry.ID, entry.DataType, BlockBytes(*tag)) << '\n';
            // A pointer tag still gets its numeric value printed above; it is only followed once
            // the whole table is done.
            if (IsSubDirectoryPointer(entry.ID, entry.DataType, entry.ElementCount)) {
                pointers.push_back(tag);
            }
            if (entry.ID == TagIDs::ttIPTC) {
                iptcTags.push_back(tag);
            } else if (entry.ID == TagIDs::ttXMP) {
                xmpTags.push_back(tag);
            }
        }
        for (const auto& tag : iptcTags) {
            // The data as stored: writers often give the IPTC tag the type
            // LONG, and in host byte order its IIM bytes would be swapped.
            DumpIPTC(
                TiffDataInByteOrder(BlockBytes(*tag), tag->GetDataType(), FParser.GetEndianness()),
                FOut, indent + DumpIndentStep);
        }
        for (const auto& tag : xmpTags) {
            DumpXMP(BlockBytes(*tag), FOut, indent + DumpIndentStep);
        }
        // Sub-directories come last, one indent step deeper and one depth level further.
        for (const auto& tag : pointers) {
            DumpSubDirectory(*tag, indent + DumpIndentStep, depth + 1);
        }
    }

    void DumpSubDirectory(ITiffTag& pointer, int indent, int depth) {
        const std::string title = SubDirectoryName(pointer.GetID()) + " sub-directory";
        std::uint32_t target = 0;
        // The target is the first four bytes of the pointer's data in host order, the same value
        // Numbers<uint32_t> printed in the table.
        std::memcpy(&target, BlockBytes(pointer).data(), sizeof target);
        // The visited check comes first, so a loop back is reported without parsing and without
        // using up the sub-directory allowance.
        if (FVisitedOffsets.contains(target)) {
            FOut << Indent(indent) << title << " at offset " << target << ": listed above\n";
            return;
        }
        // The limits apply only to new offsets. The counter grows before parsing, so failed parses
        // count against the total too.
        if (depth > MaxSubDirectoryDepth || FSubDirectories >= MaxSubDirectories) {
            FOut << Indent(indent) << title << " at offset " << target << ": not followed\n";
            return;
        }
        ++FSubDirectories;
        const std::shared_ptr<IFoundTiffDirectory> directory = FParser.ParseSubDirectory(pointer);
        if (!directory) {
            // An unusable offset is remembered, so another pointer to it prints "listed above"
            // instead of trying again.
            FVisitedOffsets.insert(target);
            FOut << Indent(indent) << title << " at offset " << target << ": unusable\n";
            return;
        }
        DumpDirectory(directory,
                      title + " (pointer tag " +
                          Format("0x%04X", static_cast<unsigned>(pointer.GetID())) + ")",
                      indent, depth);
    }

    ITiffParser& FParser;
    std::ostream& FOut;
    // Holds directory offsets and unusable targets; targets are compared as widened uint32 values.
    std::unordered_set<std::int64_t> FVisitedOffsets;
    // Number of sub-directories attempted so far, across the whole dump.
    int FSubDirectories = 0;
};

} // namespace

void DumpTiff(TStream& stream, std::ostream& out, int indent, const std::string& where,
              bool imageFile) {
    const std::int64_t start = stream.GetPosition();
    std::shared_ptr<ITiffParser> parser;
    try {
        // If the header cannot be parsed, one line explains why, and the maker-note pass is
        // skipped as well.
        parser = CreateTiffParser(stream);
    } catch (const std::exception& error) {
        out << Indent(indent) << "TIFF structure " << where << ": " << error.what() << '\n';
        return;
    }
    out << Indent(indent) << "TIFF structure " << where << ", "
        << (parser->GetEndianness() == TEndianness::BigEndian ? "big-endian (MM)"
                                                              : "little-endian (II)")
        << "; offsets below count from it\n";
    // A failure partway through keeps everything already printed and ends the listing with one
    // line.
    try {
        TTiffDumper(*parser, out).DumpChain(indent + DumpIndentStep);
    } catch (const std::exception& error) {
        out << Indent(indent + DumpIndentStep) << "listing stopped: " << error.what() << '\n';
    }
    // The maker-note pass must read the structure from the same first byte that the parser started
    // at.
    stream.SetPosition(start);
    DumpMakerNote(stream, out, indent + DumpIndentStep, imageFile);
}

} // namespace Pictavo::Cli
