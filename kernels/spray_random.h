// SprayRandom: the spray brush's source of random numbers. Each filter owns one, so filters neither
// share nor reseed the host's C runtime generator, and a run repeats exactly from the same seed.
// Not thread-safe: its owner's lock guards it (the filter's settings lock).
#pragma once

#include <cstdint>

class SprayRandom {
  public:
    explicit SprayRandom(uint32_t seed = 1) : m_state(seed) {}

    void Seed(uint32_t seed) { m_state = seed; }

    // The next number in 0..32767: a 32-bit linear congruential step (multiplier 214013,
    // increment 2531011) whose bits 16..30 are the result, since the low bits of such a
    // generator repeat with short periods.
    int32_t Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int32_t>((m_state >> 16) & 0x7FFF);
    }

  private:
    uint32_t m_state;
};
