// Helpers of the kernel tests: buffers that end at a page boundary (an over-read faults), guard
// bands around destinations (a write outside shows), random bytes, and every variant the kernel
// selection picks on this processor.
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
#include "kernels/kernel_table.h"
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

// Every variant of one kernel family that the selection picks for some mask of this processor's
// features, each once, named by the first feature set that picks it ("SSE2+AVX2"; "C" for none).
// Iterating every subset of the feature bits reaches the variants of masked configurations too
// (QX_CPU_MASK=0x101 picks the cached AVX2 copy, which no processor tier does). Tiers this
// processor lacks are said once on stdout.
template <typename Fn>
std::vector<Variant<Fn>> Variants(Fn KernelTable::*member) {
    const CpuFeatures here = DetectKernelFeatures();
    static const bool noted = [here] {
        for (const KernelFeatureBit& b : kKernelFeatureBits) {
            if (!(here & b.bit)) std::printf("note: %s variants not tested: not here\n", b.name);
        }
        return true;
    }();
    (void)noted;
    std::vector<Variant<Fn>> variants;
    for (unsigned subset = 0; subset < (1u << kKernelFeatureCount); ++subset) {
        CpuFeatures features = 0;
        std::string name;
        for (int i = 0; i < kKernelFeatureCount; ++i) {
            if (!(subset & (1u << i)) || !(here & kKernelFeatureBits[i].bit)) continue;
            features |= kKernelFeatureBits[i].bit;
            if (!name.empty()) name += '+';
            name += kKernelFeatureBits[i].name;
        }
        const Fn fn = ChooseKernels(features).*member;
        bool seen = false;
        for (const auto& v : variants) seen = seen || v.fn == fn;
        if (!seen) variants.push_back({name.empty() ? "C" : name, fn});
    }
    return variants;
}

// The same without the scalar twin (the variant picked without features): what a differential
// test compares with the twin.
template <typename Fn>
std::vector<Variant<Fn>> VectorVariants(Fn KernelTable::*member) {
    std::vector<Variant<Fn>> variants = Variants(member);
    const Fn twin = ChooseKernels(0).*member;
    std::erase_if(variants, [twin](const Variant<Fn>& v) { return v.fn == twin; });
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
