// Size rules shared by the bulk copies (CopySpan variants, CopyRowFast, CopyRows). Only speed
// depends on them: every path copies the same bytes. Included by translation units built for
// different instruction sets, so its functions are static: no unit lends another its copy.
#pragma once

#include <cstddef>

#include "platform/os/string_copy.h"

// Spans from this size on are written with non-temporal stores by the copies that may stream: a
// quarter of the last-level cache (8 MiB of 32 MiB here), the size from which a copy would evict
// a good part of what other code keeps there. Below it, ordinary stores win whenever the data is
// still cached (measured: streamed 720x576 and 1920x1080 YUY2 frames took 1.65 and 1.37 times
// memcpy's time when hot, while cold they gained only 6-16%), and the fence after the stores
// costs about 0.4 us per call (a streamed 1440-byte row took 20 times memcpy's time).
// (Computed when the module loads; read inline, since the copies of short rows feel a call.)
extern const size_t g_streamThreshold;
static inline size_t StreamThreshold() {
    return g_streamThreshold;
}

// True when the processor reports fast `rep movsb` (ERMS): from kStringCopyMin bytes on it beats
// our vector loops on cached data (it avoids their dips at L1-sized spans).
extern const bool g_fastStringCopy;
static inline bool HasFastStringCopy() {
    return g_fastStringCopy;
}
constexpr size_t kStringCopyMin = 16384;

static inline void StringCopy(void* dst, const void* src, size_t n) {
    qx::RepMovsb(dst, src, n);
}
