#include "kernels/x86/copy_tuning.h"

#include <cpuid.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// The last-level cache as the kernel reports it (sysfs), else as the C library reads it from CPUID
// (which virtual machines may misreport: 512 MiB for a 32 MiB cache here), else 32 MiB.
size_t LastLevelCacheBytes() {
    size_t best = 0;
    for (int index = 0; index < 8; ++index) {
        const std::string path =
            "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size";
        std::FILE* file = std::fopen(path.c_str(), "r");
        if (file == nullptr) break;
        unsigned long kib = 0;
        char unit = 0;
        if (std::fscanf(file, "%luK%c", &kib, &unit) >= 1 && kib * 1024 > best) best = kib * 1024;
        std::fclose(file);
    }
    if (best != 0) return best;
    const long reported = sysconf(_SC_LEVEL3_CACHE_SIZE);
    return reported > 0 ? static_cast<size_t>(reported) : size_t{32} << 20;
}

size_t ComputeStreamThreshold() {
    return LastLevelCacheBytes() / 4;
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
