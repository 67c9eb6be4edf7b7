/*
 * Maps file extensions to image types, each with a MIME type and description, through one fixed
 * table used for lookup and for registration. FindImageType normalises an extension and throws
 * EUnknownImageType when it is not listed; FindImageTypes resolves several extensions and drops
 * repeats.
 */
#include "pictavo/core/ImageTypes.h"

#include "kestrix/platform/Text.h"
#include "pictavo/core/Messages.h"

#include <algorithm>
#include <array>

namespace Pictavo::Core {

namespace {

// Both spellings of JPEG and TIFF are separate entries sharing one MIME type, so either spelling
// is found.
constexpr std::array<TImageType, 5> ImageTypes{{
    {".jpg", "image/jpeg", "JPEG image"},
    {".jpeg", "image/jpeg", "JPEG image"},
    {".psd", "image/vnd.adobe.photoshop", "PhotoShop Image"},
    {".tif", "image/tiff", "TIFF image"},
    {".tiff", "image/tiff", "TIFF image"},
}};

} // namespace

EUnknownImageType::EUnknownImageType(std::string_view extension)
    : Exception(Kestrix::Exif::Format(Messages::SUnknownImageType, std::string(extension))) {}

std::span<const TImageType> RegistrableImageTypes() {
    return ImageTypes;
}

// The key is lowercased and given a leading dot: "JPG" and ".Jpg" both become ".jpg". The error
// message quotes the extension as passed.
const TImageType& FindImageType(std::string_view extension) {
    std::string key = Kestrix::Exif::LowerCase(extension);
    if (!key.starts_with('.')) {
        key.insert(key.begin(), '.');
    }
    const auto found = std::ranges::find(ImageTypes, key, &TImageType::Extension);
    if (found == ImageTypes.end()) {
        throw EUnknownImageType(extension);
    }
    return *found;
}

// Repeats are dropped by entry address, so "jpg" and ".JPG" give one type while ".jpg" and ".jpeg"
// give two. An unknown extension throws and no partial list is returned.
std::vector<const TImageType*> FindImageTypes(std::span<const std::string> extensions) {
    std::vector<const TImageType*> types;
    for (const std::string& extension : extensions) {
        const TImageType* type = &FindImageType(extension);
        if (std::ranges::find(types, type) == types.end()) {
            types.push_back(type);
        }
    }
    return types;
}

} // namespace Pictavo::Core
