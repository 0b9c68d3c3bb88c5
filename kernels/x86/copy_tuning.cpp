#include "kernels/x86/copy_tuning.h"

#include <cpuid.h>

#include "platform/os/cache_size.h"

namespace {

size_t ComputeStreamThreshold() {
    return qx::LastLevelCacheBytes() / 4;
}

bool ComputeFastStringCopy() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid_max(0, nullptr) < 7) return false;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & (1u << 9)) != 0;  // leaf 7 EBX bit 9: enhanced rep movsb
}

}  // namespace

// Until these initialisers run, copies see 0 and false: they stream and skip `rep movsb`, which
// only costs speed.
const size_t g_streamThreshold = ComputeStreamThreshold();
const bool g_fastStringCopy = ComputeFastStringCopy();
