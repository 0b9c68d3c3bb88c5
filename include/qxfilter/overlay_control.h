// IOverlayControl: the host's control interface of the "TORVEN QX Filter" (C++ view).
//
// The filter hands it out from QueryInterface with IID_IOverlayControl. Every method returns
// 0 (S_OK) on success or 1 (S_FALSE) for a rejected argument; out-of-range values are clamped.
// A text `index` of 2 selects the caption and any other value the ticker; an image `slot` is 0
// or 1. Pen coordinates are percentages of the frame's width and height. `bool` is one byte. The
// slot numbers in the comments are the virtual-table positions (IUnknown holds 0-2); the plain C
// view in overlay_control_c.h lists the same slots in the same order.
#pragma once

#include "platform/com/unknown.h"
#include "platform/win32/gdi_types.h"
#include "platform/win32/guid.h"
#include "platform/win32/types.h"

// {95297732-8C89-4111-8786-E47CA9BF670E}
QX_DEFINE_GUID(IID_IOverlayControl, 0x95297732, 0x8C89, 0x4111, 0x87, 0x86, 0xE4, 0x7C, 0xA9, 0xBF,
               0x67, 0x0E);
// The filter's class identifier: {006C39B6-794E-42CD-BF8E-0442482229E9}
QX_DEFINE_GUID(CLSID_QxFilter, 0x006C39B6, 0x794E, 0x42CD, 0xBF, 0x8E, 0x04, 0x42, 0x48, 0x22, 0x29,
               0xE9);

// The filter's friendly name in the registry and in filter graphs.
#define QX_FILTER_FRIENDLY_NAME "TORVEN QX Filter"

struct IOverlayControl : IUnknown {
    // Text layers (caption: index 2; ticker: any other index).
    /* 3 */ virtual HRESULT STDMETHODCALLTYPE GetText(int index, char* buffer, int size) = 0;
    /* 4 */ virtual HRESULT STDMETHODCALLTYPE SetText(int index, const char* text) = 0;
    /* 5 */ virtual HRESULT STDMETHODCALLTYPE GetTextFont(int index, LOGFONTA** font) = 0;
    /* 6 */ virtual HRESULT STDMETHODCALLTYPE SetTextFont(int index, const LOGFONTA* font) = 0;
    /* 7 */ virtual HRESULT STDMETHODCALLTYPE GetTextForeColor(int index, COLORREF* color) = 0;
    /* 8 */ virtual HRESULT STDMETHODCALLTYPE SetTextForeColor(int index, COLORREF color) = 0;
    /* 9 */ virtual HRESULT STDMETHODCALLTYPE GetTextBackColor(int index, COLORREF* color) = 0;
    /* 10 */ virtual HRESULT STDMETHODCALLTYPE SetTextBackColor(int index, COLORREF color) = 0;
    /* 11 */ virtual HRESULT STDMETHODCALLTYPE GetTextOutlineColor(int index, COLORREF* color) = 0;
    /* 12 */ virtual HRESULT STDMETHODCALLTYPE SetTextOutlineColor(int index, COLORREF color) = 0;
    /* 13 */ virtual HRESULT STDMETHODCALLTYPE GetTextAlign(int index, int* align) = 0;
    /* 14 */ virtual HRESULT STDMETHODCALLTYPE SetTextAlign(int index, int align) = 0;
    /* 15 */ virtual HRESULT STDMETHODCALLTYPE GetTickerRepeat(int index, int* seconds) = 0;
    /* 16 */ virtual HRESULT STDMETHODCALLTYPE SetTickerRepeat(int index, int seconds) = 0;
    /* 17 */ virtual HRESULT STDMETHODCALLTYPE GetTickerSpeed(int index, int* speed) = 0;
    /* 18 */ virtual HRESULT STDMETHODCALLTYPE SetTickerSpeed(int index, int speed) = 0;
    /* 19 */ virtual HRESULT STDMETHODCALLTYPE SetTickerMargin(int pixels) = 0;
    /* 20 */ virtual HRESULT STDMETHODCALLTYPE IsTextShown(int index, bool* shown) = 0;
    /* 21 */ virtual HRESULT STDMETHODCALLTYPE RenderText(int index, bool show) = 0;
    /* 22 */ virtual HRESULT STDMETHODCALLTYPE GetCaptionPosition(int* x, int* y) = 0;
    /* 23 */ virtual HRESULT STDMETHODCALLTYPE SetCaptionPosition(int x, int y) = 0;

