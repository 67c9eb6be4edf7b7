// An XMP packet: schemas sorted by namespace URI, loaded from packet text and
// written back as packet text.
#pragma once

#include "kestrix/base/MetadataBlock.h"
#include "kestrix/base/RewriteInPlace.h"
#include "kestrix/base/TagValues.h"
#include "kestrix/platform/Streams.h"
#include "kestrix/tiff/SimpleTiffRewriteCallback.h"
#include "kestrix/tiff/TiffRewriter.h"
#include "kestrix/xmp/XMPNamespaces.h"
#include "kestrix/xmp/XMPProperty.h"
#include "kestrix/xmp/XMPSchema.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrix::Exif {

// Packets larger than this are refused as not valid (they stay unparsed).
inline constexpr std::size_t MaxXMPPacketSize = 32 * 1024 * 1024;
// Deeper element nesting is refused as not valid.
inline constexpr int MaxXMPNestingDepth = 100;

class TXMPPacket : public IStreamPersistEx {
public:
    using TChangeEvent = std::function<void(TXMPPacket& sender)>;
    // Called instead of raising EInvalidXMPPacket when a load fails.
    using TLoadErrorEvent = std::function<void(TXMPPacket& sender, TStream& source)>;

    // Yields the schemas in list order (ascending URI, ignoring case).
    class TEnumerator {
    public:
        explicit TEnumerator(TXMPPacket& packet) : FPacket(&packet) {}
        TXMPSchema& Current() const { return FPacket->GetSchema(FIndex); }
        bool MoveNext() { return ++FIndex < FPacket->GetSchemaCount(); }

    private:
        int FIndex = -1;
        TXMPPacket* FPacket;
    };

    // Empty, with the write policy xwAlwaysUpdate.
    TXMPPacket();
    ~TXMPPacket() override;
    TXMPPacket(const TXMPPacket&) = delete;
    TXMPPacket& operator=(const TXMPPacket&) = delete;

    // Every schema access below completes a pending deferred load first.
    int GetSchemaCount();
    TXMPSchema& GetSchema(int index); // EListError out of range
    // By URI ignoring case; the kind forms look up the member's URI.
    bool FindSchema(std::string_view uri, TXMPSchema*& schema);
    bool FindSchema(TXMPKnownNamespace kind, TXMPSchema*& schema);
    TXMPSchema* FindSchema(std::string_view uri);
    TXMPSchema* FindSchema(TXMPKnownNamespace kind);
    // As FindSchema, else a new schema inserted in URI order.
    TXMPSchema& FindOrAddSchema(std::string_view uri);
    TXMPSchema& FindOrAddSchema(TXMPKnownNamespace kind);
    TEnumeratorIterator<TEnumerator> begin() {
        return TEnumeratorIterator<TEnumerator>(TEnumerator(*this));
    }
    std::default_sentinel_t end() const { return {}; }

    // False while deferred data is pending (also data that failed to load);
    // otherwise true when there is no schema.
    bool Empty() const override;
    // Drops deferred data, the schemas, the about value and the cached text;
    // signals a change when there were schemas or an about value.
    void Clear();

    // The rdf:about value written on every rdf:Description.
    const std::string& GetAboutAttributeValue();
    void SetAboutAttributeValue(std::string_view value);

    // Packet bytes (with or without the 29-byte JPEG prefix) parsed on first
    // use and written back unchanged when never used. A block that fails to
    // parse stays and is written back unchanged until the model is changed.
    const std::shared_ptr<IMetadataBlock>& GetDataToLazyLoad() const { return FDataToLazyLoad; }
    // A different block clears the packet first.
    void SetDataToLazyLoad(std::shared_ptr<IMetadataBlock> value);

    // The packet text as loaded, or as generated when the model changed since
    // (the result is then cached).
    std::string GetRawXML();
    // Empty text clears the packet; anything else is loaded (LoadFromStream).
    void SetRawXML(std::string_view value);
    void ResetRawXMLCache();

    // Null clears. A packet with deferred data shares its block; otherwise its
    // text (RawXML) is loaded.
    void Assign(TXMPPacket* source);

