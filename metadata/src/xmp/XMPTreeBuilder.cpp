/*
 * Parses XMP packet text with libxml2 and fills a TXMPPacket with schemas and properties. Load
 * finds the rdf:RDF element, clears the packet, keeps the raw text, and hands each rdf:Description
 * to LoadDescription. LoadDescription turns each data attribute and property element into a
 * top-level property of the schema for its namespace URI. LoadProperty chooses the kind from the
 * XML form and recurses through LoadSubProperties, one depth level per nesting, up to
 * MaxXMPNestingDepth. The builder writes model fields directly and keeps the schema's loading flag
 * set, so loading raises no change notifications.
 */
#include "XMPTreeBuilder.h"

#include "XMLDocument.h"
#include "kestrix/platform/Text.h"
#include "kestrix/xmp/XMPPacket.h"

#include <libxml/tree.h>
#include <memory>
#include <string_view>

namespace Kestrix::Exif {

namespace {

// A node or attribute with no namespace reads as the empty URI, which lets FindAttribute match
// unqualified attributes.
std::string_view NamespaceURI(const xmlNs* ns) {
    return ns == nullptr ? std::string_view() : XMLView(ns->href);
}

std::string_view Prefix(const xmlNs* ns) {
    return ns == nullptr ? std::string_view() : XMLView(ns->prefix);
}

bool IsElement(const xmlNode* node) {
    return node->type == XML_ELEMENT_NODE;
}

bool IsText(const xmlNode* node) {
    return node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE;
}

// Because matching goes by namespace URI, any prefix bound to the RDF namespace is accepted.
bool IsRDF(const xmlNode* node, std::string_view localName) {
    return IsElement(node) && NamespaceURI(node->ns) == RDFNamespaceURI &&
           XMLView(node->name) == localName;
}

// The text of an attribute, or of the text and CDATA children of an element:
// a value split into several nodes reads as their concatenation.
std::string TextOf(const xmlNode* firstChild) {
    std::string text;
    for (const xmlNode* child = firstChild; child != nullptr; child = child->next) {
        if (IsText(child)) {
            text += XMLView(child->content);
        }
    }
    return text;
}

const xmlAttr* FindAttribute(const xmlNode* element, std::string_view uri,
                             std::string_view localName) {
    for (const xmlAttr* attr = element->properties; attr != nullptr; attr = attr->next) {
        if (NamespaceURI(attr->ns) == uri && XMLView(attr->name) == localName) {
            return attr;
        }
    }
    return nullptr;
}

// A node names a property when it has a namespace and a local name without a
// colon. libxml2 keeps names it could not split on namespace errors (an
// undeclared prefix, "a:b:c") as they stand, with no or the wrong namespace.
bool IsPropertyNode(const xmlNs* ns, const xmlChar* name) {
    return !NamespaceURI(ns).empty() && XMLView(name).find(':') == std::string_view::npos;
}

// Attributes that carry data. xml:lang and the other xml: attributes qualify
// their element.
bool IsDataAttribute(const xmlAttr* attr) {
    return IsPropertyNode(attr->ns, attr->name) && NamespaceURI(attr->ns) != XMLNamespaceURI;
}

bool HasDataAttribute(const xmlNode* element) {
    for (const xmlAttr* attr = element->properties; attr != nullptr; attr = attr->next) {
        if (IsDataAttribute(attr)) {
            return true;
        }
    }
    return false;
}

// Empty text counts as white space.
bool IsWhiteSpace(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

// Skips text, comment and other non-element children.
const xmlNode* FirstChildElement(const xmlNode* node) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (IsElement(child)) {
            return child;
        }
    }
    return nullptr;
}

// The RDF element: the root itself, or the first rdf:RDF inside an
// x:xmpmeta (or older x:xapmeta) root. Matched by namespace, not by prefix.
const xmlNode* FindRDFElement(const xmlDoc* doc) {
    for (const xmlNode* node = doc->children; node != nullptr; node = node->next) {
        if (!IsElement(node)) {
            continue;
        }
        if (IsRDF(node, "RDF")) {
            return node;
        }
        const std::string_view name = XMLView(node->name);
        // Matched by local name alone, in any namespace. Only the first such root is examined: if
        // it has no rdf:RDF child, the search ends with null.
        if (name == "xmpmeta" || name == "xapmeta") {
            for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
                if (IsRDF(child, "RDF")) {
                    return child;
                }
            }
            return nullptr;
        }
    }
    return nullptr;
}

bool IsDescription(const xmlNode* node) {
    // The local name is compared case-insensitively here, so "description" counts, while
    // LoadProperty's check for a Description value is case-sensitive.
    return IsElement(node) && NamespaceURI(node->ns) == RDFNamespaceURI &&
           LowerCase(XMLView(node->name)) == "description";
}

