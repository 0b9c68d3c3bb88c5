#include "kernels/cpu_features.h"

#include <cpuid.h>

#include <cstdlib>
#include <cstring>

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
    if (edx & kEdxSse) f |= kCpuIntegerSse | kCpuSse;
    if (edx & kEdxSse2) f |= kCpuSse2;
    return f;
}

}  // namespace

CpuFeatures CpuFeaturesFromCpuid(const CpuidAnswers& a) {
    CpuFeatures f = 0;
    if (!a.hasCpuid || a.maxStandardLeaf == 0) return f;
    f |= StandardBits(a.leaf1Edx);
    if (a.maxExtendedLeaf <= 0x80000000u) return f;
    if (std::memcmp(a.vendor, "AuthenticAMD", 12) != 0) return f;
    if (a.extendedLeaf1Edx & kExtEdx3DNow) f |= kCpu3DNow;
    if (a.extendedLeaf1Edx & kExtEdx3DNowExt) f |= kCpu3DNowExt;
    if (a.extendedLeaf1Edx & kExtEdxMmxExt) f |= kCpuIntegerSse;
    return f;
}

CpuidAnswers QueryCpuid() {
    CpuidAnswers a;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // __get_cpuid_max toggles the ID flag where that test is needed and answers 0 without CPUID.
    a.maxStandardLeaf = __get_cpuid_max(0, nullptr);
    a.hasCpuid = a.maxStandardLeaf != 0;
    if (!a.hasCpuid) return a;
    __cpuid(0, eax, ebx, ecx, edx);
    std::memcpy(a.vendor, &ebx, 4);
    std::memcpy(a.vendor + 4, &edx, 4);
    std::memcpy(a.vendor + 8, &ecx, 4);
    __cpuid(1, eax, ebx, ecx, edx);
    a.leaf1Edx = edx;
    __cpuid(0x80000000u, eax, ebx, ecx, edx);
    a.maxExtendedLeaf = eax;
    __cpuid(0x80000001u, eax, ebx, ecx, edx);
    a.extendedLeaf1Edx = edx;
    return a;
}

CpuFeatures DetectCpuFeatures() {
    return CpuFeaturesFromCpuid(QueryCpuid());
}

bool DetectAvx2() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid(1, eax, ebx, ecx, edx);
    constexpr unsigned kOsXsave = 1u << 27, kAvx = 1u << 28;
    if ((ecx & (kOsXsave | kAvx)) != (kOsXsave | kAvx)) return false;
    // XCR0 bits 1 and 2: the operating system saves the SSE and the upper YMM state.
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    if ((xcr0Low & 0x6) != 0x6) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & (1u << 5)) != 0;
}

bool DetectAvx512() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid(1, eax, ebx, ecx, edx);
    constexpr unsigned kOsXsave = 1u << 27;
    if ((ecx & kOsXsave) == 0) return false;
    // XCR0 bits 1, 2: SSE and upper YMM state; 5, 6, 7: opmask, upper ZMM0-15, ZMM16-31.
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    if ((xcr0Low & 0xE6) != 0xE6) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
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
    if (text == nullptr || *text == '\0') return ~CpuFeatures{0};
    char* end = nullptr;
    unsigned long value = std::strtoul(text, &end, 0);
    if (end == text || *end != '\0') return ~CpuFeatures{0};
    return static_cast<CpuFeatures>(value);
}
