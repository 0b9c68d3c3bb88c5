// LoadImageA for bitmap files: the file is read with ReadRegularFile, decoded with DecodeBmp and
// handed to GDI as a top-down 32-bit DIB section. Every failure gives a null handle, as on Windows.
#include <vector>

#include "platform/gdi/bmp_decoder.h"
#include "platform/gdi/bmp_file.h"
#include "platform/gdi/dib_section.h"
#include "platform/gdi/winuser.h"

// Only what the filter asks for is provided: a bitmap file at its own size (cx = cy = 0) with no
// module handle. Without LR_CREATEDIBSECTION the result is a DIB section too: both kinds of bitmap
// hold 32-bit pixels here, so a caller sees no difference.
HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
    if (hInst != nullptr || type != IMAGE_BITMAP || (fuLoad & LR_LOADFROMFILE) == 0 || cx != 0 ||
        cy != 0) {
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    if (ReadRegularFile(name, kMaxBmpFileBytes, &bytes) != FileReadStatus::kOk) return nullptr;
    BmpImage image;
    if (DecodeBmp(bytes, &image) != BmpStatus::kOk) return nullptr;
    // The file's bytes go first, and the bitmap takes the decoded pixels over: a large file is
    // held at most as its bytes and its pixels, and then as its pixels alone.
    std::vector<uint8_t>().swap(bytes);
    return CreateDibSectionFromImage(image.width, image.height, std::move(image.pixels));
}