    // Reads from the stream's position to its end: an optional 29-byte JPEG
    // prefix, then the packet (zero bytes read as spaces). False, with the
    // packet unchanged, for text that is no well-formed XML, has a DOCTYPE, is
    // too large or too deep, or has no RDF element.
    bool TryLoadFromStream(TStream& stream);
    // As TryLoadFromStream; a failure goes to HandleLoadError.
    void LoadFromStream(TStream& stream) override;
    void LoadFromFile(const std::string& fileName);
    // The cached text (loaded text exactly as it came), else the pending
    // block's bytes without the JPEG prefix, else the generated text.
    void SaveToStream(TStream& stream) override;
    void SaveToFile(const std::string& fileName);

    const TChangeEvent& GetOnChange() const { return FOnChange; }
    void SetOnChange(TChangeEvent handler) { FOnChange = std::move(handler); }
    const TLoadErrorEvent& GetOnLoadError() const { return FOnLoadError; }
    void SetOnLoadError(TLoadErrorEvent handler) { FOnLoadError = std::move(handler); }

    // Every change of a schema or property ends here: the cached text is
    // dropped (when asked), then OnChange fires.
    virtual void NotifyChange(bool resetXMLCache);

    // The policy of UpdateSubProperty and of the update operations.
    TXMPWritePolicy GetUpdatePolicy() const { return FUpdatePolicy; }
    void SetUpdatePolicy(TXMPWritePolicy value) { FUpdatePolicy = value; }

    // Supplies tag 700 (this packet, as BYTE data) to the TIFF rewriter and drops
    // the old one.
    ITiffRewriteCallback& GetTiffRewriteCallback() const { return *FTiffRewriteCallback; }

    // --- Image files ------------------------------------------------------
    // The packet of a JPEG (its first XMP APP1 segment, known by the 29-byte
    // header whether or not the packet has its "<?xpacket" wrapper), a PSD (its
    // first image resource 1060) or a TIFF (tag 700 of its first directory),
    // from the stream's position; extended XMP segments are not read. The
    // packet is parsed at once: one that does not parse is kept and written
    // back unchanged until the model is changed, and goes to HandleLoadError.
    // An image without XMP clears the packet. False, with the packet cleared,
    // for any other format.
    bool LoadFromGraphic(TStream& stream);
    bool LoadFromGraphic(const std::string& fileName);
    bool LoadFromGraphic(IStreamPersist& graphic);
    bool LoadFromJPEG(const std::string& jpegFileName) { return LoadFromGraphic(jpegFileName); }
    // Rewrites the image with this packet in place of its XMP (the XMP removed
    // when the packet is Empty), everything else kept: in a JPEG the new XMP
    // segment follows the APP0 segments and the Exif segment; in a PSD the new
    // resource 1060 comes first; in a TIFF tag 700 goes into the first
    // directory. EUnsupportedGraphicFormat for other formats; a packet that
    // does not fit one JPEG segment raises EJPEGSegmentTooLarge, and a TIFF
    // without a first directory EInvalidTiffData. A failure leaves the image
    // byte-identical.
    void SaveToGraphic(const std::string& fileName);
    void SaveToGraphic(IStreamPersist& graphic);
    // The writers SaveToGraphic picks from, for callers that chain the writers
    // of several containers into one rewrite of a file.
    TGraphicWriterSelector GetWriterSelector();

