#include "XMPPacketWriter.h"

#include "kestrix/platform/Text.h"
#include "kestrix/xmp/XMPPacket.h"

#include <libxml/tree.h>

namespace Kestrix::Exif {

namespace {

enum class TEscapeContext { Content, Attribute };

// Characters XML 1.0 forbids are dropped; invalid UTF-8 becomes U+FFFD. A
// carriage return, and in attribute values TAB and LF too, are written as
// character references so that a parser hands them back unchanged.
void AppendEscaped(std::string& out, std::string_view text, TEscapeContext context) {
    std::string sanitized;
    if (!IsValidUTF8(text)) {
        sanitized = SanitizeUTF8(text);
        text = sanitized;
    }
    const bool attribute = context == TEscapeContext::Attribute;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '"':
            out += "&quot;";
            continue;
        case '&':
            out += "&amp;";
            continue;
        case '\'':
            out += "&apos;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        case '\r':
            out += "&#xD;";
            continue;
        case '\t':
            out += attribute ? "&#x9;" : "\t";
            continue;
        case '\n':
            out += attribute ? "&#xA;" : "\n";
            continue;
        default:
            break;
        }
        if (c < 0x20) {
            continue;
        }
        // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are no XML characters.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            i += 2;
            continue;
        }
        out += static_cast<char>(c);
    }
}

bool IsNCName(const std::string& name) {
    return !name.empty() &&
           xmlValidateNCName(reinterpret_cast<const xmlChar*>(name.c_str()), 0) == 0;
}

// A prefix the packet can declare for `uri`: a valid name, not one XML
// reserves, and "rdf" only for RDF itself, since the elements below use it.
// ("x" is free: only the x:xmpmeta element outside uses it.)
bool IsUsablePrefix(const std::string& prefix, std::string_view uri) {
    if (!IsNCName(prefix) || LowerCase(prefix).starts_with("xml")) {
        return false;
    }
    return prefix != "rdf" || uri == RDFNamespaceURI;
}

// A prefix bound to a namespace URI, as the elements below see it.
struct TScope {
    std::string Prefix;
    std::string URI;
};

class TPacketWriter {
public:
    explicit TPacketWriter(TXMPPacket& packet) : FPacket(packet) {}

    std::string Write();

private:
    void WriteDescription(const std::string& prefix, const std::string& uri);
    void WriteProperties(const IXMPPropertyCollection& properties, int level, const TScope& scope);
    void WriteProperty(const TXMPProperty& property, int level, const TScope& scope);
    std::string PrefixFor(const TXMPNamespaceInfo& ns);
    void Indent(int level) { FOut.append(static_cast<std::size_t>(level), '\t'); }

    TXMPPacket& FPacket;
    std::string FOut;
    int FGeneratedPrefixes = 0;
};

std::string TPacketWriter::PrefixFor(const TXMPNamespaceInfo& ns) {
    const std::string& prefix = ns.GetPrefix();
    if (IsUsablePrefix(prefix, ns.GetURI())) {
        return prefix;
    }
    return "ns" + std::to_string(++FGeneratedPrefixes);
}

std::string TPacketWriter::Write() {
    FOut += "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n";
    FOut += "<x:xmpmeta xmlns:x=\"";
    FOut += XMPMetaNamespaceURI;
    FOut += "\" KestrixExifVersion=\"1.5.1\">\n";
    FOut += "\t<rdf:RDF xmlns:rdf=\"";
    FOut += RDFNamespaceURI;
    FOut += "\">\n";
    const int count = FPacket.GetSchemaCount();
    bool wroteDescription = false;
    for (int i = 0; i < count; ++i) {
        const TXMPSchema& schema = FPacket.GetSchema(i);
        const TXMPNamespaceInfo& ns = schema.GetNamespaceInfo();
        if (ns.GetURI().empty()) {
            continue; // no namespace to declare: nothing of it can be written
        }
        const TScope scope{PrefixFor(ns), ns.GetURI()};
        WriteDescription(scope.Prefix, scope.URI);
        WriteProperties(schema, 3, scope);
        FOut += "\t\t</rdf:Description>\n";
        wroteDescription = true;
    }
    // Keeps an about value that has no schema to stand on.
    if (!wroteDescription && !FPacket.GetAboutAttributeValue().empty()) {
        FOut += "\t\t<rdf:Description rdf:about=\"";
        AppendEscaped(FOut, FPacket.GetAboutAttributeValue(), TEscapeContext::Attribute);
        FOut += "\">\n\t\t</rdf:Description>\n";
    }
    FOut += "\t</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?> ";
    return std::move(FOut);
}

