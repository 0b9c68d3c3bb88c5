// Processor feature bits and their detection through CPUID.
#pragma once

#include "platform/win32/types.h"

// A 32-bit set of processor features. kCpuMmx, kCpuIntegerSse and kCpuSse decide the table's copy
// and fill kernels and the output row copy's method; kCpuSse2 and the extension bits below only
// pick faster tiers with identical results (the blends, conversions and compositing rows); the
// other bits are only reported.
using CpuFeatures = DWORD;

constexpr CpuFeatures kCpuMmx = 0x01;         // leaf 1 EDX bit 23
constexpr CpuFeatures kCpuIntegerSse = 0x02;  // prefetch, non-temporal stores, store fence
constexpr CpuFeatures kCpuSse = 0x04;         // leaf 1 EDX bit 25 (always with kCpuIntegerSse)
constexpr CpuFeatures kCpuSse2 = 0x08;        // leaf 1 EDX bit 26
constexpr CpuFeatures kCpu3DNow = 0x10;       // extended EDX bit 31, AMD only
constexpr CpuFeatures kCpu3DNowExt = 0x20;    // extended EDX bit 30, AMD only
constexpr CpuFeatures kCpuTsc = 0x40;         // leaf 1 EDX bit 4
// Our x86_64 extension, never set by DetectCpuFeatures: AVX2 usable (processor and operating system
// both support the 256-bit registers). It only picks the AVX2 tier of the pixel kernels.
constexpr CpuFeatures kCpuAvx2 = 0x100;
// Likewise: AVX-512 F, BW, VL, VBMI and VNNI usable (the operating system saves the opmask and
// 512-bit register state). It only picks the AVX512 tier of the conversions and compositing rows.
constexpr CpuFeatures kCpuAvx512 = 0x200;

// The raw CPUID answers the detection reads, so the bit rules can be exercised without the
// processor.
struct CpuidAnswers {
    bool hasCpuid = true;        // the ID flag could be toggled (always so on x86_64)
    DWORD maxStandardLeaf = 0;   // leaf 0 EAX
    char vendor[12] = {};        // leaf 0 EBX, EDX, ECX
    DWORD leaf1Edx = 0;          // leaf 1 EDX
    DWORD maxExtendedLeaf = 0;   // leaf 0x80000000 EAX
    DWORD extendedLeaf1Edx = 0;  // leaf 0x80000001 EDX
};

// The feature bits of the given answers, following the detection order step by step.
CpuFeatures CpuFeaturesFromCpuid(const CpuidAnswers& answers);

// Queries this processor. No side effects.
CpuidAnswers QueryCpuid();
CpuFeatures DetectCpuFeatures();
// True when AVX2 instructions may run here (CPUID leaf 7 and the OS-enabled YMM state).
bool DetectAvx2();
// True when the AVX512 conversion kernels may run here: CPUID leaf 7 reports AVX-512 F, BW, VL,
// VBMI and VNNI, and XCR0 shows the SSE, YMM, opmask and ZMM state enabled.
bool DetectAvx512();

// The bits that choose kernel tiers: DetectCpuFeatures() plus kCpuAvx2 and kCpuAvx512 when usable.
CpuFeatures DetectKernelFeatures();

// The mask from the environment variable QX_CPU_MASK (a number, e.g. 0x07 or 0), all bits set when
// the variable is absent or not a number. Lets tests and benchmarks force a lower tier.
CpuFeatures CpuMaskFromEnvironment();
