/*
 * Identifies an image by probing its stream for JPEG, then PSD, then a TIFF header, prints a
 * header line with the format and byte size, and hands the stream to that format's dumper. RunDump
 * opens the named file read-only and feeds it through this path; any other format raises
 * EUnsupportedGraphicFormat.
 */
#include "Commands.h"
#include "Dump.h"
#include "kestrix/adobe/PSDFile.h"
#include "kestrix/base/LibraryErrors.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/platform/Text.h"
#include "kestrix/tiff/TiffParser.h"

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

void DumpGraphic(TStream& stream, std::ostream& out) {
    const std::int64_t size = stream.GetSize();
    TEndianness endianness;
    if (IsJPEGStream(stream)) {
        out << Format("JPEG image, %lld bytes\n", static_cast<long long>(size));
        DumpJPEG(stream, out);
    } else if (IsPSDStream(stream)) {
        out << Format("Photoshop (PSD) image, %lld bytes\n", static_cast<long long>(size));
        DumpPSD(stream, out);
    } else if (CheckTiffHeader(stream, endianness, false)) {
        out << Format("TIFF image, %lld bytes\n", static_cast<long long>(size));
        // The whole file is a TIFF image here, so its offsets count from file offset 0.
        DumpTiff(stream, out, 0, "at file offset 0", true);
    } else {
        throw EUnsupportedGraphicFormat();
    }
}

void RunDump(const std::string& fileName, std::ostream& out) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    DumpGraphic(stream, out);
}

} // namespace Pictavo::Cli
