// The register command: makes the desktop program the opener of image types
// for this user, as its registration dialog does, for scripted installs.
#include "Commands.h"
#include "kestrix/platform/Environment.h"
#include "kestrix/platform/FileSystem.h"
#include "pictavo/core/ImageTypes.h"
#include "pictavo/core/Registration.h"

#include <filesystem>

namespace Pictavo::Cli {

namespace {

// The desktop program installed beside pictavo-cli.
std::string DefaultProgramPath() {
    const std::string self = Kestrix::Exif::GetExecutablePath();
    return self.empty() ? std::string() : Kestrix::Exif::ExtractFileDir(self) + "/pictavo";
}

} // namespace

void RunRegister(const TRegisterOptions& options) {
    // Every extension is checked before the program is looked for.
    Core::FindImageTypes(options.Extensions);
    std::string program = options.ProgramPath ? *options.ProgramPath : DefaultProgramPath();
    if (!options.Remove) {
        if (program.empty() || !Kestrix::Exif::FileExists(program)) {
            throw EUsageError("register: no desktop program at '" + program +
                              "'; name it with --program");
        }
    }
    program = std::filesystem::absolute(program).lexically_normal().string();
    Core::TRegistrationChange change;
    (options.Remove ? change.Remove : change.Register) = options.Extensions;
    Core::CreateImageTypeRegistration(program)->Apply(change);
}

} // namespace Pictavo::Cli
