// The processor's largest cache, for tuning copies that should bypass it.
#pragma once

#include <cstddef>

namespace qx {

// Bytes of the last-level cache as the system reports it; 32 MiB when it reports none.
size_t LastLevelCacheBytes();

}  // namespace qx
