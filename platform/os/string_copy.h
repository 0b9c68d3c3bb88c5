// `rep movsb`: the processor's own byte-string copy, which processors with fast string moves (ERMS)
// run faster than vector loops for large cached spans. Static: the kernels of every instruction set
// include it, and each keeps its own copy.
#pragma once

#include <cstddef>

#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace qx {

static inline void RepMovsb(void* dst, const void* src, size_t n) {
#if defined(_MSC_VER)
    __movsb(static_cast<unsigned char*>(dst), static_cast<const unsigned char*>(src), n);
#else
    __asm__ volatile("rep movsb" : "+D"(dst), "+S"(src), "+c"(n) : : "memory");
#endif
}

}  // namespace qx
