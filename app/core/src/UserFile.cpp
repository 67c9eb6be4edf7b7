/*
 * Reads user files whole and replaces them through a temporary file. ReplaceUserFile writes the
 * new bytes to a uniquely named file beside the target, gives it the old file's permissions and
 * moves it over the target. If any step fails, it deletes that temporary and rethrows.
 */
#include "pictavo/core/UserFile.h"

#include "kestrix/platform/Environment.h"
#include "kestrix/platform/FileSystem.h"
#include "kestrix/platform/Streams.h"

namespace Pictavo::Core {

using namespace Kestrix::Exif;

std::vector<std::uint8_t> ReadUserFile(const std::string& path) {
    TMemoryStream bytes;
    bytes.LoadFromFile(path);
    return bytes.TakeBytes();
}

void ReplaceUserFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    // A link is followed, so that the file it names is replaced, not the link.
    const std::string target = FileExists(path) ? ResolveSymbolicLinks(path) : path;
    const std::string folder = ExtractFileDir(target);
    ForceDirectories(folder);
    const std::size_t separator = target.rfind('/');
    const std::string name = separator == std::string::npos ? target : target.substr(separator + 1);
    // The temporary is made in the target's own folder, with a unique name based on the target's
    // name plus ".tmp"; for "a/b.ini" that base is "b.ini.tmp".
    auto file = CreateUniqueFile(folder, name + ".tmp");
    const std::string temporary = file->GetFileName();
    try {
        file->WriteBuffer(bytes);
        file->Flush();
        // The stream is released before its permissions are copied and it is moved over the
        // target.
        file.reset();
        if (FileExists(target)) {
            CopyFilePermissions(target, temporary);
        }
        ReplaceFile(temporary, target);
    } catch (...) {
        // Releases the stream first if the failure came before it was released, so that the
        // temporary can be deleted.
        file.reset();
        DeleteFile(temporary);
        throw;
    }
}

std::string SiblingPath(const std::string& path, const std::string& name) {
    const std::size_t separator = path.rfind('/');
    // For example, SiblingPath("a/b.ini", "c.ini") gives "a/c.ini"; a path without '/' gives the
    // name alone.
    return separator == std::string::npos ? name : path.substr(0, separator + 1) + name;
}

} // namespace Pictavo::Core
