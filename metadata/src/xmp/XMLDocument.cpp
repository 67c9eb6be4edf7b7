#include "XMLDocument.h"

#include <climits>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <new>
#include <string>

namespace Kestrix::Exif {

namespace {

void InitLibXml() {
    // Global set-up once per process; parsing itself is then thread-safe.
    static const bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
}

// A DOCTYPE ends the parse at once: nothing it declares is ever read.
void RefuseDocType(void* context, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    parser->wellFormed = 0;
    xmlStopParser(parser);
}

void IgnoreGenericError(void*, const char*, ...) {}

// Messages raised outside a parser context go to the thread's handlers; they
// are silenced for the duration of a parse and restored afterwards.
class TSilencedLibXml {
public:
    TSilencedLibXml()
        : FStructured(xmlStructuredError), FStructuredContext(xmlStructuredErrorContext),
          FGeneric(xmlGenericError), FGenericContext(xmlGenericErrorContext) {
        xmlSetStructuredErrorFunc(nullptr, [](void*, auto) {});
        xmlSetGenericErrorFunc(nullptr, IgnoreGenericError);
    }
    ~TSilencedLibXml() {
        xmlSetStructuredErrorFunc(FStructuredContext, FStructured);
        xmlSetGenericErrorFunc(FGenericContext, FGeneric);
    }
    TSilencedLibXml(const TSilencedLibXml&) = delete;
    TSilencedLibXml& operator=(const TSilencedLibXml&) = delete;

private:
    xmlStructuredErrorFunc FStructured;
    void* FStructuredContext;
    xmlGenericErrorFunc FGeneric;
    void* FGenericContext;
};

struct TParserFree {
    void operator()(xmlParserCtxt* parser) const { xmlFreeParserCtxt(parser); }
};
// libxml2 hands back an ampersand in a namespace declaration as the text
// "&#38;" (it does so for attribute values when entities are not replaced, and
// decodes them again only for ordinary attributes).
constexpr std::string_view EscapedAmpersand = "&#38;";

void DecodeNamespaceAmpersands(xmlDoc* doc) {
    xmlNode* node = xmlDocGetRootElement(doc);
    while (node != nullptr) {
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
                const std::string_view stored = XMLView(ns->href);
                if (stored.find(EscapedAmpersand) == std::string_view::npos) {
                    continue;
                }
                std::string href;
                for (std::size_t at = 0; at < stored.size();) {
                    if (stored.substr(at, EscapedAmpersand.size()) == EscapedAmpersand) {
                        href += '&';
                        at += EscapedAmpersand.size();
                    } else {
                        href += stored[at++];
                    }
                }
                xmlFree(const_cast<xmlChar*>(ns->href));
                ns->href = xmlStrdup(reinterpret_cast<const xmlChar*>(href.c_str()));
            }
        }
        if (node->children != nullptr && node->type == XML_ELEMENT_NODE) {
            node = node->children;
            continue;
        }
        while (node != nullptr && node->next == nullptr) {
            node = node->parent;
            if (node != nullptr && node->type == XML_DOCUMENT_NODE) {
                node = nullptr;
            }
        }
        if (node != nullptr) {
            node = node->next;
        }
    }
}

} // namespace

TXMLDocument ParseXMLDocument(std::string_view text) {
    InitLibXml();
    if (text.size() > static_cast<std::size_t>(INT_MAX)) {
        return {};
    }
    const std::unique_ptr<xmlParserCtxt, TParserFree> parser(xmlNewParserCtxt());
    if (!parser) {
        throw std::bad_alloc();
    }
    parser->sax->internalSubset = RefuseDocType;
    parser->sax->externalSubset = RefuseDocType;
    parser->sax->serror = [](void*, auto) {};
    const TSilencedLibXml silenced;
    // Without XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XInclude processing; the
    // default depth limit of libxml2 stays in force (no XML_PARSE_HUGE).
    TXMLDocument doc(xmlCtxtReadMemory(parser.get(), text.data(), static_cast<int>(text.size()),
                                       nullptr, nullptr,
                                       XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || !parser->wellFormed || doc->intSubset != nullptr || doc->extSubset != nullptr) {
        return {};
    }
    if (text.find('&') != std::string_view::npos) {
        DecodeNamespaceAmpersands(doc.get());
    }
    return doc;
}

} // namespace Kestrix::Exif
