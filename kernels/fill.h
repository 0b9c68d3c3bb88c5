// Rectangle fills: one row is built once and copied into every row with CopySpan.
#pragma once

#include "platform/win32/types.h"

// Fills `rows` rows of `width` pixels of a YUY2 picture with a macropixel (width even).
void FillRectYuy2(void* dst, DWORD value, LONG width, LONG rows, LONG stride);
// Fills `rows` rows of `width` pixels of a 32-bit picture with a value.
void FillRect32(void* dst, DWORD value, LONG width, LONG rows, LONG stride);
