// The process-wide KernelTable: the copy, fill, source-alpha blend and brush-stamp kernels every
// user calls through, filled from the processor's features by InitKernelTable.
#pragma once

#include <atomic>

#include "kernels/cpu_features.h"
#include "platform/win32/types.h"

struct Brush;

// Copies n bytes from src to dst (the buffers do not overlap); returns dst.
using CopySpanFn = void* (*)(void* dst, const void* src, DWORD n);
// Blends width*height contiguous BGRA pixels of src onto dst by each source pixel's alpha.
using BlendSourceAlphaFn = void (*)(const void* src, void* dst, LONG width, LONG height);
// Writes value over floor(n / 4) 32-bit words from dst; 1-3 trailing bytes keep their contents.
using FillSpanFn = void (*)(void* dst, DWORD value, DWORD n);
// Paints one brush imprint centred on the canvas pixel at a byte offset.
using StampFn = void (*)(BYTE* canvas, LONGLONG offset, const Brush& brush);

constexpr int kBrushKinds = 5;  // brush kinds 0..4 use slots 4..8

// Entries are atomics: InitKernelTable may write them while kernels on other threads read them.
// Every write stores a complete pointer, and all writers of one process store the same values.
struct KernelTable {
    std::atomic<CopySpanFn> copySpan;                  // slot 1
    std::atomic<BlendSourceAlphaFn> blendSourceAlpha;  // slot 2
    std::atomic<FillSpanFn> fillSpan;                  // slot 3
    std::atomic<StampFn> stamp[kBrushKinds];           // slots 4..8: slot 4 + brush kind
};

// The one table of the process. Read entries only through the accessors below, at the time of the
// call: no user keeps its own copy of an entry.
extern KernelTable g_kernelTable;

// Detects the processor (masked by QX_CPU_MASK) and writes the CopySpan, FillSpan and blend
// entries with ChooseKernels' picks (kernel_choice.h): CopySpan is the non-temporal block copy with
// kCpuIntegerSse, else the block copy with kCpuMmx, else the plain copy; FillSpan becomes the wide
// fill with kCpuSse. The kernels outside the table take the choice made from the same features
// (identical results in every tier). Only entries that change are written, so creating a filter
// while others stream writes nothing.
void InitKernelTable();
// The same with an explicit mask over DetectKernelFeatures(), for tests and benchmarks.
void InitKernelTableWithMask(CpuFeatures mask);

// The entries, read at each call. Relaxed loads suffice: an entry is a pointer to code, and any
// value a reader can see is a complete, working kernel.
inline CopySpanFn CopySpanEntry() {
    return g_kernelTable.copySpan.load(std::memory_order_relaxed);
}
inline FillSpanFn FillSpanEntry() {
    return g_kernelTable.fillSpan.load(std::memory_order_relaxed);
}
inline BlendSourceAlphaFn BlendSourceAlphaEntry() {
    return g_kernelTable.blendSourceAlpha.load(std::memory_order_relaxed);
}
// The stamp entry of a brush kind, or null for a kind outside 0..4 (there is no slot for it).
inline StampFn StampEntry(LONG kind) {
    if (kind < 0 || kind >= kBrushKinds) return nullptr;
    return g_kernelTable.stamp[kind].load(std::memory_order_relaxed);
}

inline void* CopySpan(void* dst, const void* src, DWORD n) {
    return CopySpanEntry()(dst, src, n);
}
inline void FillSpan(void* dst, DWORD value, DWORD n) {
    FillSpanEntry()(dst, value, n);
}
