/*
 * Lists an XMP packet: it parses the bytes, prints the schema count and the about value, then each
 * schema's URI followed by its properties as an indented tree. DumpProperty prints one line per
 * property and recurses into its children, one indent step per level. A packet that fails to parse
 * gives a single line.
 */
#include "Dump.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/platform/Text.h"
#include "kestrix/xmp/XMPPacket.h"

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

// Empty for a kind not listed here.
const char* KindName(TXMPPropertyKind kind) {
    switch (kind) {
    case TXMPPropertyKind::xpSimple:
        return "text";
    case TXMPPropertyKind::xpStructure:
        return "structure";
    case TXMPPropertyKind::xpAltArray:
        return "alternatives";
    case TXMPPropertyKind::xpBagArray:
        return "bag";
    case TXMPPropertyKind::xpSeqArray:
        return "seq";
    }
    return "";
}

// One line a property: its name (prefix:name; the language of an
// alternative; [n] for a bag or seq item), its kind, and a text's value.
void DumpProperty(const TXMPProperty& property, std::size_t index, std::ostream& out, int indent) {
    const TXMPProperty* parent = property.GetParentProperty();
    std::string name;
    // Items of an alternatives array are named by their own name, which the header comment gives
    // as the language; this check comes before the array-item case, so such items never get "[n]".
    if (parent != nullptr && parent->GetKind() == TXMPPropertyKind::xpAltArray) {
        name = property.GetName();
    } else if (property.IsArrayItem()) {
        // The index is zero-based but shown one-based: the third item prints as "[3]".
        name = Format("[%zu]", index + 1);
    } else {
        name = property.GetNamespaceInfo().GetPrefix() + ":" + property.GetName();
    }
    out << Indent(indent) << name << "  " << KindName(property.GetKind());
    if (property.GetKind() == TXMPPropertyKind::xpSimple) {
        // Only simple properties carry a text value to show.
        out << "  " << ShortText(property.GetValue());
    }
    out << '\n';
    // Children are numbered from zero again at each level.
    std::size_t subIndex = 0;
    for (const TXMPProperty& sub : property) {
        DumpProperty(sub, subIndex++, out, indent + DumpIndentStep);
    }
}

} // namespace

void DumpXMP(std::span<const std::uint8_t> bytes, std::ostream& out, int indent) {
    TXMPPacket packet;
    TUserMemoryStream stream(bytes);
    // On failure, the packet line carries the library's message and nothing else is printed.
    if (!packet.TryLoadFromStream(stream)) {
        out << Indent(indent) << "XMP packet: " << Consts::SInvalidXMPPacket << '\n';
        return;
    }
    out << Indent(indent) << "XMP packet: " << packet.GetSchemaCount() << " schemas, about "
        << ShortText(packet.GetAboutAttributeValue()) << '\n';
    for (TXMPSchema& schema : packet) {
        out << Indent(indent + DumpIndentStep) << "schema " << schema.GetNamespaceInfo().GetURI()
            << '\n';
        std::size_t index = 0;
        for (const TXMPProperty& property : schema) {
            // Properties sit two steps below the packet line, one below their schema.
            DumpProperty(property, index++, out, indent + 2 * DumpIndentStep);
        }
    }
}

} // namespace Pictavo::Cli
