// PixelBuffer: the owner of one AlignedAlloc block. Every pixel buffer of the filter (the
// WorkFrame, the drawing canvas, the layers' prepared images, the compositors' temporaries) lives
// in one, so no exit path frees memory by hand.
#pragma once

#include <cstddef>
#include <utility>

#include "kernels/aligned_alloc.h"
#include "platform/win32/types.h"

class PixelBuffer {
  public:
    PixelBuffer() = default;
    // `bytes` uninitialised bytes; empty when memory is exhausted (check with Empty()).
    explicit PixelBuffer(size_t bytes) { Allocate(bytes); }
    PixelBuffer(PixelBuffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    PixelBuffer& operator=(PixelBuffer&& other) noexcept {
        if (this != &other) {
            Reset();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    PixelBuffer(const PixelBuffer&) = delete;
    PixelBuffer& operator=(const PixelBuffer&) = delete;
    ~PixelBuffer() { AlignedFree(m_data); }

    // Replaces the block with `bytes` uninitialised bytes. False, and empty, when memory is
    // exhausted; the old block is gone either way.
    bool Allocate(size_t bytes) {
        Reset();
        m_data = static_cast<BYTE*>(AlignedAlloc(bytes));
        m_size = m_data != nullptr ? bytes : 0;
        return m_data != nullptr;
    }
    // Frees the block; the buffer is empty afterwards.
    void Reset() {
        AlignedFree(m_data);
        m_data = nullptr;
        m_size = 0;
    }

    BYTE* Data() { return m_data; }
    const BYTE* Data() const { return m_data; }
    // Bytes held; 0 when empty.
    size_t Size() const { return m_size; }
    bool Empty() const { return m_data == nullptr; }

  private:
    BYTE* m_data = nullptr;
    size_t m_size = 0;
};
