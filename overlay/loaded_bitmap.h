// LoadedBitmap: the bitmap file loaded into an image slot, a GDI DIB section with its BITMAP
// description. It owns the handle and deletes it; moving hands the handle on.
#pragma once

#include <cstdint>
#include <utility>

#include "platform/gdi/wingdi.h"
#include "platform/win32/gdi_types.h"

class LoadedBitmap {
  public:
    LoadedBitmap() = default;
    // Loads the bitmap file at `path` with LoadImageA; empty when it cannot be loaded. Touches no
    // filter state, so it runs before any lock is taken.
    static LoadedBitmap FromFile(const char* path);

    // No bitmap, with the description `info`.
    static LoadedBitmap EmptyWithInfo(const BITMAP& info) {
        LoadedBitmap bitmap;
        bitmap.m_info = info;
        return bitmap;
    }

    LoadedBitmap(LoadedBitmap&& other) noexcept
        : m_info(other.m_info),
          m_handle(std::exchange(other.m_handle, nullptr)),
          m_id(std::exchange(other.m_id, 0)) {}
    LoadedBitmap& operator=(LoadedBitmap&& other) noexcept {
        if (this != &other) {
            Reset();
            m_info = other.m_info;
            m_handle = std::exchange(other.m_handle, nullptr);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }
    LoadedBitmap(const LoadedBitmap&) = delete;
    LoadedBitmap& operator=(const LoadedBitmap&) = delete;
    ~LoadedBitmap() { Reset(); }

    bool Empty() const { return m_handle == nullptr; }
    HBITMAP Handle() const { return m_handle; }
    // Which load this bitmap came from: a number no other load in the process gets, so that an
    // image fitted ahead from it is known for this bitmap and no other; 0 without a bitmap.
    uint64_t Id() const { return m_handle != nullptr ? m_id : 0; }
    // From GetObjectA: bmWidth and bmHeight are the source size. Kept from the last bitmap that
    // loaded when a later load fails.
    const BITMAP& Info() const { return m_info; }
    // Deletes the bitmap; its description stays.
    void Reset() {
        if (m_handle != nullptr) DeleteObject(m_handle);
        m_handle = nullptr;
    }

  private:
    BITMAP m_info{};
    HBITMAP m_handle = nullptr;
    uint64_t m_id = 0;
};