// An element or an attribute that names a property.
struct TSourceNode {
    // Exactly one of Element and Attribute is set; LocalName and Namespace read whichever it is.
    const xmlNode* Element = nullptr;
    const xmlAttr* Attribute = nullptr;

    std::string_view LocalName() const {
        return XMLView(Element != nullptr ? Element->name : Attribute->name);
    }
    const xmlNs* Namespace() const { return Element != nullptr ? Element->ns : Attribute->ns; }
};

} // namespace

// ---------------------------------------------------------------------------

// A friend of the model classes: it fills them without signalling changes.
class TXMPTreeBuilder {
public:
    static bool Load(TXMPPacket& packet, std::string text);

private:
    explicit TXMPTreeBuilder(TXMPPacket& packet) : FPacket(packet) {}

    void LoadDescription(const xmlNode* description);
    void LoadTopLevel(const TSourceNode& node);
    void LoadProperty(TXMPProperty& property, const TSourceNode& node, int depth);
    void LoadSubProperties(TXMPProperty& property, const xmlNode* valueNode,
                           bool fieldsFromAttributes, int depth);
    void AddSubProperty(TXMPProperty& parent, const TSourceNode& node, int depth);

    TXMPPacket& FPacket;
};

void TXMPTreeBuilder::LoadDescription(const xmlNode* description) {
    // Only the first Description that carries an about value sets it, and rdf:about is preferred
    // over an unqualified about attribute.
    if (FPacket.FAboutAttributeValue.empty()) {
        const xmlAttr* about = FindAttribute(description, RDFNamespaceURI, "about");
        if (about == nullptr) {
            about = FindAttribute(description, {}, "about");
        }
        if (about != nullptr) {
            FPacket.FAboutAttributeValue = TextOf(about->children);
        }
    }
    for (const xmlAttr* attr = description->properties; attr != nullptr; attr = attr->next) {
        // Attributes in the RDF namespace, such as rdf:about, and xml: attributes are not
        // properties. Attributes are loaded before child elements, so they come first in their
        // schema.
        if (IsDataAttribute(attr) && NamespaceURI(attr->ns) != RDFNamespaceURI) {
            LoadTopLevel({nullptr, attr});
        }
    }
    for (const xmlNode* child = description->children; child != nullptr; child = child->next) {
        if (IsElement(child) && IsPropertyNode(child->ns, child->name)) {
            LoadTopLevel({child, nullptr});
        }
    }
}

void TXMPTreeBuilder::LoadTopLevel(const TSourceNode& node) {
    // Schemas are keyed by namespace URI, so properties written under different prefixes for one
    // URI share a schema.
    TXMPSchema& schema = FPacket.FindOrAddSchema(NamespaceURI(node.Namespace()));
    // Set before SetPrefix and the push so that none of the changes below reach the packet. The
    // guard clears it again on return or on an exception.
    schema.FLoadingProperty = true;
    struct TLoadingEnd {
        TXMPSchema& Schema;
        ~TLoadingEnd() { Schema.FLoadingProperty = false; }
    } loadingEnd{schema};
    // Only the first property loaded into a schema gives it its prefix.
    if (schema.FProperties.empty()) {
        schema.FNamespaceInfo.SetPrefix(Prefix(node.Namespace()));
    }
    schema.FProperties.push_back(std::make_unique<TXMPProperty>(schema, nullptr));
    LoadProperty(*schema.FProperties.back(), node, 1);
}

void TXMPTreeBuilder::AddSubProperty(TXMPProperty& parent, const TSourceNode& node, int depth) {
    LoadProperty(parent.AppendSubProperty(), node, depth);
}

