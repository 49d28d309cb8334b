#pragma once
// The size a picture file claims in its header, read without decoding it, so that a few
// hundred bytes claiming 20000 x 20000 pixels are refused before gigabytes are allocated.

#include <cstddef>

namespace pictureSize {

// Pictures of more pixels than this are not decoded (the viewer shows no more either).
inline constexpr double kMaxPixels = 64e6;

// Width and height from the header of a JPEG, PNG, GIF or BMP file; false when the bytes
// are none of these or their header gives no size.
bool FromHeader(const unsigned char* bytes, size_t size, unsigned* width, unsigned* height);

// True when the size is within kMaxPixels.
inline bool Allowed(unsigned width, unsigned height)
{
    return static_cast<double>(width) * height <= kMaxPixels;
}

}  // namespace pictureSize
