// XMP namespaces: the 24 the library knows by name, and the prefix/URI pair a
// schema or property carries.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Kestrix::Exif {

// The URIs are those Adobe's XMP standard assigns to the standard prefixes;
// xsMicrosoftPhoto is "http://ns.microsoft.com/photo/1.0" (no final slash).
enum class TXMPNamespace : std::uint8_t {
    xsUnknown = 0, // any namespace not listed here
    xsRDF,
    xsCameraRaw,
    xsColorant,
    xsDimensions,
    xsDublinCore,
    xsFont,
    xsExif,
    xsExifAux,
    xsIPTC,
    xsJob,
    xsMicrosoftPhoto,
    xsPDF,
    xsPhotoshop,
    xsResourceEvent,
    xsResourceRef,
    xsThumbnail,
    xsTIFF,
    xsVersion,
    xsXMPBasic,
    xsXMPBasicJobTicket,
    xsXMPDynamicMedia,
    xsXMPMediaManagement,
    xsXMPPagedText,
    xsXMPRights,
};
// Every member but xsUnknown. Functions taking one refuse xsUnknown with
// EArgumentException.
using TXMPKnownNamespace = TXMPNamespace;
inline constexpr int XMPKnownNamespaceCount = 24;

// Namespaces the packet text itself uses.
inline constexpr std::string_view XMPMetaNamespaceURI = "adobe:ns:meta/";
inline constexpr std::string_view RDFNamespaceURI = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view XMLNamespaceURI = "http://www.w3.org/XML/1998/namespace";

// The standard prefix and URI of a member; both empty for xsUnknown.
const std::string& GetXMPNamespacePrefix(TXMPNamespace kind);
const std::string& GetXMPNamespaceURI(TXMPNamespace kind);
// The member whose URI equals `uri` ignoring ASCII case, else xsUnknown. The
// table behind it is built once, thread-safely, and only read afterwards.
TXMPNamespace FindXMPNamespace(std::string_view uri);
// URIs are compared ignoring ASCII case only.
bool SameXMPNamespaceURI(std::string_view a, std::string_view b);

// The namespace of a schema or property: a known member, or a custom URI with
// its prefix. A custom prefix overrides the standard one of a known member.
class TXMPNamespaceInfo {
public:
    using TChangeEvent = std::function<void(TXMPNamespaceInfo& sender)>;

    explicit TXMPNamespaceInfo(TXMPKnownNamespace kind);
    // Kind xsUnknown with that URI and prefix.
    TXMPNamespaceInfo(std::string_view preferredPrefix, std::string_view uri);
    // Copies kind, prefix and URI; the handler is not copied.
    TXMPNamespaceInfo(const TXMPNamespaceInfo& source);
    TXMPNamespaceInfo& operator=(const TXMPNamespaceInfo&) = delete;

    TXMPNamespace GetKind() const { return FKind; }
    // The custom prefix when set (always for xsUnknown), else the standard one.
    const std::string& GetPrefix() const;
    // Stored as the custom prefix, and OnChange fires, when it differs.
    void SetPrefix(std::string_view value);
    // The standard URI of a known member, else the custom URI.
    const std::string& GetURI() const;

    // Copies kind, custom prefix and custom URI; OnChange fires.
    void Assign(const TXMPNamespaceInfo& source);
    // Nothing when the kind is the same; else both custom values are dropped,
    // the kind is set and OnChange fires.
    void Assign(TXMPNamespace kind);
    // Nothing (false) when prefix and URI are exactly the current ones. Else the
    // kind becomes the member of that URI (ignoring case) or xsUnknown; the
    // custom values are dropped when a member matched and the prefix is its
    // standard one, else they hold the given prefix and URI. OnChange fires and
    // the result is true.
    bool Assign(std::string_view prefix, std::string_view uri);

    const TChangeEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TChangeEvent handler) { FOnChange = std::move(handler); }

    // Same kind, prefix and URI.
    bool SameAs(const TXMPNamespaceInfo& other) const;

private:
    void Changed();

    std::string FCustomPrefix;
    std::string FCustomURI;
    TXMPNamespace FKind;
    TChangeEvent FOnChange;
};

} // namespace Kestrix::Exif
