// A program of a library user: built outside the project against the
// installed headers and library, it prints a JPEG's camera make and model
// (EXIF) and its IPTC city and keywords.
#include <iostream>
#include <kestrix/Exif.h>
#include <kestrix/IPTC.h>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: read-metadata JPEG\n";
        return 2;
    }
    using namespace Kestrix::Exif;
    TExifData exif;
    TIPTCData iptc;
    try {
        if (!exif.LoadFromGraphic(std::string(argv[1])) ||
            !iptc.LoadFromGraphic(std::string(argv[1]))) {
            std::cerr << argv[1] << ": no JPEG, PSD or TIFF image\n";
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << argv[1] << ": " << error.what() << '\n';
        return 1;
    }
    const TExifSection& general = exif.GetSection(TExifSectionKind::esGeneral);
    std::cout << "Make: " << general.GetStringValue(TagIDs::ttMake) << '\n';
    std::cout << "Model: " << general.GetStringValue(TagIDs::ttModel) << '\n';
    std::cout << "City: " << iptc.GetStringValue(IPTCApplicationRecord, IPTCTags::City) << '\n';
    std::vector<std::string> keywords;
    iptc.GetKeywords(keywords);
    std::cout << "Keywords:";
    for (const std::string& keyword : keywords) {
        std::cout << ' ' << keyword;
    }
    std::cout << '\n';
    return 0;
}
