// Image files with EXIF written by other tools (exiftool, exiv2, ImageMagick):
// JPEG, PSD and TIFF, both byte orders, with GPS, Interoperability data and a
// thumbnail. Each recipe makes a base image, then a tool writes EXIF into it.
#pragma once

#include "support/Interop.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Kestrix::Exif::Testing {

using InteropSupport::Quoted;
using InteropSupport::ToolInstalled;

// A recipe: a base image, then a tool writes EXIF into it.
struct TRecipe {
    const char* Name;
    const char* Extension;
    std::string Make; // shell commands with FILE for the path
};

inline const std::string Gradient = "convert -size 64x48 gradient:orange-navy ";

inline std::string ExiftoolTags(const char* order) {
    return std::string("exiftool -q -overwrite_original -ExifByteOrder=") + order +
           " -Make=Kestrel -Model='K 1' -Orientation#=6 -XResolution=300 -YResolution=300"
           " -ResolutionUnit#=2 -Software=Test -ModifyDate='2020:01:02 03:04:05' -Artist=Me"
           " -Copyright='(c) Me' -XPTitle='Titel' -ImageDescription='A description'"
           " -ExposureTime=0.004 -FNumber=2.8 -ISO=200 -DateTimeOriginal='2020:01:02 03:04:05'"
           " -SubSecTimeOriginal=123 -ExposureCompensation=-0.7 -Flash#=16 -FocalLength=35"
           " -UserComment=hello -ColorSpace#=1 -ExifImageWidth=64 -LensModel='Lens X'"
           " -ApertureValue=2.8 -ShutterSpeedValue=0.004 -GPSLatitude=43.5 -GPSLatitudeRef=N"
           " -GPSLongitude=11.8 -GPSLongitudeRef=E -GPSAltitude=120.5 -GPSTimeStamp=14:27:07"
           " -GPSDateStamp=2020:01:02 -GPSMapDatum=WGS-84 -GPSVersionID=2.3.0.0"
           " -InteropIndex=R98 ";
}

inline const std::string Exiv2Tags =
    "exiv2 -M'set Exif.Image.Make Kestrel' -M'set Exif.Image.Model K1'"
    " -M'set Exif.Image.Orientation 3' -M'set Exif.Photo.ExposureTime 1/250'"
    " -M'set Exif.Photo.FNumber 28/10' -M'set Exif.Photo.UserComment charset=Ascii hi'"
    " -M'set Exif.Photo.ExposureBiasValue -2/3' -M'set Exif.GPSInfo.GPSLatitude 43/1 30/1 0/1'"
    " -M'set Exif.GPSInfo.GPSLatitudeRef N' -M'set Exif.Iop.InteroperabilityIndex R98' ";

inline std::vector<TRecipe> Recipes() {
    std::vector<TRecipe> recipes;
    for (const char* order : {"II", "MM"}) {
        const std::string tags = ExiftoolTags(order);
        const std::string suffix = order;
        recipes.push_back({"exiftool JPEG", "jpg",
                           Gradient + "FILE.thumb.jpg && " + Gradient + "FILE && " + tags +
                               "'-ThumbnailImage<=FILE.thumb.jpg' FILE"});
        recipes.push_back({"exiftool PSD", "psd", Gradient + "FILE && " + tags + "FILE"});
        recipes.push_back({"exiftool TIFF", "tif",
                           Gradient + (suffix == "MM" ? "-endian MSB " : "-endian LSB ") +
                               "FILE && " + tags + "FILE"});
        // exiv2 keeps the byte order of the EXIF it finds.
        recipes.push_back({"exiv2 JPEG", "jpg",
                           Gradient + "FILE && exiftool -q -overwrite_original -ExifByteOrder=" +
                               order + " -Make=X FILE && " + Exiv2Tags + "FILE"});
    }
    recipes.push_back({"exiv2 PSD", "psd", Gradient + "FILE && " + Exiv2Tags + "FILE"});
    recipes.push_back({"exiv2 TIFF", "tif", Gradient + "FILE && " + Exiv2Tags + "FILE"});
    // ImageMagick writes TIFF tags of its own, and carries EXIF through.
    recipes.push_back(
        {"ImageMagick TIFF MM", "tif", Gradient + "-set comment 'A comment' -endian MSB FILE"});
    recipes.push_back({"ImageMagick TIFF II", "tif", Gradient + "-endian LSB FILE"});
    recipes.push_back({"ImageMagick JPEG", "jpg",
                       Gradient + "FILE.src.jpg && " + ExiftoolTags("MM") +
                           "FILE.src.jpg && convert FILE.src.jpg -quality 80 FILE"});
    return recipes;
}

inline std::string WithPath(std::string command, const std::filesystem::path& file) {
    const std::string quoted = Quoted(file);
    for (std::size_t at = command.find("FILE"); at != std::string::npos;
         at = command.find("FILE", at)) {
        // FILE.thumb.jpg and the like name scratch files beside FILE.
        std::size_t end = at + 4;
        while (end < command.size() && command[end] != ' ' && command[end] != '\'') {
            ++end;
        }
        const std::string replacement =
            Quoted(file.string() + command.substr(at + 4, end - at - 4));
        command.replace(at, end - at, replacement);
        at += replacement.size();
    }
    return command;
}

inline bool ToolsInstalled() {
    return ToolInstalled("exiftool") && ToolInstalled("exiv2") && ToolInstalled("convert");
}

} // namespace Kestrix::Exif::Testing
