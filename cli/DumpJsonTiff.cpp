/*
 * Writes TIFF structures for the JSON listing: the byte order, the main IFD chain with each tag's
 * value, the sub-directories reached through pointer tags, then the maker note. TiffValueJson
 * turns data that is already in host byte order into a "value" array or a "hex" string, by type.
 * TTiffJsonDumper walks the chain and pairs each entry of a directory's table with the tag its
 * enumerator yields. It follows pointer tags depth-first. A set of visited offsets and a counter
 * are shared across one structure, so pointer loops and deep nesting come to an end.
 */
#include "Dump.h"
#include "DumpCommon.h"
#include "DumpJson.h"
#include "kestrix/platform/Text.h"
#include "kestrix/tiff/TiffFraction.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <cstring>
#include <unordered_set>

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

// The elements of the data (host byte order), each written by `write`, in an
// inline array under "value".
template <typename T, typename TWrite>
void Elements(TJsonWriter& json, std::span<const std::uint8_t> data, TWrite write) {
    // Bytes that do not fill a whole element are dropped: 7 bytes of SHORT give 3 elements.
    const std::size_t count = data.size() / sizeof(T);
    const std::size_t shown = std::min(count, MaxJsonElements);
    json.Key("value").BeginArray(true);
    for (std::size_t i = 0; i < shown; ++i) {
        T value;
        // memcpy reads each element whatever the alignment of the bytes.
        std::memcpy(&value, data.data() + i * sizeof(T), sizeof(T));
        write(value);
    }
    json.EndArray();
    // A SHORT tag with 5000 elements shows 4096 of them, then "truncated".
    if (shown < count) {
        json.Member("truncated", true);
    }
}

template <typename T> void Numbers(TJsonWriter& json, std::span<const std::uint8_t> data) {
    Elements<T>(json, data, [&](T v) {
        // Each type is widened to the matching JSON number kind, so unsigned LONG values stay
        // non-negative.
        if constexpr (std::is_floating_point_v<T>) {
            json.Number(static_cast<double>(v));
        } else if constexpr (std::is_signed_v<T>) {
            json.Number(static_cast<std::int64_t>(v));
        } else {
            json.Number(static_cast<std::uint64_t>(v));
        }
    });
}

template <typename TPart> void Fractions(TJsonWriter& json, std::span<const std::uint8_t> data) {
    // Each fraction becomes a two-element array of numerator and denominator, with signedness
    // taken from TPart.
    Elements<TTiffFraction<TPart>>(json, data, [&](const auto& v) {
        json.BeginArray(true);
        if constexpr (std::is_signed_v<TPart>) {
            json.Number(static_cast<std::int64_t>(v.Numerator))
                .Number(static_cast<std::int64_t>(v.Denominator));
        } else {
            json.Number(static_cast<std::uint64_t>(v.Numerator))
                .Number(static_cast<std::uint64_t>(v.Denominator));
        }
        json.EndArray();
    });
}

} // namespace

void TiffValueJson(TJsonWriter& json, TTiffDataType type, std::span<const std::uint8_t> data) {
    switch (type) {
    case TTiffDataType::tdAscii: {
        const std::string_view chars(reinterpret_cast<const char*>(data.data()), data.size());
        // The text ends at the first NUL; when there is none, every byte is taken.
        json.Member("value", AnsiToUTF8(chars.substr(0, chars.find('\0'))));
        return;
    }
    case TTiffDataType::tdByte:
    case TTiffDataType::tdUndefined:
        HexMember(json, "hex", data);
        return;
    case TTiffDataType::tdSByte:
        return Numbers<std::int8_t>(json, data);
    case TTiffDataType::tdShort:
        return Numbers<std::uint16_t>(json, data);
    case TTiffDataType::tdSShort:
        return Numbers<std::int16_t>(json, data);
    case TTiffDataType::tdLong:
    case TTiffDataType::tdIFD:
        // IFD values are offsets and are written like LONG values.
        return Numbers<std::uint32_t>(json, data);
    case TTiffDataType::tdSLong:
        return Numbers<std::int32_t>(json, data);
    case TTiffDataType::tdRational:
        return Fractions<std::uint32_t>(json, data);
    case TTiffDataType::tdSRational:
        return Fractions<std::int32_t>(json, data);
    case TTiffDataType::tdFloat:
        return Numbers<float>(json, data);
    case TTiffDataType::tdDouble:
        // A type outside these cases writes no value member.
        return Numbers<double>(json, data);
    }
}

namespace {

class TTiffJsonDumper {
public:
    TTiffJsonDumper(ITiffParser& parser, TJsonWriter& json) : FParser(parser), FJson(json) {}

    // Chain directories start at depth 0, so a pointer tag in them leads to depth 1.
    void DumpChain() {
        for (const std::shared_ptr<IFoundTiffDirectory>& directory : FParser) {
            FJson.BeginObject()
                .Member("name", Format("IFD%d", directory->GetIndex()))
                .Member("index", directory->GetIndex());
            DumpDirectory(*directory, 0);
            FJson.EndObject();
        }
    }

private:
    // The members after the name: offset, entries, tags.
    void DumpDirectory(IFoundTiffDirectory& directory, int depth) {
        const std::int64_t offset = directory.GetOffset();
        // The offset is recorded before the tags are listed, so a pointer back to this directory
        // is reported as "listed above".
        FVisitedOffsets.insert(offset);
        FJson.Member("offset", offset).Member("entry_count", directory.GetCount());
        FJson.Key("load_errors").BeginArray(true);
        for (const std::string& name : LoadErrorNames(directory.GetLoadErrors())) {
            FJson.String(name);
        }
        FJson.EndArray();
        FJson.Key("tags").BeginArray();
        // The tag enumerator goes through the entries in file order, one step
        // per entry, so its tags pair up with the entry table.
        const std::unique_ptr<ITiffDirectoryEnumerator> tags = directory.GetEnumerator();
        for (const TTiffTagInfo& entry : directory.GetTagInfo()) {
            // MoveNext is called once per entry, malformed ones included, which keeps the
            // enumerator in step with the entry table.
            tags->MoveNext();
            FJson.BeginObject()
                .Member("id", static_cast<unsigned>(entry.ID))
                .Member("type", TiffTypeName(entry.DataType))
                .Member("type_code", static_cast<unsigned>(entry.DataType))
                .Member("count", entry.ElementCount);
            DumpTag(entry, *tags, depth);
            FJson.EndObject();
        }
        FJson.EndArray();
    }

