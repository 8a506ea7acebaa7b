// The registry of clean-up functions: a stack of at most 64 named functions, called newest
// first, all of them at exit or down to the display's entry at a screen change.
#pragma once

// A clean-up function returns non-zero on success, zero on failure.
using QvDestructor = int (*)();

constexpr int MAX_DESTRUCTORS = 64;

// Returns the new entry's index, the existing entry's index for a function already registered,
// or -1.
int QvAddDestructor(QvDestructor function, const char* name);
void QvCallDestructorsDownTo(int index);
void QvCallAllDestructors();
void QvDumpDestructors();

// The screen change: gives back the DirectDraw objects with the display, unwinds every clean-up
// registered since the display's own entry (that entry included), forgets the language text and
// wipes both heaps.
void QvResetAll();
