#pragma once
// The one rule for a well-formed UTF-8 character, which the sheet and CSV sinks hold the
// server's text to.

#include <cstddef>

// Bytes of the UTF-8 character at `bytes`, of which `length` are left (1 for ASCII, NUL
// included); 0 when no well-formed character starts there: a stray or missing continuation
// byte, an overlong form, a UTF-16 surrogate or a code point beyond U+10FFFF.
inline size_t Utf8CharacterBytes(const unsigned char* bytes, size_t length)
{
    if (length == 0)
        return 0;
    const unsigned char c = bytes[0];
    if (c < 0x80)
        return 1;
    size_t more = 0;
    if (c >= 0xC2 && c < 0xE0)
        more = 1;
    else if (c >= 0xE0 && c < 0xF0)
        more = 2;
    else if (c >= 0xF0 && c < 0xF5)
        more = 3;
    else
        return 0;
    if (more >= length)
        return 0;
    const unsigned char next = bytes[1];
    if ((c == 0xE0 && next < 0xA0) || (c == 0xED && next >= 0xA0) || (c == 0xF0 && next < 0x90) ||
        (c == 0xF4 && next >= 0x90))
        return 0;
    for (size_t k = 1; k <= more; ++k)
        if ((bytes[k] & 0xC0) != 0x80)
            return 0;
    return more + 1;
}
