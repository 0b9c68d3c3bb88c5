// The processor's caches: the largest, for tuning copies that should bypass it, and one core's
// own, for sizing work that should stay in it.
#pragma once

#include <cstddef>

namespace qx {

// Bytes of the last-level cache as the system reports it; 32 MiB when it reports none.
size_t LastLevelCacheBytes();

// Bytes of one core's own unified (level 2) cache as the system reports it; 512 KiB when it
// reports none.
size_t CoreCacheBytes();

}  // namespace qx
