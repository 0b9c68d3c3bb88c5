// Vector constants the compiler must read from memory. When a block's values and its constants
// outnumber the vector registers, GCC rebuilds the constants it cannot keep from immediates in
// every block (a move and a broadcast each, both on the shuffle port). Hidden behind an empty asm
// that may read and write them, they stay in memory and are read by the instructions that use
// them, as memory operands.
#pragma once

namespace constants_in_memory {
template <typename T>
inline void Keep(const T& constants) {
    asm volatile("" : : "r"(&constants) : "memory");
}
}  // namespace constants_in_memory

template <typename... Constants>
inline void KeepConstantsInMemory(const Constants&... constants) {
    (constants_in_memory::Keep(constants), ...);
}
