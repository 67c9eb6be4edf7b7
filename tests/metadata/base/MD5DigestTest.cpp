// The MD5 digest against the test suite of RFC 1321.
#include "kestrix/base/MD5Digest.h"

#include "kestrix/base/ByteText.h"
#include "kestrix/platform/Text.h"

#include <gtest/gtest.h>
#include <string_view>

using namespace Kestrix::Exif;

TEST(MD5Digest, MatchesTheRFC1321TestSuite) {
    // Each pair holds an input text and its expected digest as lowercase hex; the empty text is
    // included.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [text, expected] : cases) {
        const auto digest =
            MD5Digest({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
        // Lowercasing BytesToHex's output makes the comparison ignore the case it uses, and a
        // failure prints the input that caused it.
        EXPECT_EQ(LowerCase(BytesToHex(digest.data(), digest.size())), expected) << text;
    }
}
