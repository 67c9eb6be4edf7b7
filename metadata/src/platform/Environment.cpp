/*
 * Wraps environment lookups, the path of the running executable, file checks, folder creation and
 * terminal detection around POSIX calls and std::filesystem. Failures give empty or false results,
 * except in ForceDirectories, which throws.
 */
#include "kestrix/platform/Environment.h"

#include "kestrix/platform/Exceptions.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestrix::Exif {

std::optional<std::string> GetEnvironmentVariable(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    // An unset variable gives no value, unlike one set to an empty string.
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

std::string GetExecutablePath() {
    std::error_code error;
    // Reads the Linux /proc link and gives an empty string when it cannot be read.
    const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

bool FileExists(const std::string& path) {
    struct stat info {};
    // stat follows links, and any existing entry that is not a directory counts, devices and pipes
    // included.
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool IsWritable(const std::string& path) {
    return ::access(path.c_str(), W_OK) == 0;
}

void ForceDirectories(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (error) {
        throw EFCreateError(path, error.message());
    }
}

bool IsStandardErrorTerminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace Kestrix::Exif
