// A program of a library user: built outside the project against the
// installed headers and library, it prints a JPEG's IPTC city and keywords.
#include <iostream>
#include <kestrix/IPTC.h>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: read-metadata JPEG\n";
        return 2;
    }
    using namespace Kestrix::Exif;
    TIPTCData iptc;
    try {
        if (!iptc.LoadFromGraphic(std::string(argv[1]))) {
            std::cerr << argv[1] << ": no JPEG, PSD or TIFF image\n";
            return 1;
        }
    } catch (const std::exception& error) {
        std::cerr << argv[1] << ": " << error.what() << '\n';
        return 1;
    }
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
