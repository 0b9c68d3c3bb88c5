/*
 * Picks the spray seed: QX_SEED when it is wholly a decimal number in the uint32_t range, else the
 * given time.
 */
#include "overlay/spray_seed.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

uint32_t SpraySeedFrom(const char* qxSeed, uint32_t now) {
    if (qxSeed == nullptr) return now;
    const char* end = qxSeed + std::strlen(qxSeed);
    uint32_t seed = 0;
    const auto [stop, error] = std::from_chars(qxSeed, end, seed, 10);
    // Empty text, a sign, an overflow or trailing characters all fall back to now.
    if (qxSeed == end || error != std::errc{} || stop != end) return now;
    return seed;
}

uint32_t SpraySeed() {
    return SpraySeedFrom(std::getenv("QX_SEED"), static_cast<uint32_t>(std::time(nullptr)));
}
