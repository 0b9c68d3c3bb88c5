/*
 * Reads cpu0's cache sizes from sysfs, trying index directories 0 to 7 in order and stopping at
 * the first one missing. It falls back to sysconf, then to fixed defaults.
 */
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
        // Sizes are read as kibibytes with a K suffix, so "32768K" gives 33554432; the largest
        // size at any level wins.
        if (std::fscanf(file, "%luK%c", &kib, &unit) >= 1 && kib * 1024 > best) best = kib * 1024;
        std::fclose(file);
    }
    if (best != 0) return best;
    // Reached only when no sysfs file gave a nonzero size.
    const long reported = sysconf(_SC_LEVEL3_CACHE_SIZE);
    return reported > 0 ? static_cast<size_t>(reported) : size_t{32} << 20;
}

size_t CoreCacheBytes() {
    for (int index = 0; index < 8; ++index) {
        const std::string dir = "/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index);
        std::FILE* level = std::fopen((dir + "/level").c_str(), "r");
        if (level == nullptr) break;
        int value = 0;
        const bool second = std::fscanf(level, "%d", &value) == 1 && value == 2;
        std::fclose(level);
        // Only level 2 counts; the first index reporting level 2 with a size above zero is
        // returned.
        if (!second) continue;
        std::FILE* size = std::fopen((dir + "/size").c_str(), "r");
        if (size == nullptr) continue;
        unsigned long kib = 0;
        const bool read = std::fscanf(size, "%luK", &kib) == 1;
        std::fclose(size);
        if (read && kib > 0) return kib * 1024;
    }
    const long reported = sysconf(_SC_LEVEL2_CACHE_SIZE);
    return reported > 0 ? static_cast<size_t>(reported) : size_t{512} << 10;
}

}  // namespace qx
