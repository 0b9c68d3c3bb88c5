// The allocator of every pixel buffer.
#pragma once

#include <cstddef>

// Every buffer starts on a 64-byte boundary: a cache line, and a whole register of every tier
// (16 bytes for SSE, 32 for AVX2, 64 for AVX-512), whichever kernels are installed.
constexpr size_t kPixelBufferAlignment = 64;

// Uninitialised memory aligned to kPixelBufferAlignment; null when memory is exhausted or the
// size is beyond any object's (PTRDIFF_MAX), which is refused without asking the system: a
// sanitizer's allocator would end the process rather than fail such a request.
void* AlignedAlloc(size_t bytes);
// Releases memory from AlignedAlloc; null is accepted and ignored.
void AlignedFree(void* pointer);