void TXMPTreeBuilder::LoadProperty(TXMPProperty& property, const TSourceNode& node, int depth) {
    const xmlNode* valueNode = nullptr;
    bool fromParseType = false;
    // Cases are tried in order. An attribute is a simple value. rdf:parseType="Resource" makes the
    // element itself a structure. Otherwise the first child element sets the kind and holds the
    // value. Failing all of these, the element's text is the value.
    if (node.Attribute != nullptr) {
        property.FValue = TextOf(node.Attribute->children);
    } else if (const xmlAttr* parseType = FindAttribute(node.Element, RDFNamespaceURI, "parseType");
               parseType != nullptr && TextOf(parseType->children) == "Resource") {
        property.FKind = TXMPPropertyKind::xpStructure;
        valueNode = node.Element;
        fromParseType = true;
    } else if (const xmlNode* first = FirstChildElement(node.Element)) {
        // The first element child decides; any other name leaves the value empty.
        if (IsRDF(first, "Alt")) {
            property.FKind = TXMPPropertyKind::xpAltArray;
        } else if (IsRDF(first, "Bag")) {
            property.FKind = TXMPPropertyKind::xpBagArray;
        } else if (IsRDF(first, "Seq")) {
            property.FKind = TXMPPropertyKind::xpSeqArray;
        } else if (IsRDF(first, "Description")) {
            property.FKind = TXMPPropertyKind::xpStructure;
        }
        // For a Description value, fields come from its attributes as well as its children, since
        // fromParseType stays false.
        valueNode = first;
    } else {
        std::string text = TextOf(node.Element->children);
        // Text that is only white space, or absent, together with at least one data attribute
        // makes a structure read from the attributes. Otherwise the text, white space included,
        // becomes the value.
        if (IsWhiteSpace(text) && HasDataAttribute(node.Element)) {
            // Fields given as attributes of an empty element.
            property.FKind = TXMPPropertyKind::xpStructure;
            valueNode = node.Element;
        } else {
            property.FValue = std::move(text);
        }
    }

    const TXMPProperty* parent = property.FParentProperty;
    // Alt items are named by their xml:lang text. Top-level properties and structure fields take
    // their local name and the node's own namespace. Bag and Seq items stay unnamed and keep the
    // namespace copied from their parent at construction.
    if (parent != nullptr && parent->FKind == TXMPPropertyKind::xpAltArray) {
        const xmlAttr* lang = FindAttribute(node.Element, XMLNamespaceURI, "lang");
        property.FName = lang != nullptr ? TextOf(lang->children) : std::string();
    } else if (parent == nullptr || parent->FKind == TXMPPropertyKind::xpStructure) {
        property.FName = node.LocalName();
        // A namespace other than the parent's becomes the property's own.
        property.FNamespaceInfo.Assign(Prefix(node.Namespace()), NamespaceURI(node.Namespace()));
    }

    if (property.SupportsSubProperties()) {
        // Attributes count as fields only for a structure that did not come from
        // parseType="Resource".
        LoadSubProperties(property, valueNode,
                          property.FKind == TXMPPropertyKind::xpStructure && !fromParseType, depth);
    }
}

void TXMPTreeBuilder::LoadSubProperties(TXMPProperty& property, const xmlNode* valueNode,
                                        bool fieldsFromAttributes, int depth) {
    // Deeper nesting is left out of the model (the loaded text is still what
    // gets written back until the packet is changed).
    if (depth >= MaxXMPNestingDepth) {
        // Top-level properties are at depth 1, and each level down adds one. A property stopped
        // here keeps its kind but has no sub-properties.
        return;
    }
    // Attribute fields are added before element fields.
    if (fieldsFromAttributes) {
        for (const xmlAttr* attr = valueNode->properties; attr != nullptr; attr = attr->next) {
            if (IsDataAttribute(attr)) {
                AddSubProperty(property, {nullptr, attr}, depth + 1);
            }
        }
    }
    for (const xmlNode* child = valueNode->children; child != nullptr; child = child->next) {
        if (!IsElement(child)) {
            continue;
        }
        switch (property.FKind) {
        case TXMPPropertyKind::xpStructure:
            // Structure fields are any child elements that have a namespace and a local name
            // without a colon.
            if (IsPropertyNode(child->ns, child->name)) {
                AddSubProperty(property, {child, nullptr}, depth + 1);
            }
            break;
        case TXMPPropertyKind::xpAltArray:
            // An item without a language cannot be told apart from the others.
            if (const xmlAttr* lang = FindAttribute(child, XMLNamespaceURI, "lang");
                IsRDF(child, "li") && lang != nullptr && !TextOf(lang->children).empty()) {
                AddSubProperty(property, {child, nullptr}, depth + 1);
            }
            break;
        case TXMPPropertyKind::xpBagArray:
        case TXMPPropertyKind::xpSeqArray:
            // Bag and Seq items must be rdf:li elements; other children are skipped.
            if (IsRDF(child, "li")) {
                AddSubProperty(property, {child, nullptr}, depth + 1);
            }
            break;
        case TXMPPropertyKind::xpSimple:
            break;
        }
    }
}

bool TXMPTreeBuilder::Load(TXMPPacket& packet, std::string text) {
    const TXMLDocument doc = ParseXMLDocument(text);
    // On a parse failure or a missing rdf:RDF the packet is left untouched, since it is cleared
    // only after both checks pass.
    if (!doc) {
        return false;
    }
    const xmlNode* rdf = FindRDFElement(doc.get());
    if (rdf == nullptr) {
        return false;
    }
    packet.ClearWithoutSignal();
    packet.FRawXMLCache = std::move(text);
    TXMPTreeBuilder builder(packet);
    for (const xmlNode* child = rdf->children; child != nullptr; child = child->next) {
        if (IsDescription(child)) {
            builder.LoadDescription(child);
        }
    }
    // Returns true once an RDF element is found, even if it holds no Description.
    return true;
}

bool LoadXMPPacketText(TXMPPacket& packet, std::string text) {
    return TXMPTreeBuilder::Load(packet, std::move(text));
}

} // namespace Kestrix::Exif
