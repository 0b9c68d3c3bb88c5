// Clears the processor's MMX state (EMMS) before floating-point code runs: pixel kernels may leave
// the MMX registers, which share the x87 register file, in use.
#pragma once

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#include <mmintrin.h>
inline void ClearMmxState() {
    _mm_empty();
}
#else
inline void ClearMmxState() {}
#endif
