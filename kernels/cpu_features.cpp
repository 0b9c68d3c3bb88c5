/*
 * Turns the processor's CPUID answers into CpuFeatures bits. QueryCpuid only reads raw registers
 * into a CpuidAnswers, and CpuFeaturesFromCpuid maps those answers to bits without touching the
 * processor, so the mapping can be tested with made-up answers. DetectCpuFeatures chains the two.
 * DetectAvx2 and DetectAvx512 check CPUID leaf 7 and the operating system's XCR0 state on their
 * own, and DetectKernelFeatures ORs their bits in. CpuMaskFromEnvironment supplies a mask for
 * callers to AND with these bits.
 */
#include "kernels/cpu_features.h"

#include <cstdlib>
#include <cstring>

#include "platform/os/cpu_id.h"

namespace {

constexpr DWORD kEdxTsc = 1u << 4;
constexpr DWORD kEdxMmx = 1u << 23;
constexpr DWORD kEdxSse = 1u << 25;
constexpr DWORD kEdxSse2 = 1u << 26;
constexpr DWORD kExtEdxMmxExt = 1u << 22;
constexpr DWORD kExtEdx3DNowExt = 1u << 30;
constexpr DWORD kExtEdx3DNow = 1u << 31;

CpuFeatures StandardBits(DWORD edx) {
    CpuFeatures f = 0;
    if (edx & kEdxTsc) f |= kCpuTsc;
    if (edx & kEdxMmx) f |= kCpuMmx;
    // A processor with SSE also gets kCpuIntegerSse, so the prefetch and streaming kernels need no
    // separate check.
    if (edx & kEdxSse) f |= kCpuIntegerSse | kCpuSse;
    if (edx & kEdxSse2) f |= kCpuSse2;
    return f;
}

}  // namespace

CpuFeatures CpuFeaturesFromCpuid(const CpuidAnswers& a) {
    CpuFeatures f = 0;
    if (!a.hasCpuid || a.maxStandardLeaf == 0) return f;
    f |= StandardBits(a.leaf1Edx);
    // Leaf 0x80000001 exists only when the maximum extended leaf is above 0x80000000: 0x80000008
    // goes on, while 0x80000000 returns the standard bits alone.
    if (a.maxExtendedLeaf <= 0x80000000u) return f;
    if (std::memcmp(a.vendor, "AuthenticAMD", 12) != 0) return f;
    if (a.extendedLeaf1Edx & kExtEdx3DNow) f |= kCpu3DNow;
    if (a.extendedLeaf1Edx & kExtEdx3DNowExt) f |= kCpu3DNowExt;
    // The MMX extensions also grant kCpuIntegerSse, so a processor of this vendor without SSE
    // still gets the streaming copy.
    if (a.extendedLeaf1Edx & kExtEdxMmxExt) f |= kCpuIntegerSse;
    return f;
}

CpuidAnswers QueryCpuid() {
    CpuidAnswers a;
    a.maxStandardLeaf = qx::CpuidMaxLeaf(0);
    a.hasCpuid = a.maxStandardLeaf != 0;
    if (!a.hasCpuid) return a;
    const qx::CpuidRegisters vendor = qx::Cpuid(0);
    // The 12 vendor bytes come in EBX, EDX, ECX order with no terminator, which is why the
    // comparison uses memcmp of length 12.
    std::memcpy(a.vendor, &vendor.ebx, 4);
    std::memcpy(a.vendor + 4, &vendor.edx, 4);
    std::memcpy(a.vendor + 8, &vendor.ecx, 4);
    a.leaf1Edx = qx::Cpuid(1).edx;
    // Both extended leaves are read every time; CpuFeaturesFromCpuid decides whether
    // extendedLeaf1Edx counts.
    a.maxExtendedLeaf = qx::Cpuid(0x80000000u).eax;
    a.extendedLeaf1Edx = qx::Cpuid(0x80000001u).edx;
    return a;
}

CpuFeatures DetectCpuFeatures() {
    return CpuFeaturesFromCpuid(QueryCpuid());
}

bool DetectAvx2() {
    if (qx::CpuidMaxLeaf(0) < 7) return false;
    constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28;
    // OSXSAVE must be set before ReadXcr0 runs, and AVX must be set as well.
    if ((qx::Cpuid(1).ecx & (kOsXsave | kAvx)) != (kOsXsave | kAvx)) return false;
    // XCR0 bits 1 and 2: the operating system saves the SSE and the upper YMM state.
    if ((qx::ReadXcr0() & 0x6) != 0x6) return false;
    return (qx::Cpuid(7, 0).ebx & (1u << 5)) != 0;
}

bool DetectAvx512() {
    if (qx::CpuidMaxLeaf(0) < 7) return false;
    constexpr unsigned kOsXsave = 1u << 27;
    if ((qx::Cpuid(1).ecx & kOsXsave) == 0) return false;
    // XCR0 bits 1, 2: SSE and upper YMM state; 5, 6, 7: opmask, upper ZMM0-15, ZMM16-31.
    if ((qx::ReadXcr0() & 0xE6) != 0xE6) return false;
    const qx::CpuidRegisters leaf7 = qx::Cpuid(7, 0);
    const unsigned ebx = leaf7.ebx, ecx = leaf7.ecx;
    constexpr unsigned kF = 1u << 16, kBw = 1u << 30, kVl = 1u << 31;  // leaf 7 EBX
    constexpr unsigned kVbmi = 1u << 1, kVnni = 1u << 11;              // leaf 7 ECX
    return (ebx & (kF | kBw | kVl)) == (kF | kBw | kVl) &&
           (ecx & (kVbmi | kVnni)) == (kVbmi | kVnni);
}

CpuFeatures DetectKernelFeatures() {
    return DetectCpuFeatures() | (DetectAvx2() ? kCpuAvx2 : 0) | (DetectAvx512() ? kCpuAvx512 : 0);
}

CpuFeatures CpuMaskFromEnvironment() {
    const char* text = std::getenv("QX_CPU_MASK");
    // An absent or empty variable restricts nothing: every bit is set.
    if (text == nullptr || *text == '\0') return ~CpuFeatures{0};
    char* end = nullptr;
    // Base 0 accepts decimal, 0x hex and leading-0 octal, so "0x07" gives 7.
    unsigned long value = std::strtoul(text, &end, 0);
    // Trailing text such as "7x" also counts as not a number.
    if (end == text || *end != '\0') return ~CpuFeatures{0};
    return static_cast<CpuFeatures>(value);
}
