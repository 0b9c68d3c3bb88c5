#include "overlay/loaded_bitmap.h"

#include "platform/gdi/winuser.h"

LoadedBitmap LoadedBitmap::FromFile(const char* path) {
    LoadedBitmap bitmap;
    bitmap.m_handle = static_cast<HBITMAP>(
        LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_LOADFROMFILE));
    // 24 bytes: the description without its pixel pointer, the same on every platform.
    if (bitmap.m_handle != nullptr && GetObjectA(bitmap.m_handle, 24, &bitmap.m_info) != 24) {
        bitmap.Reset();
    }
    return bitmap;
}
