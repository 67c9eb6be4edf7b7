// The FILE arguments of get, set and dump: files and folders, each failing
// file reported on its own line while the others are still worked on.
#pragma once

#include <exception>
#include <functional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace Pictavo::Cli {

// Each argument that is no folder as it stands, and in its place the JPEG,
// TIFF and Photoshop files of each folder (told by their first bytes, not
// their names), sorted; with `recursive` those of its sub-folders too.
std::vector<std::string> ExpandFileArguments(std::span<const std::string> arguments,
                                             bool recursive);

// What went wrong with a file, for a line that names the file itself: an
// open failure gives only the system's reason ("No such file or directory").
std::string FileFailureMessage(const std::exception& error);

// Runs `work` on each file in turn. A failure is reported on `err` as
// "pictavo-cli: FILE: message" and the next file is taken. Returns the exit
// status: a failure when any file failed. A usage error ends the run at once.
int ForEachFile(const std::vector<std::string>& files, std::ostream& err,
                const std::function<void(const std::string& file)>& work);

} // namespace Pictavo::Cli
