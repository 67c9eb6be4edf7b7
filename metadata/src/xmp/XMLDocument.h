// XML text parsed into a libxml2 document, set up for hostile input: no
// network, no entity expansion, no DTD (a DOCTYPE is refused), the depth limit
// of libxml2 in force, and not a word on standard error.
#pragma once

#include <libxml/tree.h>
#include <memory>
#include <string_view>

namespace Kestrix::Exif {

struct TXMLDocumentFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using TXMLDocument = std::unique_ptr<xmlDoc, TXMLDocumentFree>;

// libxml2's text (null for none) as a view.
inline std::string_view XMLView(const xmlChar* text) {
    return text == nullptr ? std::string_view() : reinterpret_cast<const char*>(text);
}

// Empty when the text is no well-formed XML or has a DOCTYPE.
TXMLDocument ParseXMLDocument(std::string_view text);

} // namespace Kestrix::Exif
