// Registering the program with the desktop as the handler that opens image
// files, so that opening one from a file manager stamps it. One interface,
// one implementation per desktop: freedesktop.org (Linux, per user, without
// root) and the Windows registry layout (WindowsRegistration.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Pictavo::Core {

// Extensions as a user types them (".jpg", "JPG"); see FindImageType.
struct TRegistrationChange {
    std::vector<std::string> Register;
    // Given back: what this program added for them is removed, nothing else.
    // A type also named in Register stays registered.
    std::vector<std::string> Remove;
};

class IImageTypeRegistration {
public:
    virtual ~IImageTypeRegistration() = default;
    // Every extension is checked before anything is written (EUnknownImageType).
    // Any failure raises with the system's message.
    virtual void Apply(const TRegistrationChange& change) = 0;
};

// The registration of this desktop and this user, naming the desktop program
// at `programPath` (an absolute path) as the handler.
std::unique_ptr<IImageTypeRegistration> CreateImageTypeRegistration(const std::string& programPath);

} // namespace Pictavo::Core