    // Image slots 0 (beneath the texts) and 1 (above everything).
    /* 24 */ virtual HRESULT STDMETHODCALLTYPE GetImageFile(int slot, char* buffer, int size) = 0;
    /* 25 */ virtual HRESULT STDMETHODCALLTYPE LoadImageFile(int slot, const char* path) = 0;
    /* 26 */ virtual HRESULT STDMETHODCALLTYPE GetImagePosition(int slot, int* x, int* y) = 0;
    /* 27 */ virtual HRESULT STDMETHODCALLTYPE SetImagePosition(int slot, int x, int y) = 0;
    /* 28 */ virtual HRESULT STDMETHODCALLTYPE GetImageScale(int slot, int* percent) = 0;
    /* 29 */ virtual HRESULT STDMETHODCALLTYPE SetImageScale(int slot, int percent) = 0;
    /* 30 */ virtual HRESULT STDMETHODCALLTYPE GetImageOpacity(int slot, int* opacity) = 0;
    /* 31 */ virtual HRESULT STDMETHODCALLTYPE SetImageOpacity(int slot, int opacity) = 0;
    /* 32 */ virtual HRESULT STDMETHODCALLTYPE IsImageShown(int slot, bool* shown) = 0;
    /* 33 */ virtual HRESULT STDMETHODCALLTYPE RenderImage(int slot, bool show) = 0;

    // Drawing layer: the pen, the eraser and the canvas.
    /* 34 */ virtual HRESULT STDMETHODCALLTYPE GetPenColor(COLORREF* color) = 0;
    /* 35 */ virtual HRESULT STDMETHODCALLTYPE GetPenOpacity(int* alpha) = 0;
    /* 36 */ virtual HRESULT STDMETHODCALLTYPE SetPenOpacity(int alpha) = 0;
    /* 37 */ virtual HRESULT STDMETHODCALLTYPE GetPenMode(int* kind) = 0;
    /* 38 */ virtual HRESULT STDMETHODCALLTYPE SetPen(COLORREF color, int kind) = 0;
    /* 39 */ virtual HRESULT STDMETHODCALLTYPE SetPenSize(int radius) = 0;
    /* 40 */ virtual HRESULT STDMETHODCALLTYPE PenDown(float x, float y) = 0;
    /* 41 */ virtual HRESULT STDMETHODCALLTYPE PenMove(float x, float y) = 0;
    /* 42 */ virtual HRESULT STDMETHODCALLTYPE EraserDown(float x, float y) = 0;
    /* 43 */ virtual HRESULT STDMETHODCALLTYPE EraserMove(float x, float y) = 0;
    /* 44 */ virtual HRESULT STDMETHODCALLTYPE ClearDrawing() = 0;
    /* 45 */ virtual HRESULT STDMETHODCALLTYPE IsDrawingShown(bool* shown) = 0;
    /* 46 */ virtual HRESULT STDMETHODCALLTYPE ShowDrawing(bool show) = 0;
    /* 47 */ virtual HRESULT STDMETHODCALLTYPE SetEraserCursor(float x, float y) = 0;
};

static_assert(sizeof(bool) == 1, "IOverlayControl passes bool as one byte");
static_assert(sizeof(int) == 4 && sizeof(float) == 4, "IOverlayControl's int and float are 32-bit");
