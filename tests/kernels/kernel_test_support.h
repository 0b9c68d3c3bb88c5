// Helpers of the kernel tests: buffers that end at a page boundary (an over-read faults), guard
// bands around destinations (a write outside shows), random bytes, and the variants this processor
// runs.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernels/cpu_features.h"
#include "platform/win32/types.h"

namespace kernel_test {

// `size` bytes placed `slack` bytes before an inaccessible page.
class PageEndBuffer {
  public:
    explicit PageEndBuffer(size_t size, size_t slack = 0) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        mapped_ = ((size + slack + page - 1) / page + 1) * page;
        void* base =
            mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = static_cast<BYTE*>(base);
        mprotect(base_ + mapped_ - page, page, PROT_NONE);
        data_ = base_ + mapped_ - page - slack - size;
    }
    ~PageEndBuffer() { munmap(base_, mapped_); }
    PageEndBuffer(const PageEndBuffer&) = delete;
    PageEndBuffer& operator=(const PageEndBuffer&) = delete;
    BYTE* data() { return data_; }

  private:
    BYTE* base_ = nullptr;
    BYTE* data_ = nullptr;
    size_t mapped_ = 0;
};

// A destination of `size` bytes at `offset` bytes past a 64-byte boundary, inside guard bands of
// kGuard bytes; everything starts out with a fixed pattern. whole() is the destination with both
// guard bands, the thing to compare between variants.
class GuardedBuffer {
  public:
    static constexpr size_t kGuard = 64;
    GuardedBuffer(size_t size, size_t offset)
        : bytes_(kGuard + offset + size + kGuard + 64), size_(size) {
        const uintptr_t start = reinterpret_cast<uintptr_t>(bytes_.data()) + kGuard;
        data_ = reinterpret_cast<BYTE*>((start + 63) / 64 * 64 + offset);
        for (size_t i = 0; i < kGuard + size + kGuard; ++i) {
            data_[i - kGuard] = static_cast<BYTE>(0xA5 ^ i);
        }
    }
    BYTE* data() { return data_; }
    std::vector<BYTE> whole() const {
        return std::vector<BYTE>(data_ - kGuard, data_ + size_ + kGuard);
    }

  private:
    std::vector<BYTE> bytes_;
    size_t size_;
    BYTE* data_;
};

inline void FillRandom(BYTE* p, size_t n, std::mt19937& rng) {
    for (size_t i = 0; i < n; ++i) p[i] = static_cast<BYTE>(rng());
}

template <typename Fn>
struct Variant {
    std::string name;
    Fn fn;
};

// The SSE2 variant always, the AVX2 variant where this processor runs it.
template <typename Fn>
std::vector<Variant<Fn>> VectorVariants(Fn sse2, Fn avx2) {
    std::vector<Variant<Fn>> variants{{"SSE2", sse2}};
    if (DetectAvx2()) variants.push_back({"AVX2", avx2});
    return variants;
}

// The same plus the AVX512 variant where this processor runs it; where it does not, the test says
// so once on stdout (the tier is then never selected either).
template <typename Fn>
std::vector<Variant<Fn>> VectorVariants(Fn sse2, Fn avx2, Fn avx512) {
    std::vector<Variant<Fn>> variants = VectorVariants(sse2, avx2);
    if (DetectAvx512()) {
        variants.push_back({"AVX512", avx512});
    } else {
        static const bool noted =
            (std::printf("note: AVX512 variants skipped: not supported here\n"), true);
        (void)noted;
    }
    return variants;
}

// Frame widths in pixels used across the families: tiny, odd multiples, vector widths +- a step,
// and common picture widths.
inline const std::vector<LONG>& TestWidths() {
    static const std::vector<LONG> widths{8,  12, 16, 20,  24,  28,  32,  36,  40,  44,  48,
                                          60, 64, 68, 100, 124, 128, 132, 176, 352, 704, 720};
    return widths;
}

}  // namespace kernel_test
