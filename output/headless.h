#pragma once
// Drawing without a display (batch runs, console programs): GTK's bitmaps, stock fonts and
// cursors cannot be had then. What a run would ask of a person is its host's (krRunHost),
// not this file's.

#include <wx/string.h>

class wxFont;

// False when the process has no GUI application object (a batch run, a console program):
// pages are then drawn on images instead of bitmaps.
bool DisplayAvailable();

// Makes the toolkit's stock font and cursors usable without a display. The system ones are
// looked up through GTK, which aborts the process when it has no display; everything that
// reaches for *wxNORMAL_FONT (a memory DC does, in its constructor) would take it down.
// Call once after the toolkit is initialised, before anything is drawn.
void StartHeadless();

// The font of text drawn in "the device's font" on devices that have none of their own
// (the PDF surface); the same face and size a memory DC starts with on the screen.
wxFont DeviceFont();