    // --- Updates under the write policy ----------------------------------
    // Every operation refuses xsUnknown with EArgumentException. An update that
    // writes what is there already changes nothing (the loaded text stays).
    //
    // An empty value, or the policy xwRemove, removes the property. Otherwise
    // the property is found (xwUpdateIfExists: nothing happens when it or its
    // schema is missing) or added (xwAlwaysUpdate), takes the kind (a property
    // of another kind starts without its old fields or items) and the value
    // with trailing blanks and control characters removed: a bag or seq value
    // is split at any of `listSeparators` (none: one item), an alternative
    // value goes into the "x-default" item. For the TIFF schema, a simple
    // property whose name does not start with a lowercase ASCII letter also
    // refreshes or removes the property of the same name in lowercase, never
    // creating it (ImageDescription, imagedescription).
    void UpdateProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                        TXMPPropertyKind propKind, std::string_view newValue,
                        std::string_view listSeparators = XMPListSeparators);
    void UpdateProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                        std::string_view newValue); // xpSimple
    void UpdateProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                        std::int32_t newValue); // decimal text, xpSimple
    // An empty list, or xwRemove, removes the property. Otherwise it is found or
    // added as above (a structure or alternative array is replaced by a new
    // property at the end of the schema) and gets one text item per string, as
    // given (no trimming; empty strings are empty items).
    void UpdateBagProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                           std::span<const std::string> newValues);
    void UpdateBagProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                           std::initializer_list<std::string> newValues) {
        UpdateBagProperty(schemaKind, propName, std::span(newValues.begin(), newValues.size()));
    }
    // UpdateProperty with xpBagArray: "Doe, Jane" stays one item when the
    // separators are ";" or none.
    void UpdateBagProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                           std::string_view newValueList,
                           std::string_view listSeparators = XMPListSeparators);
    void UpdateSeqProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                           std::span<const std::string> newValues);
    void UpdateSeqProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                           std::initializer_list<std::string> newValues) {
        UpdateSeqProperty(schemaKind, propName, std::span(newValues.begin(), newValues.size()));
    }
    void UpdateSeqProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                           std::string_view newValueList,
                           std::string_view listSeparators = XMPListSeparators);
    // A simple property "yyyy-mm-ddThh:nn:ss.zzz"; with `applyLocalBias` the
    // local time zone's offset at that date and time follows ("+02:00"). A
    // missing value, or one outside years 1..9999, removes the property.
    void UpdateDateTimeProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                                TDateTimeTagValue newValue, bool applyLocalBias);
    // The same with the offset the caller knows (minutes ahead of UTC; the
    // EXIF offset-time tags give it). EArgumentException for a day or more.
    void UpdateDateTimeProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                                TDateTimeTagValue newValue, std::chrono::minutes utcOffset);
    // Every top-level property of those names, when the schema exists.
    void RemoveProperty(TXMPKnownNamespace schemaKind, std::string_view propName);
    void RemoveProperties(TXMPKnownNamespace schemaKind,
                          std::span<const std::string_view> propNames);
    void RemoveProperties(TXMPKnownNamespace schemaKind,
                          std::initializer_list<std::string_view> propNames) {
        RemoveProperties(schemaKind, std::span(propNames.begin(), propNames.size()));
    }

protected:
    // Calls OnLoadError when set, else raises EInvalidXMPPacket "XMP packet is
    // not valid".
    virtual void HandleLoadError(TStream& source);

private:
    friend class TXMPTreeBuilder;

    struct TSchemaEntry {
        std::string URI; // the key the list is sorted by (ignoring case)
        std::unique_ptr<TXMPSchema> Schema;
    };

    void CompleteDeferredLoad();
    std::vector<TSchemaEntry>::iterator LowerBound(std::string_view uri);
    bool LoadText(std::string text);
    void ClearWithoutSignal();
    void WriteGenerated(TStream& stream);
    void LoadBlock(std::shared_ptr<IMetadataBlock> block);
    TXMPProperty* PropertyToUpdate(TXMPKnownNamespace schemaKind, std::string_view propName,
                                   TXMPWritePolicy policy);
    void UpdatePropertyUnder(TXMPWritePolicy policy, TXMPKnownNamespace schemaKind,
                             std::string_view propName, TXMPPropertyKind propKind,
                             std::string_view newValue, std::string_view listSeparators);
    void UpdateArrayProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                             TXMPPropertyKind arrayKind, std::span<const std::string> newValues);

    std::string FAboutAttributeValue;
    std::shared_ptr<IMetadataBlock> FDataToLazyLoad;
    // Set when the pending block failed to parse: it is kept for saving and
    // not parsed again.
    bool FDataToLazyLoadFailed = false;
    std::string FRawXMLCache;
    std::vector<TSchemaEntry> FSchemas;
    std::unique_ptr<TSimpleTiffRewriteCallbackImpl> FTiffRewriteCallback;
    TXMPWritePolicy FUpdatePolicy = TXMPWritePolicy::xwAlwaysUpdate;
    TChangeEvent FOnChange;
    TLoadErrorEvent FOnLoadError;
};

} // namespace Kestrix::Exif
