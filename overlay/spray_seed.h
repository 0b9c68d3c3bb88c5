// The seed of a filter's spray generator.
#pragma once

#include <cstdint>

// The value of the environment variable QX_SEED when it holds a decimal number in 0..4294967295
// (so that a run with spray strokes can be repeated byte for byte), else the current time in
// seconds (a different spray on every run).
uint32_t SpraySeed();

// The same rule on a given QX_SEED value (null when the variable is not set) and time.
uint32_t SpraySeedFrom(const char* qxSeed, uint32_t now);
