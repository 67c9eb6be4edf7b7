// IPTC datasets and XMP packets in the JSON listing.
#include "DumpDatasets.h"
#include "DumpJson.h"
#include "kestrix/base/MetadataBlock.h"
#include "kestrix/iim/IIMDatasetIDs.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/xmp/XMPPacket.h"

#include <algorithm>

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

void DumpIPTCJson(std::span<const std::uint8_t> bytes, TJsonWriter& json) {
    // Using the text listing's reader keeps both listings in agreement on datasets and trailing
    // bytes.
    const TIIMDatasetRun run = ReadIIMDatasets(bytes);
    // The encoding is decided once for the whole run, before any dataset is written.
    json.BeginObject().Member("encoding", run.UTF8 ? "UTF-8" : "Windows-1252");
    json.Key("datasets").BeginArray();
    for (const TIIMDataset& dataset : run.Datasets) {
        json.BeginObject()
            .Member("record", static_cast<unsigned>(dataset.Info.SectionID))
            .Member("dataset", static_cast<unsigned>(dataset.Info.TagID))
            .Member("length", dataset.Info.DataSize);
        // There are three cases: decoded numbers, numeric datasets of other sizes (such as 3
        // bytes) as hex, and everything else as converted text.
        if (const std::optional<std::int64_t> number = IIMNumber(dataset)) {
            json.Member("value", *number);
        } else if (IsNumericIPTCTag(dataset.Info.SectionID, dataset.Info.TagID)) {
            HexMember(json, "hex", dataset.Data);
        } else {
            json.Member("value", IIMText(dataset, run.UTF8));
        }
        json.EndObject();
    }
    json.EndArray();
    // Bytes after the last dataset appear both as a count and as capped hex.
    if (run.End < bytes.size()) {
        json.Member("trailing_bytes", bytes.size() - run.End);
        HexMember(json, "trailing_hex", bytes.subspan(run.End));
    }
    json.EndObject();
}

namespace {

// Returns the names the help lists; an enumerator outside the switch gives an empty string.
const char* KindName(TXMPPropertyKind kind) {
    switch (kind) {
    case TXMPPropertyKind::xpSimple:
        return "simple";
    case TXMPPropertyKind::xpStructure:
        return "structure";
    case TXMPPropertyKind::xpAltArray:
        return "alt";
    case TXMPPropertyKind::xpBagArray:
        return "bag";
    case TXMPPropertyKind::xpSeqArray:
        return "seq";
    }
    return "";
}

// A property: its namespace and name, or for an array item its language (alt)
// or nothing (bag, seq); then its kind and content.
void PropertyJson(const TXMPProperty& property, TJsonWriter& json) {
    json.BeginObject();
    // The parent is consulted only for array items.
    const TXMPProperty* parent = property.GetParentProperty();
    if (property.IsArrayItem()) {
        // Alt items carry their language as their name; bag and seq items get no naming member at
        // all.
        if (parent->GetKind() == TXMPPropertyKind::xpAltArray) {
            json.Member("lang", property.GetName());
        }
    } else {
        json.Member("namespace", property.GetNamespaceInfo().GetURI())
            .Member("prefix", property.GetNamespaceInfo().GetPrefix())
            .Member("name", property.GetName());
    }
    json.Member("kind", KindName(property.GetKind()));
    // Structures list "fields" and arrays list "items", each through PropertyJson again, so the
    // JSON nesting follows the packet's nesting.
    switch (property.GetKind()) {
    case TXMPPropertyKind::xpSimple:
        json.Member("value", property.GetValue());
        break;
    case TXMPPropertyKind::xpStructure:
    case TXMPPropertyKind::xpAltArray:
    case TXMPPropertyKind::xpBagArray:
    case TXMPPropertyKind::xpSeqArray:
        json.Key(property.GetKind() == TXMPPropertyKind::xpStructure ? "fields" : "items")
            .BeginArray();
        for (const TXMPProperty& sub : property) {
            PropertyJson(sub, json);
        }
        json.EndArray();
        break;
    }
    json.EndObject();
}

} // namespace

void DumpXMPJson(std::span<const std::uint8_t> bytes, TJsonWriter& json) {
    json.BeginObject();
    // At most XMPHeader.size() bytes are viewed, so a span shorter than the header compares
    // unequal rather than reading past its end.
    const std::string_view start(reinterpret_cast<const char*>(bytes.data()),
                                 std::min(bytes.size(), XMPHeader.size()));
    // A span of N bytes that begins with a header of H bytes reports N - H; without the header, N
    // is reported.
    json.Member("size", bytes.size() - (start == XMPHeader ? XMPHeader.size() : 0));
    TXMPPacket packet;
    TUserMemoryStream stream(bytes);
    // On failure the object holds only "size" and "error".
    if (!packet.TryLoadFromStream(stream)) {
        json.Member("error", Consts::SInvalidXMPPacket).EndObject();
        return;
    }
    json.Member("about", packet.GetAboutAttributeValue());
    json.Key("schemas").BeginArray();
    // Schemas and their properties are written in the order the packet yields them.
    for (TXMPSchema& schema : packet) {
        json.BeginObject()
            .Member("namespace", schema.GetNamespaceInfo().GetURI())
            .Member("prefix", schema.GetNamespaceInfo().GetPrefix());
        json.Key("properties").BeginArray();
        for (const TXMPProperty& property : schema) {
            PropertyJson(property, json);
        }
        json.EndArray().EndObject();
    }
    json.EndArray().EndObject();
}

} // namespace Pictavo::Cli
