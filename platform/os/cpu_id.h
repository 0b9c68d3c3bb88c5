// The x86 processor's identification: CPUID leaves and the extended control register XCR0 (which
// register state the operating system saves). The kernels decide what they may run from these.
#pragma once

#include <cstdint>

namespace qx {

struct CpuidRegisters {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// The highest leaf at or above `base` (0 standard, 0x80000000 extended); 0 when the processor has
// no CPUID (where the ID flag of EFLAGS cannot be toggled).
uint32_t CpuidMaxLeaf(uint32_t base);

// CPUID with EAX = leaf and ECX = subleaf.
CpuidRegisters Cpuid(uint32_t leaf, uint32_t subleaf = 0);

// XCR0; call it only when CPUID leaf 1 reports OSXSAVE (ECX bit 27), else the instruction faults.
uint64_t ReadXcr0();

}  // namespace qx
