// PixelBuffer: one owner per block, moves hand the block over, Allocate replaces it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>

#include "kernels/pixel_buffer.h"

namespace {

TEST(PixelBuffer, OwnsOneBlockAndMovesItOn) {
    PixelBuffer empty;
    EXPECT_TRUE(empty.Empty());
    EXPECT_EQ(empty.Size(), 0u);

    PixelBuffer a(1000);
    ASSERT_FALSE(a.Empty());
    EXPECT_EQ(a.Size(), 1000u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a.Data()) % 8, 0u);
    std::memset(a.Data(), 0x5A, a.Size());  // every byte is ours (ASan checks the bounds)

    BYTE* const block = a.Data();
    PixelBuffer b(std::move(a));
    EXPECT_TRUE(a.Empty());
    EXPECT_EQ(a.Size(), 0u);
    EXPECT_EQ(b.Data(), block);
    EXPECT_EQ(b.Size(), 1000u);

    PixelBuffer c(16);
    c = std::move(b);  // c's old block is freed (LeakSanitizer would say otherwise)
    EXPECT_EQ(c.Data(), block);
    EXPECT_TRUE(b.Empty());
    c = std::move(c);  // self-move keeps the block
    EXPECT_EQ(c.Data(), block);
    EXPECT_EQ(c.Data()[999], 0x5A);

    ASSERT_TRUE(c.Allocate(64));
    EXPECT_EQ(c.Size(), 64u);
    c.Reset();
    EXPECT_TRUE(c.Empty());
    EXPECT_EQ(c.Size(), 0u);
    c.Reset();  // twice is harmless
}

TEST(PixelBuffer, ExhaustedMemoryLeavesItEmpty) {
    PixelBuffer buffer(32);
    // More than any address space holds: refused before the system (or a sanitizer's allocator,
    // which would end the process) is asked.
    EXPECT_FALSE(buffer.Allocate(SIZE_MAX - 4096));
    EXPECT_TRUE(buffer.Empty());
    EXPECT_EQ(buffer.Size(), 0u);
}

}  // namespace
