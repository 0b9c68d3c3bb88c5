#include "platform/os/cache_size.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace qx {

// The kernel's report (sysfs) first, else the C library's reading of CPUID, which virtual machines
// may misreport (512 MiB for a 32 MiB cache has been seen).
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

}  // namespace qx
