// The dump command's listings of arbitrary bytes as JPEG, PSD or TIFF: every
// damaged structure must be listed or refused with a library error, and the
// JSON listing must be one well-formed document, or nothing when refused.
#include "Dump.h"
#include "DumpJson.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Streams.h"

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Kestrix::Exif::TUserMemoryStream stream(data, size);
    std::ostringstream out;
    try {
        Pictavo::Cli::DumpGraphic(stream, out);
    } catch (const Kestrix::Exif::Exception&) {
        // Unsupported formats and headers the parsers refuse.
    }

    Kestrix::Exif::TUserMemoryStream again(data, size);
    std::ostringstream json;
    try {
        Pictavo::Cli::DumpGraphicJson(again, json);
        if (!nlohmann::json::accept(json.str())) {
            std::abort();
        }
    } catch (const Kestrix::Exif::Exception&) {
        if (!json.str().empty()) {
            std::abort();
        }
    }
    return 0;
}