void TPacketWriter::WriteDescription(const std::string& prefix, const std::string& uri) {
    FOut += "\t\t<rdf:Description rdf:about=\"";
    AppendEscaped(FOut, FPacket.GetAboutAttributeValue(), TEscapeContext::Attribute);
    FOut += "\" xmlns:";
    FOut += prefix;
    FOut += "=\"";
    AppendEscaped(FOut, uri, TEscapeContext::Attribute);
    FOut += "\">\n";
}

void TPacketWriter::WriteProperties(const IXMPPropertyCollection& properties, int level,
                                    const TScope& scope) {
    for (const TXMPProperty& property : properties) {
        WriteProperty(property, level, scope);
    }
}

const char* ContainerElement(TXMPPropertyKind kind) {
    switch (kind) {
    case TXMPPropertyKind::xpAltArray:
        return "rdf:Alt";
    case TXMPPropertyKind::xpBagArray:
        return "rdf:Bag";
    case TXMPPropertyKind::xpSeqArray:
        return "rdf:Seq";
    default:
        return "rdf:Description";
    }
}

void TPacketWriter::WriteProperty(const TXMPProperty& property, int level, const TScope& scope) {
    const bool item = property.IsArrayItem();
    const bool altItem =
        item && property.GetParentProperty()->GetKind() == TXMPPropertyKind::xpAltArray;
    // What XML cannot name is left out: an alternative item without a
    // language, a property whose name is no XML name or that has no URI.
    if (altItem ? property.GetName().empty() : !item && !IsNCName(property.GetName())) {
        return;
    }
    // A namespace is declared where it differs from the one in scope (a
    // property that follows its parent never does).
    TScope own = scope;
    std::string declaration;
    const TXMPNamespaceInfo& ns = property.GetNamespaceInfo();
    const bool sameAsScope =
        ns.GetURI() == scope.URI &&
        (ns.GetPrefix() == scope.Prefix || !IsUsablePrefix(ns.GetPrefix(), ns.GetURI()));
    if (!item && !sameAsScope) {
        if (ns.GetURI().empty()) {
            return;
        }
        own = {PrefixFor(ns), ns.GetURI()};
        declaration = " xmlns:" + own.Prefix + "=\"";
        AppendEscaped(declaration, own.URI, TEscapeContext::Attribute);
        declaration += '"';
    }
    const std::string qualifiedName = item ? "rdf:li" : own.Prefix + ":" + property.GetName();

    Indent(level);
    FOut += '<';
    FOut += qualifiedName;
    if (altItem) {
        FOut += " xml:lang=\"";
        AppendEscaped(FOut, property.GetName(), TEscapeContext::Attribute);
        FOut += '"';
    }
    FOut += declaration;
    FOut += '>';
    if (property.GetKind() == TXMPPropertyKind::xpSimple) {
        AppendEscaped(FOut, property.ReadValue(), TEscapeContext::Content);
    } else {
        const char* container = ContainerElement(property.GetKind());
        FOut += '\n';
        Indent(level + 1);
        FOut += '<';
        FOut += container;
        FOut += ">\n";
        // Items write no element of their own namespace: what is below them
        // sees the array's.
        WriteProperties(property, level + 2, own);
        Indent(level + 1);
        FOut += "</";
        FOut += container;
        FOut += ">\n";
        Indent(level);
    }
    FOut += "</";
    FOut += qualifiedName;
    FOut += ">\n";
}

} // namespace

std::string GenerateXMPPacketText(TXMPPacket& packet) {
    return TPacketWriter(packet).Write();
}

} // namespace Kestrix::Exif
