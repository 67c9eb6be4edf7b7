/*
 * Holds an XMP packet as schemas sorted case-insensitively by URI, plus an rdf:about value. It is
 * filled either straight from a stream or from a metadata block kept for parsing on first access
 * through CompleteDeferredLoad. Raw text comes from a cache, from the unparsed block, or is
 * generated. Changes go through NotifyChange, which can drop the cache and a block that failed to
 * parse before calling FOnChange. Load failures go to FOnLoadError when set, and are thrown
 * otherwise.
 */
#include "kestrix/xmp/XMPPacket.h"

#include "XMPPacketWriter.h"
#include "XMPTreeBuilder.h"
#include "kestrix/base/StreamHelpers.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/tiff/TiffTagIDs.h"
#include "kestrix/xmp/XMPErrors.h"

#include <algorithm>

namespace Kestrix::Exif {

namespace {

char LowerASCII(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Uses the same ASCII folding as SameXMPNamespaceURI, so the order agrees with the equality test
// FindSchema uses; bytes are compared unsigned, so non-ASCII sorts after ASCII.
bool LessIgnoringCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(LowerASCII(x)) <
               static_cast<unsigned char>(LowerASCII(y));
    });
}

// The packet bytes of a block: its data without a leading JPEG prefix.
std::span<const std::uint8_t> PacketBytes(IMetadataBlock& block) {
    std::span<const std::uint8_t> bytes = block.GetData().GetBytes();
    // The min keeps a block shorter than the header from being read past its end; such a block
    // cannot match.
    const std::string_view start(reinterpret_cast<const char*>(bytes.data()),
                                 std::min(bytes.size(), XMPHeader.size()));
    if (start == XMPHeader) {
        bytes = bytes.subspan(XMPHeader.size());
    }
    return bytes;
}

} // namespace

TXMPPacket::TXMPPacket()
    // BYTE, as the XMP standard and the usual writers store the tag (readers
    // flag UNDEFINED as non-standard).
    : FTiffRewriteCallback(std::make_unique<TSimpleTiffRewriteCallbackImpl>(
          *this, TagIDs::ttXMP, TTiffDataType::tdByte)) {}

TXMPPacket::~TXMPPacket() = default;

void TXMPPacket::CompleteDeferredLoad() {
    // Returns when nothing is pending, or when the block's parse already failed, so it is not
    // tried again.
    if (!FDataToLazyLoad || FDataToLazyLoadFailed) {
        return;
    }
    // This copy keeps the block, and the stream `data` refers to, alive even if the error handler
    // replaces FDataToLazyLoad.
    const std::shared_ptr<IMetadataBlock> block = FDataToLazyLoad;
    TStream& data = block->GetData();
    data.SetPosition(0);
    if (!TryLoadFromStream(data)) {
        // The block stays: saving writes it back as it is until the model is
        // changed, and it is not parsed again.
        FDataToLazyLoadFailed = true;
        // Rewound again so the error handler sees the block from its first byte.
        data.SetPosition(0);
        HandleLoadError(data);
    }
}

// FSchemas stays sorted by this order because FindOrAddSchema inserts at the bound returned here.
std::vector<TXMPPacket::TSchemaEntry>::iterator TXMPPacket::LowerBound(std::string_view uri) {
    return std::lower_bound(FSchemas.begin(), FSchemas.end(), uri,
                            [](const TSchemaEntry& entry, std::string_view key) {
                                return LessIgnoringCase(entry.URI, key);
                            });
}

int TXMPPacket::GetSchemaCount() {
    CompleteDeferredLoad();
    return static_cast<int>(FSchemas.size());
}

TXMPSchema& TXMPPacket::GetSchema(int index) {
    CompleteDeferredLoad();
    if (index < 0 || index >= static_cast<int>(FSchemas.size())) {
        throw EListError(index);
    }
    return *FSchemas[static_cast<std::size_t>(index)].Schema;
}

bool TXMPPacket::FindSchema(std::string_view uri, TXMPSchema*& schema) {
    schema = FindSchema(uri);
    return schema != nullptr;
}

bool TXMPPacket::FindSchema(TXMPKnownNamespace kind, TXMPSchema*& schema) {
    schema = FindSchema(kind);
    return schema != nullptr;
}

TXMPSchema* TXMPPacket::FindSchema(std::string_view uri) {
    CompleteDeferredLoad();
    const auto found = LowerBound(uri);
    // The bound is the first entry not less than uri, so a match still needs the case-insensitive
    // equality test.
    if (found == FSchemas.end() || !SameXMPNamespaceURI(found->URI, uri)) {
        return nullptr;
    }
    return found->Schema.get();
}

TXMPSchema* TXMPPacket::FindSchema(TXMPKnownNamespace kind) {
    return FindSchema(std::string_view(GetXMPNamespaceURI(kind)));
}

TXMPSchema& TXMPPacket::FindOrAddSchema(std::string_view uri) {
    CompleteDeferredLoad();
    const auto found = LowerBound(uri);
    if (found != FSchemas.end() && SameXMPNamespaceURI(found->URI, uri)) {
        return *found->Schema;
    }
    // Inserting invalidates iterators into FSchemas, but the schemas live behind unique_ptr, so
    // references already handed out stay valid; the new entry keeps uri's case as given.
    const auto added = FSchemas.insert(
        found, TSchemaEntry{std::string(uri), std::make_unique<TXMPSchema>(*this, uri)});
    return *added->Schema;
}

TXMPSchema& TXMPPacket::FindOrAddSchema(TXMPKnownNamespace kind) {
    // xsUnknown has an empty URI, so it is refused.
    if (kind == TXMPNamespace::xsUnknown) {
        throw EArgumentException(Consts::SUnknownXMPNamespace);
    }
    return FindOrAddSchema(std::string_view(GetXMPNamespaceURI(kind)));
}

