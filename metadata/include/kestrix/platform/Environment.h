// What the process finds around it: environment variables, its own
// executable, and the existence and writability of files and folders.
#pragma once

#include <optional>
#include <string>

namespace Kestrix::Exif {

// Nullopt when the variable is not set.
std::optional<std::string> GetEnvironmentVariable(const std::string& name);
// The running program's file, links resolved; empty when the system cannot tell.
std::string GetExecutablePath();
// True for an existing file that is not a folder.
bool FileExists(const std::string& path);
// True when the process may write to the file or into the folder.
bool IsWritable(const std::string& path);
// Creates the folder and any missing parents. Raises EFCreateError.
void ForceDirectories(const std::string& path);
// True when the process's standard error goes to a terminal.
bool IsStandardErrorTerminal();

} // namespace Kestrix::Exif
