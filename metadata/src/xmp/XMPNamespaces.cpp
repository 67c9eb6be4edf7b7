/*
 * Maps the known XMP namespaces from an enum index to a fixed table of prefix and URI, and back
 * from a URI by case-insensitive lookup. TXMPNamespaceInfo holds either a known kind, optionally
 * with a custom prefix, or a custom prefix and URI under xsUnknown. Its getters resolve to the
 * table or to the custom strings. Its setters call Changed, which forwards to FOnChange when one
 * is set.
 */
#include "kestrix/xmp/XMPNamespaces.h"

#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Text.h"

#include <array>
#include <unordered_map>

namespace Kestrix::Exif {

namespace {

struct TKnownNamespace {
    std::string Prefix;
    std::string URI;
};

// Indexed by TXMPNamespace; entry 0 is xsUnknown.
const std::array<TKnownNamespace, XMPKnownNamespaceCount + 1>& KnownNamespaces() {
    // Entries must stay in enum order, because Known indexes this table by the enum's numeric
    // value.
    static const std::array<TKnownNamespace, XMPKnownNamespaceCount + 1> table{{
        {"", ""},
        {"rdf", std::string(RDFNamespaceURI)},
        {"crs", "http://ns.adobe.com/camera-raw-settings/1.0/"},
        {"xmpG", "http://ns.adobe.com/xap/1.0/g/"},
        {"stDim", "http://ns.adobe.com/xap/1.0/sType/Dimensions#"},
        {"dc", "http://purl.org/dc/elements/1.1/"},
        {"stFnt", "http://ns.adobe.com/xap/1.0/sType/Font#"},
        {"exif", "http://ns.adobe.com/exif/1.0/"},
        {"aux", "http://ns.adobe.com/exif/1.0/aux/"},
        {"Iptc4xmpCore", "http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/"},
        {"stJob", "http://ns.adobe.com/xap/1.0/sType/Job#"},
        {"MicrosoftPhoto", "http://ns.microsoft.com/photo/1.0"},
        {"pdf", "http://ns.adobe.com/pdf/1.3/"},
        {"photoshop", "http://ns.adobe.com/photoshop/1.0/"},
        {"stEvt", "http://ns.adobe.com/xap/1.0/sType/ResourceEvent#"},
        {"stRef", "http://ns.adobe.com/xap/1.0/sType/ResourceRef#"},
        {"xmpGImg", "http://ns.adobe.com/xap/1.0/g/img/"},
        {"tiff", "http://ns.adobe.com/tiff/1.0/"},
        {"stVer", "http://ns.adobe.com/xap/1.0/sType/Version#"},
        {"xmp", "http://ns.adobe.com/xap/1.0/"},
        {"xmpBJ", "http://ns.adobe.com/xap/1.0/bj/"},
        {"xmpDM", "http://ns.adobe.com/xmp/1.0/DynamicMedia/"},
        {"xmpMM", "http://ns.adobe.com/xap/1.0/mm/"},
        {"xmpTPg", "http://ns.adobe.com/xap/1.0/t/pg/"},
        {"xmpRights", "http://ns.adobe.com/xap/1.0/rights/"},
    }};
    return table;
}

const TKnownNamespace& Known(TXMPNamespace kind) {
    const auto index = static_cast<std::size_t>(kind);
    // An enum value outside the table, such as one cast from an integer, throws ERangeError
    // instead of reading past the end.
    if (index >= KnownNamespaces().size()) {
        throw ERangeError();
    }
    return KnownNamespaces()[index];
}

// Lowercased URI to member, built on first use (static initialisation is
// thread-safe) and only read afterwards.
const std::unordered_map<std::string, TXMPNamespace>& URILookup() {
    static const std::unordered_map<std::string, TXMPNamespace> lookup = [] {
        std::unordered_map<std::string, TXMPNamespace> result;
        // Starts at 1, so the empty URI of xsUnknown is never a key and FindXMPNamespace of an
        // empty text gives xsUnknown.
        for (int ord = 1; ord <= XMPKnownNamespaceCount; ++ord) {
            const auto kind = static_cast<TXMPNamespace>(ord);
            result.emplace(LowerCase(Known(kind).URI), kind);
        }
        return result;
    }();
    return lookup;
}

} // namespace

const std::string& GetXMPNamespacePrefix(TXMPNamespace kind) {
    return Known(kind).Prefix;
}

const std::string& GetXMPNamespaceURI(TXMPNamespace kind) {
    return Known(kind).URI;
}

TXMPNamespace FindXMPNamespace(std::string_view uri) {
    const auto& lookup = URILookup();
    const auto found = lookup.find(LowerCase(uri));
    return found == lookup.end() ? TXMPNamespace::xsUnknown : found->second;
}

// Folds only ASCII letters, without allocating; texts of different length never match.
bool SameXMPNamespaceURI(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

TXMPNamespaceInfo::TXMPNamespaceInfo(TXMPKnownNamespace kind) : FKind(kind) {
    // xsUnknown has no table strings to fall back on, so it is refused.
    if (kind == TXMPNamespace::xsUnknown) {
        throw EArgumentException("An unknown namespace needs a prefix and a URI");
    }
    Known(kind); // range check
}

// Kept as given under xsUnknown even when the URI is a known one; Assign(prefix, uri) is the path
// that looks the URI up.
TXMPNamespaceInfo::TXMPNamespaceInfo(std::string_view preferredPrefix, std::string_view uri)
    : FCustomPrefix(preferredPrefix), FCustomURI(uri), FKind(TXMPNamespace::xsUnknown) {}

// FOnChange is not copied, so the copy starts without a listener.
TXMPNamespaceInfo::TXMPNamespaceInfo(const TXMPNamespaceInfo& source)
    : FCustomPrefix(source.FCustomPrefix), FCustomURI(source.FCustomURI), FKind(source.FKind) {}

const std::string& TXMPNamespaceInfo::GetPrefix() const {
    // A custom prefix overrides the table's; under xsUnknown the custom one is returned even when
    // empty.
    if (!FCustomPrefix.empty() || FKind == TXMPNamespace::xsUnknown) {
        return FCustomPrefix;
    }
    return GetXMPNamespacePrefix(FKind);
}

void TXMPNamespaceInfo::SetPrefix(std::string_view value) {
    // Compared with the effective prefix, so giving a known kind its own table prefix stores and
    // announces nothing.
    if (value == GetPrefix()) {
        return;
    }
    FCustomPrefix = value;
    Changed();
}

const std::string& TXMPNamespaceInfo::GetURI() const {
    return FKind == TXMPNamespace::xsUnknown ? FCustomURI : GetXMPNamespaceURI(FKind);
}

// Notifies even when nothing differs, and leaves FOnChange as it was.
void TXMPNamespaceInfo::Assign(const TXMPNamespaceInfo& source) {
    FKind = source.FKind;
    FCustomPrefix = source.FCustomPrefix;
    FCustomURI = source.FCustomURI;
    Changed();
}

void TXMPNamespaceInfo::Assign(TXMPNamespace kind) {
    // The same kind returns early and keeps any custom prefix.
    if (kind == FKind) {
        return;
    }
    // Checked before any member changes, so a throw leaves the object untouched.
    Known(kind); // range check
    FCustomPrefix.clear();
    FCustomURI.clear();
    FKind = kind;
    Changed();
}

bool TXMPNamespaceInfo::Assign(std::string_view prefix, std::string_view uri) {
    if (uri == GetURI() && prefix == GetPrefix()) {
        return false;
    }
    // The URI is matched without regard to case. A known URI given with its table prefix is stored
    // as the plain kind. With any other prefix, such as "DC" for the dc URI, the custom strings
    // are kept, though GetURI still returns the table URI.
    FKind = FindXMPNamespace(uri);
    if (FKind != TXMPNamespace::xsUnknown && prefix == GetXMPNamespacePrefix(FKind)) {
        FCustomPrefix.clear();
        FCustomURI.clear();
    } else {
        FCustomPrefix = prefix;
        FCustomURI = uri;
    }
    Changed();
    return true;
}

bool TXMPNamespaceInfo::SameAs(const TXMPNamespaceInfo& other) const {
    // FKind takes part, so an info built from the two strings of a known namespace differs from
    // one built from its kind.
    return FKind == other.FKind && GetPrefix() == other.GetPrefix() && GetURI() == other.GetURI();
}

void TXMPNamespaceInfo::Changed() {
    if (FOnChange) {
        FOnChange(*this);
    }
}

} // namespace Kestrix::Exif
