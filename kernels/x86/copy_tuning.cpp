#include "kernels/x86/copy_tuning.h"

#include "platform/os/cache_size.h"
#include "platform/os/cpu_id.h"

namespace {

size_t ComputeStreamThreshold() {
    return qx::LastLevelCacheBytes() / 4;
}

bool ComputeFastStringCopy() {
    if (qx::CpuidMaxLeaf(0) < 7) return false;
    return (qx::Cpuid(7, 0).ebx & (1u << 9)) != 0;  // leaf 7 EBX bit 9: enhanced rep movsb
}

}  // namespace

// Until these initialisers run, copies see 0 and false: they stream and skip `rep movsb`, which
// only costs speed.
const size_t g_streamThreshold = ComputeStreamThreshold();
const bool g_fastStringCopy = ComputeFastStringCopy();
