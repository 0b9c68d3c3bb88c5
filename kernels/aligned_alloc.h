// The allocator of every pixel buffer.
#pragma once

#include <cstddef>

// Uninitialised memory aligned to 16 bytes while the KernelTable holds the wide fill, else to 8;
// null when memory is exhausted.
void* AlignedAlloc(size_t bytes);
// Releases memory from AlignedAlloc; null is accepted and ignored.
void AlignedFree(void* pointer);
