/*
 * Reads the processor's caches through GetLogicalProcessorInformation: a first call with no buffer
 * only reports the bytes needed, and a second call fills the array. The defaults apply when either
 * call fails or no cache entry qualifies.
 */
#include "platform/os/cache_size.h"

#include <windows.h>

#include <vector>

namespace qx {

size_t LastLevelCacheBytes() {
    DWORD bytes = 0;
    GetLogicalProcessorInformation(nullptr, &bytes);
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> info(
        bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    size_t best = 0;
    if (!info.empty() && GetLogicalProcessorInformation(info.data(), &bytes)) {
        for (const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& entry : info) {
            // Every cache level is compared, so the largest size found stands for the last level.
            if (entry.Relationship == RelationCache && entry.Cache.Size > best) {
                best = entry.Cache.Size;
            }
        }
    }
    return best != 0 ? best : size_t{32} << 20;
}

size_t CoreCacheBytes() {
    DWORD bytes = 0;
    GetLogicalProcessorInformation(nullptr, &bytes);
    std::vector<SYSTEM_LOGICAL_PROCESSOR_INFORMATION> info(
        bytes / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION));
    if (!info.empty() && GetLogicalProcessorInformation(info.data(), &bytes)) {
        for (const SYSTEM_LOGICAL_PROCESSOR_INFORMATION& entry : info) {
            // The first level 2 entry in the list wins, and the loop ends there.
            if (entry.Relationship == RelationCache && entry.Cache.Level == 2 &&
                entry.Cache.Size > 0) {
                return entry.Cache.Size;
            }
        }
    }
    return size_t{512} << 10;
}

}  // namespace qx
