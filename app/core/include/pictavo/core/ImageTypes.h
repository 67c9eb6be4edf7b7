// The image types the program reads, by file extension: what registration
// offers and accepts.
#pragma once

#include "kestrix/platform/Exceptions.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Pictavo::Core {

struct TImageType {
    std::string_view Extension; // lower case, with its dot
    std::string_view MimeType;
    std::string_view Description;
};

// .jpg, .jpeg, .psd, .tif and .tiff, in the order the registration dialog
// lists them.
std::span<const TImageType> RegistrableImageTypes();

// An extension that names no image type the program reads.
class EUnknownImageType : public Kestrix::Exif::Exception {
public:
    explicit EUnknownImageType(std::string_view extension);
};

// The type of an extension as a user types it: case does not matter and the
// leading dot may be left out ("JPG" is .jpg). Raises EUnknownImageType.
const TImageType& FindImageType(std::string_view extension);

// The type of every extension, each extension once, in the order first named. Every
// extension is checked before any is returned: raises EUnknownImageType for
// the first one that names no type.
std::vector<const TImageType*> FindImageTypes(std::span<const std::string> extensions);

} // namespace Pictavo::Core
