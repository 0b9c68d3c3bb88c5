#include "overlay/loaded_bitmap.h"

#include <atomic>

#include "platform/gdi/winuser.h"

LoadedBitmap LoadedBitmap::FromFile(const char* path) {
    LoadedBitmap bitmap;
    bitmap.m_handle = static_cast<HBITMAP>(
        LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
    // The whole description: 32 bytes in a 64-bit process. The system's GDI refuses a shorter
    // buffer (the 24 bytes of a 32-bit process) for a bitmap.
    if (bitmap.m_handle != nullptr &&
        GetObjectA(bitmap.m_handle, sizeof(BITMAP), &bitmap.m_info) != int(sizeof(BITMAP))) {
        bitmap.Reset();
    }
    static std::atomic<uint64_t> lastId{0};
    if (!bitmap.Empty()) bitmap.m_id = ++lastId;
    return bitmap;
}
