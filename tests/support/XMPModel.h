#pragma once

// Text forms of an XMP model for tests and fuzz targets: a full listing to compare two models, and
// a compact one-line form of one property for tables of cases.

#include "kestrix/platform/Text.h"
#include "kestrix/xmp/XMPPacket.h"

#include <string>

namespace Kestrix::Exif::Testing {

inline const char* XMPKindName(TXMPPropertyKind kind) {
    switch (kind) {
    case TXMPPropertyKind::xpSimple:
        return "simple";
    case TXMPPropertyKind::xpStructure:
        return "struct";
    case TXMPPropertyKind::xpAltArray:
        return "alt";
    case TXMPPropertyKind::xpBagArray:
        return "bag";
    case TXMPPropertyKind::xpSeqArray:
        return "seq";
    }
    return "?";
}

// name=value, name{sub;sub} for structures, name<alt|bag|seq>{sub;sub} for arrays (items of bags
// and seqs have empty names: "=a").
inline std::string CompactXMP(const TXMPProperty& property) {
    std::string text = property.GetName();
    if (property.GetKind() == TXMPPropertyKind::xpSimple) {
        return text + "=" + property.GetValue();
    }
    if (property.GetKind() != TXMPPropertyKind::xpStructure) {
        text += std::string("<") + XMPKindName(property.GetKind()) + ">";
    }
    text += "{";
    for (const TXMPProperty& sub : property) {
        if (text.back() != '{') {
            text += ";";
        }
        text += CompactXMP(sub);
    }
    return text + "}";
}

inline void AppendXMPListing(std::string& out, const TXMPProperty& property, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += XMPKindName(property.GetKind());
    out +=
        " '" + property.GetName() + "' {" + LowerCase(property.GetNamespaceInfo().GetURI()) + "}";
    if (property.GetKind() == TXMPPropertyKind::xpSimple) {
        out += " = '" + property.GetValue() + "'";
    }
    out += "\n";
    for (const TXMPProperty& sub : property) {
        AppendXMPListing(out, sub, depth + 1);
    }
}

// Everything that must survive a write and a reload. URIs are compared ignoring case (as the
// model does); prefixes are left out, since the writer makes one up where a namespace has none.
inline std::string XMPListing(TXMPPacket& packet) {
    std::string out = "about '" + packet.GetAboutAttributeValue() + "'\n";
    for (TXMPSchema& schema : packet) {
        out += "schema {" + LowerCase(schema.GetNamespaceInfo().GetURI()) + "}\n";
        for (const TXMPProperty& property : schema) {
            AppendXMPListing(out, property, 1);
        }
    }
    return out;
}

} // namespace Kestrix::Exif::Testing
