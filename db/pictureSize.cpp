/*
 * Finds the claimed picture size by reading a few header fields of four file formats. FromHeader
 * tries one reader after another; each checks signature and length before it touches a field, and
 * writes width and height only when it succeeds. Numbers are put together byte by byte, so neither
 * alignment nor the machine's byte order matters.
 */
#include "db/pictureSize.h"

#include <cstdint>
#include <cstdlib>

namespace pictureSize {

namespace {

// High byte first, as JPEG and PNG store numbers: 0x01 0x2C is 300.
unsigned Big16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
uint32_t Big32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
// Low byte first, as GIF and BMP store numbers: 0x2C 0x01 is 300.
unsigned Little16(const unsigned char* p) { return p[0] | (p[1] << 8); }
// Signed because a BMP height may be negative. Bmp widens it before taking the absolute value,
// since -2147483648 has no positive counterpart in 32 bits.
int32_t Little32(const unsigned char* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
}

// Walks the markers the way the decoder does (bytes that are no marker skipped, fill bytes
// 0xFF skipped) up to the first start-of-frame, which holds the size.
bool Jpeg(const unsigned char* b, size_t size, unsigned* width, unsigned* height)
{
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return false;
    size_t i = 2;
    while (i < size) {
        while (i < size && b[i] != 0xFF)
            ++i;
        while (i < size && b[i] == 0xFF)
            ++i;
        if (i >= size)
            return false;
        const unsigned marker = b[i++];
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;  // stuffed zero and markers without a length
        if (marker == 0xD9 || marker == 0xDA)
            return false;  // the end, or image data before any frame
        if (i + 2 > size)
            return false;
        // The length counts its own two bytes but not the marker, so less than 2 is invalid. A
        // segment whose marker sits at bytes 2 and 3 has i at 4 here; a length of 16 moves i to
        // 20, where the next marker is due.
        const size_t length = Big16(b + i);
        if (length < 2)
            return false;
        // Three codes in the frame range are no frames: 0xC4 holds Huffman tables, 0xC8 is
        // reserved and 0xCC sets up arithmetic coding.
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                           marker != 0xCC;
        if (frame) {
            // Seven bytes are needed: two of length, one of sample precision, two of height, then
            // two of width.
            if (length < 7 || i + 7 > size)
                return false;
            *height = Big16(b + i + 3);
            *width = Big16(b + i + 5);
            return true;
        }
        // A length reaching past the end stops the loop, and no size is found.
        i += length;
    }
    return false;
}

bool Png(const unsigned char* b, size_t size, unsigned* width, unsigned* height)
{
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature 8, chunk length 4, chunk type 4, width 4 and height 4 make 24 bytes.
    if (size < 24)
        return false;
    for (int k = 0; k < 8; ++k)
        if (b[k] != kSignature[k])
            return false;
    // The size is at a fixed place only because IHDR must be the first chunk.
    if (b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R')
        return false;
    *width = Big32(b + 16);
    *height = Big32(b + 20);
    return true;
}

bool Gif(const unsigned char* b, size_t size, unsigned* width, unsigned* height)
{
    if (size < 10 || b[0] != 'G' || b[1] != 'I' || b[2] != 'F')
        return false;
    *width = Little16(b + 6);
    *height = Little16(b + 8);
    return true;
}

bool Bmp(const unsigned char* b, size_t size, unsigned* width, unsigned* height)
{
    // The 14-byte file header, the 4-byte size of the next header and two 4-byte dimensions make
    // 26.
    if (size < 26 || b[0] != 'B' || b[1] != 'M')
        return false;
    const uint32_t header = static_cast<uint32_t>(Little32(b + 14));
    if (header == 12) {  // the old OS/2 header: 16-bit sizes
        *width = Little16(b + 18);
        *height = Little16(b + 20);
        return true;
    }
    // A negative height means rows from the top down.
    *width = static_cast<unsigned>(std::llabs(static_cast<long long>(Little32(b + 18))));
    *height = static_cast<unsigned>(std::llabs(static_cast<long long>(Little32(b + 22))));
    return true;
}

}  // namespace

bool FromHeader(const unsigned char* bytes, size_t size, unsigned* width, unsigned* height)
{
    if (!bytes)
        return false;
    // The order does not affect the answer: the four signatures differ in their first byte, so at
    // most one reader can accept.
    return Jpeg(bytes, size, width, height) || Png(bytes, size, width, height) ||
           Gif(bytes, size, width, height) || Bmp(bytes, size, width, height);
}

}  // namespace pictureSize
