// Files the user keeps beside each other (the field table, the window
// settings): read whole, and written so that a failure or a crash leaves
// either the old file or the new one, never a mix.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Pictavo::Core {

// The whole file. Raises EFOpenError when it cannot be read.
std::vector<std::uint8_t> ReadUserFile(const std::string& path);

// Writes the bytes to a new file beside `path` and renames it over `path`
// (through a symbolic link to the file it names), creating the folder when
// needed and keeping the old file's permissions. A failure leaves the old
// file as it was.
void ReplaceUserFile(const std::string& path, std::span<const std::uint8_t> bytes);

// The path of another file in the folder of `path`.
std::string SiblingPath(const std::string& path, const std::string& name);

} // namespace Pictavo::Core
