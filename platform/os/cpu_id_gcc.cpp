// GCC and Clang (on Linux and in the mingw-w64 build alike): the compiler's <cpuid.h> and XGETBV
// by its encoding, which needs no -mxsave for the whole file.
#include <cpuid.h>

#include "platform/os/cpu_id.h"

namespace qx {

uint32_t CpuidMaxLeaf(uint32_t base) {
    return __get_cpuid_max(base, nullptr);
}

CpuidRegisters Cpuid(uint32_t leaf, uint32_t subleaf) {
    CpuidRegisters r;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid_count(leaf, subleaf, eax, ebx, ecx, edx);
    r.eax = eax;
    r.ebx = ebx;
    r.ecx = ecx;
    r.edx = edx;
    return r;
}

uint64_t ReadXcr0() {
    uint32_t low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t(high) << 32) | low;
}

}  // namespace qx
