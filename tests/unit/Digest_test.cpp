// MD5 and SHA-1 against the published test vectors, whole and fed in pieces.
#include "Files/Support/MD5.h"
#include "Files/Support/SHA1.h"

#include <gtest/gtest.h>

#include <string>

namespace {
// Feeds the message in slices of at most piece bytes, the last one shorter. For example, 80 bytes
// in pieces of 7 give eleven slices of 7 and one of 3. An empty message makes no Update call at
// all, so Final works on the freshly initialised context.
std::string Md5(const std::string& message, size_t piece) {
    MD5Context c;
    MD5_Init(&c);
    for (size_t at = 0; at < message.size(); at += piece)
        MD5_Update(&c, reinterpret_cast<const uint8_t*>(message.data()) + at,
                   uint32_t(std::min(piece, message.size() - at)));
    MD5_Final(&c);
    // MD5 text is 32 hex digits plus the terminator; the SHA-1 buffer below is 40 plus one.
    char text[33];
    MD5_ToText(&c, text);
    return text;
}

std::string Sha1(const std::string& message, size_t piece) {
    SHA1Context c;
    SHA1_Init(&c);
    for (size_t at = 0; at < message.size(); at += piece)
        SHA1_Update(&c, reinterpret_cast<const uint8_t*>(message.data()) + at,
                    uint32_t(std::min(piece, message.size() - at)));
    // SHA1_Final returns 1 on success; it is checked on every digest, not only in the dedicated
    // test.
    EXPECT_EQ(SHA1_Final(&c), 1);
    char text[41];
    SHA1_ToText(&c, text);
    return text;
}

TEST(Digest, PublishedVectorsWholeAndInPieces) {
    // Hashing this string with pieces of 1 makes a million Update calls, which stresses carry into
    // the length counters.
    const std::string million(1000000, 'a');
    struct Case {
        std::string message, md5, sha1;
    } const cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
        {million, "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases) {
        // The sizes cover one byte at a time, an odd 7 that straddles block edges, exactly the
        // 64-byte block of both algorithms, and 1 << 20 = 1048576. That last size exceeds even the
        // million-byte message, so every message goes in whole.
        for (size_t piece : {size_t(1), size_t(7), size_t(64), size_t(1) << 20}) {
            EXPECT_EQ(Md5(c.message, piece), c.md5) << c.message.size() << " in " << piece;
            EXPECT_EQ(Sha1(c.message, piece), c.sha1) << c.message.size() << " in " << piece;
        }
    }
}

// Final may be repeated without harm (both return 1). Updating after completion and finishing
// again returns 0, which marks the context as corrupted.
TEST(Digest, Sha1AfterTheEndIsCorrupted) {
    SHA1Context c;
    SHA1_Init(&c);
    SHA1_Update(&c, reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_EQ(SHA1_Final(&c), 1);
    EXPECT_EQ(SHA1_Final(&c), 1); // completing twice changes nothing
    SHA1_Update(&c, reinterpret_cast<const uint8_t*>("d"), 1);
    EXPECT_EQ(SHA1_Final(&c), 0);
}
} // namespace