bool TXMPPacket::Empty() const {
    // An about value without schemas still counts as empty.
    return !FDataToLazyLoad && FSchemas.empty();
}

void TXMPPacket::ClearWithoutSignal() {
    FDataToLazyLoad.reset();
    FDataToLazyLoadFailed = false;
    FSchemas.clear();
    FAboutAttributeValue.clear();
    // The text must not outlive the data it came from.
    FRawXMLCache.clear();
}

void TXMPPacket::Clear() {
    // A pending block alone is not content here, so clearing only that sends no notification.
    const bool hadContent = !FSchemas.empty() || !FAboutAttributeValue.empty();
    ClearWithoutSignal();
    if (hadContent) {
        NotifyChange(true);
    }
}

const std::string& TXMPPacket::GetAboutAttributeValue() {
    CompleteDeferredLoad();
    return FAboutAttributeValue;
}

void TXMPPacket::SetAboutAttributeValue(std::string_view value) {
    CompleteDeferredLoad();
    if (value == FAboutAttributeValue) {
        return;
    }
    FAboutAttributeValue = value;
    NotifyChange(true);
}

void TXMPPacket::SetDataToLazyLoad(std::shared_ptr<IMetadataBlock> value) {
    // Giving the same block again does nothing and keeps its failure flag.
    if (value == FDataToLazyLoad) {
        return;
    }
    // Clear comes first because it drops the current block; the new one is stored after it.
    Clear();
    FDataToLazyLoad = std::move(value);
    FDataToLazyLoadFailed = false;
}

std::string TXMPPacket::GetRawXML() {
    // Checks the cached text first, then the pending block's bytes without header (not cached),
    // then generated text, which is cached.
    if (!FRawXMLCache.empty()) {
        return FRawXMLCache;
    }
    if (FDataToLazyLoad) {
        const auto bytes = PacketBytes(*FDataToLazyLoad);
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
    FRawXMLCache = GenerateXMPPacketText(*this);
    return FRawXMLCache;
}

void TXMPPacket::SetRawXML(std::string_view value) {
    // Empty text clears instead of parsing; other text goes through LoadFromStream, so a failure
    // reaches HandleLoadError.
    if (value.empty()) {
        Clear();
        return;
    }
    TUserMemoryStream stream(value.data(), value.size());
    LoadFromStream(stream);
}

void TXMPPacket::ResetRawXMLCache() {
    FRawXMLCache.clear();
}

void TXMPPacket::Assign(TXMPPacket* source) {
    if (source == this) {
        return;
    }
    if (source == nullptr) {
        Clear();
        return;
    }
    // Shares the source's block without parsing it; SetDataToLazyLoad resets the failure flag, so
    // the source's flag is copied afterwards.
    if (source->FDataToLazyLoad) {
        SetDataToLazyLoad(source->FDataToLazyLoad);
        FDataToLazyLoadFailed = source->FDataToLazyLoadFailed;
        return;
    }
    // Otherwise the copy goes through text, so nothing is shared with the source's schema objects.
    SetRawXML(source->GetRawXML());
}

bool TXMPPacket::TryLoadFromStream(TStream& stream) {
    MatchHeader(stream, XMPHeader, false);
    const std::int64_t size = stream.BytesLeft();
    // Oversized input fails before any allocation; the size counts only what is left after the
    // header step.
    if (size > static_cast<std::int64_t>(MaxXMPPacketSize)) {
        return false;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    stream.ReadBuffer(text.data(), text.size());
    // NUL bytes, such as zero padding, become spaces before parsing.
    std::replace(text.begin(), text.end(), '\0', ' ');
    if (!LoadXMPPacketText(*this, std::move(text))) {
        return false;
    }
    // false: a load keeps the text cache.
    NotifyChange(false);
    return true;
}

void TXMPPacket::LoadFromStream(TStream& stream) {
    if (!TryLoadFromStream(stream)) {
        HandleLoadError(stream);
    }
}

void TXMPPacket::LoadFromFile(const std::string& fileName) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    LoadFromStream(stream);
}

void TXMPPacket::SaveToStream(TStream& stream) {
    // Loaded text goes back exactly as it came, so that saving an unchanged
    // packet leaves the file's XMP bytes as they were (generated text ends
    // with its own space).
    if (!FRawXMLCache.empty()) {
        WriteBytes(stream, FRawXMLCache);
        return;
    }
    if (FDataToLazyLoad) {
        stream.WriteBuffer(PacketBytes(*FDataToLazyLoad));
        return;
    }
    WriteBytes(stream, GenerateXMPPacketText(*this));
}

void TXMPPacket::SaveToFile(const std::string& fileName) {
    // The text is produced in memory first, so a failure while generating happens before fmCreate
    // opens the file.
    TMemoryStream text;
    SaveToStream(text);
    TFileStream file(fileName, TFileMode::fmCreate);
    file.WriteBuffer(text.GetBytes());
}

void TXMPPacket::NotifyChange(bool resetXMLCache) {
    if (resetXMLCache) {
        FRawXMLCache.clear();
        // Once the model is changed it is what gets written, not the block
        // that could not be parsed.
        if (FDataToLazyLoadFailed) {
            FDataToLazyLoad.reset();
            FDataToLazyLoadFailed = false;
        }
    }
    if (FOnChange) {
        FOnChange(*this);
    }
}

void TXMPPacket::HandleLoadError(TStream& source) {
    if (FOnLoadError) {
        FOnLoadError(*this, source);
        return;
    }
    // Without a handler, a load failure always throws.
    throw EInvalidXMPPacket();
}

} // namespace Kestrix::Exif
