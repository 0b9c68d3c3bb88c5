// The names CFrameTransformFilter creates its pins with; registration advertises the same two.
#pragma once

#include "platform/win32/types.h"

inline constexpr WCHAR kInputPinName[] = L"Input";
inline constexpr WCHAR kOutputPinName[] = L"Output";
