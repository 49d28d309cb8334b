#pragma once
// The built-in pictures, drawn as SVG files in resources/ and compiled into the program.
// Their transparency is the alpha channel, so the "...Mask" names need no pictures of their
// own: a mask name gives the same picture as its base name.

#include <wx/bitmap.h>
#include <wx/icon.h>
#include <wx/string.h>

// The picture called `name` (any letter case) rendered at `sizePx`; an invalid bitmap when
// there is no such picture.
wxBitmap GetBuiltinBitmap(const wxString& name, const wxSize& sizePx = wxSize(64, 64));
wxIcon GetBuiltinIcon(const wxString& name, const wxSize& sizePx = wxSize(32, 32));
