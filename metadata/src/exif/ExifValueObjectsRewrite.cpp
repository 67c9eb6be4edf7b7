// The value objects' part of Rewrite.
#include "ExifValueObjectSupport.h"
#include "kestrix/exif/ExifTagIDs.h"

#include <initializer_list>

namespace Kestrix::Exif::Detail {

namespace {

// True as soon as one of the ids is found in the section of that kind, so an empty list gives
// false.
bool HasAny(TCustomExifData& data, TExifSectionKind kind, std::initializer_list<TTiffTagID> ids) {
    const TExifSection& section = data.GetSection(kind);
    for (const TTiffTagID id : ids) {
        if (section.Find(id) != nullptr) {
            return true;
        }
    }
    return false;
}

// Assigning the object to itself sends its own value back through its setters' path: a valid value
// is stored again in its own form, an invalid one is removed. Objects whose tags are all absent
// are skipped, so the rewrite adds no tags to them.
template <typename TObject>
void RewriteIfPresent(TCustomExifData& data, TObject& object, TExifSectionKind kind,
                      std::initializer_list<TTiffTagID> ids) {
    if (HasAny(data, kind, ids)) {
        object.Assign(&object);
    }
}

// A coordinate counts as present when either its reference tag or its value tag exists. A lone
// reference is therefore rewritten too, and AssignValue then removes it because degrees or minutes
// are missing.
template <typename TCoordinate> void RewriteCoordinate(TCustomExifData& data, TCoordinate& c) {
    RewriteIfPresent(data, c, TExifSectionKind::esGPS, {c.GetRefTagID(), c.GetTagID()});
}

// The section comes from the version itself, since versions live in the details, GPS and interop
// sections.
template <typename TVersion> void RewriteVersion(TCustomExifData& data, TVersion& version) {
    RewriteIfPresent(data, version, version.GetSectionKind(), {version.GetTagID()});
}

} // namespace

void RewriteValueObjects(TCustomExifData& data) {
    using namespace TagIDs;
    using enum TExifSectionKind;
    RewriteIfPresent(data, data.GetResolution(), esGeneral,
                     {ttXResolution, ttYResolution, ttResolutionUnit});
    RewriteVersion(data, data.GetExifVersion());
    RewriteIfPresent(data, data.GetFlash(), esDetails, {ttFlash, ttFlashEnergy});
    RewriteVersion(data, data.GetFlashPixVersion());
    RewriteIfPresent(
        data, data.GetFocalPlaneResolution(), esDetails,
        {ttFocalPlaneXResolution, ttFocalPlaneYResolution, ttFocalPlaneResolutionUnit});
    RewriteIfPresent(data, data.GetISOSpeedRatings(), esDetails, {ttISOSpeedRatings});
    RewriteVersion(data, data.GetGPSVersion());
    RewriteCoordinate(data, data.GetGPSLatitude());
    RewriteCoordinate(data, data.GetGPSLongitude());
    RewriteCoordinate(data, data.GetGPSDestLatitude());
    RewriteCoordinate(data, data.GetGPSDestLongitude());
    // The same tag IDs as the main resolution, but looked up in the thumbnail section.
    RewriteIfPresent(data, data.GetThumbnailResolution(), esThumbnail,
                     {ttXResolution, ttYResolution, ttResolutionUnit});
}

} // namespace Kestrix::Exif::Detail
