/*
 * Turns the FILE arguments into a list of files and runs a piece of work on each one, turning
 * failures into an exit status. A folder is replaced by the files ListFiles finds in it, and only
 * those whose first bytes pass the JPEG, Photoshop or TIFF header checks are kept. ForEachFile
 * catches each file's failure, prints it with FileFailureMessage and goes on to the next file,
 * while a usage error stops the whole run.
 */
#include "FileArguments.h"

#include "Commands.h"
#include "PictavoCli.h"
#include "kestrix/adobe/PSDFile.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/FileSystem.h"
#include "kestrix/tiff/TiffParser.h"

#include <new>

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

// A file that cannot be opened is taken, so that its failure is reported.
bool IsImageFile(const std::string& path) {
    try {
        TFileStream stream(path, TFileMode::fmOpenRead);
        // Filled in by CheckTiffHeader and then thrown away; only the true or false answer is
        // used.
        TEndianness endianness;
        return IsJPEGStream(stream) || IsPSDStream(stream) ||
               CheckTiffHeader(stream, endianness, false);
    } catch (const EFileStreamError&) {
        return true;
    }
}

} // namespace

std::vector<std::string> ExpandFileArguments(std::span<const std::string> arguments,
                                             bool recursive) {
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        // A plain argument is kept even when it does not exist or is no image, so any failure
        // shows up later as that file's own error line.
        if (!IsFolder(argument)) {
            files.push_back(argument);
            continue;
        }
        // The list ListFiles returns is a temporary, so its strings can be moved out of it.
        for (std::string& file : ListFiles(argument, recursive)) {
            if (IsImageFile(file)) {
                files.push_back(std::move(file));
            }
        }
    }
    return files;
}

std::string FileFailureMessage(const std::exception& error) {
    // Checked first because the text a bad_alloc gives is up to the library; this gives a fixed
    // message instead.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return "Out of memory";
    }
    if (const auto* open = dynamic_cast<const EFOpenError*>(&error)) {
        return open->GetReason();
    }
    return error.what();
}

int ForEachFile(const std::vector<std::string>& files, std::ostream& err,
                const std::function<void(const std::string& file)>& work) {
    // Stays a success when `files` is empty.
    int status = ExitSuccess;
    for (const std::string& file : files) {
        try {
            work(file);
        } catch (const EUsageError&) {
            throw;
        } catch (const std::exception& error) {
            err << ProgramName << ": " << file << ": " << FileFailureMessage(error) << '\n';
            status = ExitFailure;
        }
    }
    return status;
}

} // namespace Pictavo::Cli