    void DumpTag(const TTiffTagInfo& entry, ITiffDirectoryEnumerator& tags, int depth) {
        // A malformed entry gets "error" instead of a value, and no sub-directory is followed from
        // it.
        if (!entry.IsWellFormed()) {
            FJson.Member("error", "malformed entry");
            return;
        }
        std::shared_ptr<ITiffTag> tag;
        try {
            // Reading the tag's data can throw; the error stays within this tag, and the remaining
            // tags are still listed.
            tag = tags.Current();
        } catch (const std::exception& error) {
            FJson.Member("error", std::string("data unreadable: ") + error.what());
            return;
        }
        if (entry.ID == TagIDs::ttIPTC) {
            // The data as stored: writers often give the IPTC tag the type
            // LONG, and in host byte order its IIM bytes would be swapped.
            FJson.Key("iptc");
            // The IIM bytes are put back into the order stored in the file, whatever the tag's
            // declared type.
            DumpIPTCJson(
                TiffDataInByteOrder(BlockBytes(*tag), tag->GetDataType(), FParser.GetEndianness()),
                FJson);
        } else if (entry.ID == TagIDs::ttXMP) {
            FJson.Key("xmp");
            DumpXMPJson(
                TiffDataInByteOrder(BlockBytes(*tag), tag->GetDataType(), FParser.GetEndianness()),
                FJson);
        } else {
            TiffValueJson(FJson, entry.DataType, BlockBytes(*tag));
        }
        // Only an entry that IsSubDirectoryPointer accepts is followed, after its value has been
        // written.
        if (IsSubDirectoryPointer(entry.ID, entry.DataType, entry.ElementCount)) {
            FJson.Key("sub_directory");
            DumpSubDirectory(*tag, depth + 1);
        }
    }

    void DumpSubDirectory(ITiffTag& pointer, int depth) {
        std::uint32_t target = 0;
        // The first four bytes of the pointer's data, in host order, give the offset of the target
        // directory.
        std::memcpy(&target, BlockBytes(pointer).data(), sizeof target);
        FJson.BeginObject()
            .Member("name", SubDirectoryName(pointer.GetID()))
            .Member("pointer_tag", static_cast<unsigned>(pointer.GetID()));
        // Writes the target offset and the reason, then closes the object, so a skipped
        // sub-directory lacks the last three members.
        const auto skipped = [&](const char* why) {
            FJson.Member("offset", target).Member("skipped", why).EndObject();
        };
        // This check comes first, so a target already seen is reported as "listed above" even when
        // the limits have been reached.
        if (FVisitedOffsets.contains(target)) {
            return skipped("listed above");
        }
        // Depths 1 to 8 are followed. The counter covers the whole structure, so the 65th
        // sub-directory is not followed.
        if (depth > MaxSubDirectoryDepth || FSubDirectories >= MaxSubDirectories) {
            return skipped("not followed");
        }
        // The count goes up before parsing, so unusable targets count toward the limit as well.
        ++FSubDirectories;
        const std::shared_ptr<IFoundTiffDirectory> directory = FParser.ParseSubDirectory(pointer);
        if (!directory) {
            // Recording the offset makes a later pointer to the same place report "listed above"
            // without a new parse.
            FVisitedOffsets.insert(target);
            return skipped("unusable");
        }
        DumpDirectory(*directory, depth);
        FJson.EndObject();
    }

    ITiffParser& FParser;
    TJsonWriter& FJson;
    std::unordered_set<std::int64_t> FVisitedOffsets;
    int FSubDirectories = 0;
};

} // namespace

void DumpTiffJson(TStream& stream, TJsonWriter& json, std::optional<std::int64_t> fileOffset,
                  bool imageFile) {
    // The header position is kept so that the maker-note listing starts from it again.
    const std::int64_t start = stream.GetPosition();
    json.BeginObject();
    if (fileOffset) {
        json.Member("file_offset", *fileOffset);
    }
    std::shared_ptr<ITiffParser> parser;
    try {
        // When the header cannot be parsed, the object holds only "file_offset" (when known) and
        // "error".
        parser = CreateTiffParser(stream);
    } catch (const std::exception& error) {
        json.Member("error", error.what()).EndObject();
        return;
    }
    json.Member("byte_order", parser->GetEndianness() == TEndianness::BigEndian ? "MM" : "II");
    // One dumper per structure, so visited offsets and the count do not carry over to another
    // structure.
    ListGuarded(json, "directories", [&] { TTiffJsonDumper(*parser, json).DumpChain(); });
    // Walking the directories moved the stream; the maker-note listing needs it back at the TIFF
    // header.
    stream.SetPosition(start);
    DumpMakerNoteJson(stream, json, imageFile);
    json.EndObject();
}

} // namespace Pictavo::Cli
