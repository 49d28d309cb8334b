#pragma once
// Numbers at the start of a text that is not wholly one: a button's window name carrying
// its command's argument, the first column of a parameter query's row. Cells read as numbers
// by the server's rules are kcDatabase::TextToDouble / TextToInteger.

#include <wx/string.h>

// The leading decimal digits of `text` as a number; 0 when it starts with none. Numbers too
// large for 32 bits give the largest one.
unsigned LeadingNumber(const wxString& text);
