/*
 * Decides from a field's name which metadata source holds it, whether it is a single text or a
 * list, and what name that source uses for it. It also says which listed names the table shows.
 * RouteFieldName strips a recognised prefix, and IsShownFieldName combines that route with
 * membership in the listed names.
 */
#include "pictavo/core/FieldNames.h"

#include <algorithm>
#include <array>

namespace Pictavo::Core {

namespace {

constexpr std::string_view IPTCTextPrefix = "IPTC";
constexpr std::string_view IPTCListPrefix = "SDA";
constexpr std::string_view HiddenDatePrefix = "DTTV";

// The field rows the table offers, in this order. Names starting with the date prefix are listed
// but are routed as hidden, so they are never shown.
constexpr std::array<std::string_view, 75> ListedNames{
    "CameraMake",
    "CameraModel",
    "Copyright",
    "ImageDescription",
    "Software",
    "Author",
    "Comments",
    "Keywords",
    "Subject",
    "Title",
    "BodySerialNumber",
    "CameraOwnerName",
    "ImageUniqueID",
    "LensMake",
    "LensModel",
    "LensSerialNumber",
    "RelatedSoundFile",
    "SpectralSensitivity",
    "SubsecTime",
    "SubsecTimeOriginal",
    "SubsecTimeDigitized",
    "InteropTypeName",
    "GPSSatellites",
    "GPSMapDatum",
    "GPSDateStamp",
    "IPTCDestination",
    "IPTCServiceIdentifier",
    "IPTCEnvelopeNumberString",
    "IPTCProductID",
    "IPTCTimeSent",
    "IPTCUNOCode",
    "IPTCObjectTypeRef",
    "IPTCObjectAttributeRef",
    "IPTCObjectName",
    "IPTCEditStatus",
    "IPTCCategoryCode",
    "IPTCFixtureIdentifier",
    "IPTCSpecialInstructions",
    "IPTCOriginatingProgram",
    "IPTCProgramVersion",
    "IPTCObjectCycleCode",
    "IPTCCity",
    "IPTCSubLocation",
    "IPTCProvinceOrState",
    "IPTCCountryCode",
    "IPTCCountryName",
    "IPTCOriginalTransmissionRef",
    "IPTCHeadline",
    "IPTCCredit",
    "IPTCSource",
    "IPTCCopyrightNotice",
    "IPTCCaptionOrAbstract",
    "IPTCImageTypeCode",
    "IPTCLanguageIdentifier",
    "IPTCAudioTypeCode",
    "IPTCPSDocumentTitle",
    "IPTCPSCopyrightNotice",
    "IPTCPSDescription",
    "IPTCPSCreator",
    "SDASubjectRefs",
    "SDASupplementaryCategories",
    "SDAKeywords",
    "SDAContentLocationCodes",
    "SDAContentLocationNames",
    "SDABylines",
    "SDABylineTitles",
    "SDAContacts",
    "SDAWritersOrEditors",
    "DTTVDateTimeSent",
    "DTTVReleaseDate",
    "DTTVExpirationDate",
    "DTTVDateCreated",
    "DTTVDateTimeCreated",
    "DTTVDigitalCreationDate",
    "DTTVDateSent",
};

} // namespace

TFieldRoute RouteFieldName(std::string_view fieldName) {
    // Prefixes are tested in this order and the first match wins: "IPTCCity" routes to IPTC text
    // "City", "SDAKeywords" to an IPTC list "Keywords", and "DTTVDateSent" to hidden text
    // "DateSent".
    if (fieldName.starts_with(IPTCTextPrefix)) {
        return {TFieldSource::fsIPTC, TFieldShape::shText,
                std::string(fieldName.substr(IPTCTextPrefix.size()))};
    }
    if (fieldName.starts_with(IPTCListPrefix)) {
        return {TFieldSource::fsIPTC, TFieldShape::shList,
                std::string(fieldName.substr(IPTCListPrefix.size()))};
    }
    if (fieldName.starts_with(HiddenDatePrefix)) {
        return {TFieldSource::fsHidden, TFieldShape::shText,
                std::string(fieldName.substr(HiddenDatePrefix.size()))};
    }
    // Any other name goes to Exif unchanged, so plain "Keywords" is an Exif text, not the IPTC
    // list.
    return {TFieldSource::fsExif, TFieldShape::shText, std::string(fieldName)};
}

std::span<const std::string_view> ListedFieldNames() {
    return ListedNames;
}

bool IsFileRowName(std::string_view name) {
    // An exact, case-sensitive comparison, unlike the table's row lookup.
    return name == FullFileNameRow || name == FileNameRow || name == FilePathRow;
}

bool IsShownFieldName(std::string_view name) {
    // Both conditions must hold: the name is listed and is not routed as hidden. The list
    // comparison is case-sensitive.
    return RouteFieldName(name).Source != TFieldSource::fsHidden &&
           std::ranges::find(ListedNames, name) != ListedNames.end();
}

} // namespace Pictavo::Core
