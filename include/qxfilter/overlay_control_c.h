/* IOverlayControl for C hosts: the interface as a table of function pointers in virtual-table
 * order (the three IUnknown slots first, then the 45 methods in slots 3..47), the interface and
 * class identifiers, and the filter's friendly name.
 *
 * Call a method as p->lpVtbl->SetText(p, 2, "Hello"). Every method returns 0 (S_OK) on success or
 * 1 (S_FALSE) for a rejected argument. A text index of 2 selects the caption, any other the ticker;
 * an image slot is 0 or 1; pen coordinates are percentages of the frame size; bool is one byte.
 * C++ hosts include overlay_control.h instead. */
#ifndef QXFILTER_OVERLAY_CONTROL_C_H
#define QXFILTER_OVERLAY_CONTROL_C_H

#ifdef __cplusplus
#error "overlay_control_c.h is the C view of IOverlayControl; C++ includes overlay_control.h"
#endif

#include <stdbool.h>

#include "platform/win32/gdi_types.h"
#include "platform/win32/guid.h"
#include "platform/win32/types.h"

#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef S_FALSE
/* S_FALSE is 1, the result for a rejected argument. It is not negative, so a test that only looks
   at the sign bit treats it as success. A host that must tell a rejected argument apart from
   success compares the result with S_OK. */
#define S_FALSE ((HRESULT)1)
#endif

/* {95297732-8C89-4111-8786-E47CA9BF670E} */
QX_DEFINE_GUID(IID_IOverlayControl, 0x95297732, 0x8C89, 0x4111, 0x87, 0x86, 0xE4, 0x7C, 0xA9, 0xBF,
               0x67, 0x0E);
/* The filter's class identifier: {006C39B6-794E-42CD-BF8E-0442482229E9} */
QX_DEFINE_GUID(CLSID_QxFilter, 0x006C39B6, 0x794E, 0x42CD, 0xBF, 0x8E, 0x04, 0x42, 0x48, 0x22, 0x29,
               0xE9);

/* The same string as the C++ view's macro. It is the name under which the filter appears in the
   registry and in filter graphs. The #error above keeps this header and overlay_control.h out of
   one translation unit, so the two definitions never meet. */
#define QX_FILTER_FRIENDLY_NAME "TORVEN QX Filter"

/* Declared ahead so that every entry of the table below can take an `IOverlayControl* self` before
   the struct is complete. The typedef lets C code write the bare name without `struct`. */
typedef struct IOverlayControl IOverlayControl;

/* Position is all that ties a C call to the filter's method. The entries must stay in the same
   order as the virtual functions in overlay_control.h. If an entry is added, removed or moved in
   one view only, calls land on a neighbouring method. Each entry takes the object explicitly as
   `self`, where C++ passes it implicitly, and uses STDMETHODCALLTYPE so both views share one
   calling convention. */
typedef struct IOverlayControlVtbl {
    /* IUnknown */
    /* 0 */ HRESULT(STDMETHODCALLTYPE* QueryInterface)(IOverlayControl* self, REFIID riid,
                                                       void** ppv);
    /* 1 */ ULONG(STDMETHODCALLTYPE* AddRef)(IOverlayControl* self);
    /* 2 */ ULONG(STDMETHODCALLTYPE* Release)(IOverlayControl* self);

    /* Text layers */
    /* 3 */ HRESULT(STDMETHODCALLTYPE* GetText)(IOverlayControl* self, int index, char* buffer,
                                                int size);
    /* 4 */ HRESULT(STDMETHODCALLTYPE* SetText)(IOverlayControl* self, int index, const char* text);
    /* 5 */ HRESULT(STDMETHODCALLTYPE* GetTextFont)(IOverlayControl* self, int index,
                                                    LOGFONTA** font);
    /* 6 */ HRESULT(STDMETHODCALLTYPE* SetTextFont)(IOverlayControl* self, int index,
                                                    const LOGFONTA* font);
    /* 7 */ HRESULT(STDMETHODCALLTYPE* GetTextForeColor)(IOverlayControl* self, int index,
                                                         COLORREF* color);
    /* 8 */ HRESULT(STDMETHODCALLTYPE* SetTextForeColor)(IOverlayControl* self, int index,
                                                         COLORREF color);
    /* 9 */ HRESULT(STDMETHODCALLTYPE* GetTextBackColor)(IOverlayControl* self, int index,
                                                         COLORREF* color);
    /* 10 */ HRESULT(STDMETHODCALLTYPE* SetTextBackColor)(IOverlayControl* self, int index,
                                                          COLORREF color);
    /* 11 */ HRESULT(STDMETHODCALLTYPE* GetTextOutlineColor)(IOverlayControl* self, int index,
                                                             COLORREF* color);
    /* 12 */ HRESULT(STDMETHODCALLTYPE* SetTextOutlineColor)(IOverlayControl* self, int index,
                                                             COLORREF color);
    /* 13 */ HRESULT(STDMETHODCALLTYPE* GetTextAlign)(IOverlayControl* self, int index, int* align);
    /* 14 */ HRESULT(STDMETHODCALLTYPE* SetTextAlign)(IOverlayControl* self, int index, int align);
    /* 15 */ HRESULT(STDMETHODCALLTYPE* GetTickerRepeat)(IOverlayControl* self, int index,
                                                         int* seconds);
    /* 16 */ HRESULT(STDMETHODCALLTYPE* SetTickerRepeat)(IOverlayControl* self, int index,
                                                         int seconds);
    /* 17 */ HRESULT(STDMETHODCALLTYPE* GetTickerSpeed)(IOverlayControl* self, int index,
                                                        int* speed);
    /* 18 */ HRESULT(STDMETHODCALLTYPE* SetTickerSpeed)(IOverlayControl* self, int index,
                                                        int speed);
    /* 19 */ HRESULT(STDMETHODCALLTYPE* SetTickerMargin)(IOverlayControl* self, int pixels);
    /* 20 */ HRESULT(STDMETHODCALLTYPE* IsTextShown)(IOverlayControl* self, int index, bool* shown);
    /* 21 */ HRESULT(STDMETHODCALLTYPE* RenderText)(IOverlayControl* self, int index, bool show);
    /* 22 */ HRESULT(STDMETHODCALLTYPE* GetCaptionPosition)(IOverlayControl* self, int* x, int* y);
    /* 23 */ HRESULT(STDMETHODCALLTYPE* SetCaptionPosition)(IOverlayControl* self, int x, int y);

    /* Image slots */
    /* 24 */ HRESULT(STDMETHODCALLTYPE* GetImageFile)(IOverlayControl* self, int slot, char* buffer,
                                                      int size);
    /* 25 */ HRESULT(STDMETHODCALLTYPE* LoadImageFile)(IOverlayControl* self, int slot,
                                                       const char* path);
    /* 26 */ HRESULT(STDMETHODCALLTYPE* GetImagePosition)(IOverlayControl* self, int slot, int* x,
                                                          int* y);
    /* 27 */ HRESULT(STDMETHODCALLTYPE* SetImagePosition)(IOverlayControl* self, int slot, int x,
                                                          int y);
    /* 28 */ HRESULT(STDMETHODCALLTYPE* GetImageScale)(IOverlayControl* self, int slot,
                                                       int* percent);
    /* 29 */ HRESULT(STDMETHODCALLTYPE* SetImageScale)(IOverlayControl* self, int slot,
                                                       int percent);
    /* 30 */ HRESULT(STDMETHODCALLTYPE* GetImageOpacity)(IOverlayControl* self, int slot,
                                                         int* opacity);
    /* 31 */ HRESULT(STDMETHODCALLTYPE* SetImageOpacity)(IOverlayControl* self, int slot,
                                                         int opacity);
    /* 32 */ HRESULT(STDMETHODCALLTYPE* IsImageShown)(IOverlayControl* self, int slot, bool* shown);
    /* 33 */ HRESULT(STDMETHODCALLTYPE* RenderImage)(IOverlayControl* self, int slot, bool show);

    /* Drawing layer */
    /* 34 */ HRESULT(STDMETHODCALLTYPE* GetPenColor)(IOverlayControl* self, COLORREF* color);
    /* 35 */ HRESULT(STDMETHODCALLTYPE* GetPenOpacity)(IOverlayControl* self, int* alpha);
    /* 36 */ HRESULT(STDMETHODCALLTYPE* SetPenOpacity)(IOverlayControl* self, int alpha);
    /* 37 */ HRESULT(STDMETHODCALLTYPE* GetPenMode)(IOverlayControl* self, int* kind);
    /* 38 */ HRESULT(STDMETHODCALLTYPE* SetPen)(IOverlayControl* self, COLORREF color, int kind);
    /* 39 */ HRESULT(STDMETHODCALLTYPE* SetPenSize)(IOverlayControl* self, int radius);
    /* 40 */ HRESULT(STDMETHODCALLTYPE* PenDown)(IOverlayControl* self, float x, float y);
    /* 41 */ HRESULT(STDMETHODCALLTYPE* PenMove)(IOverlayControl* self, float x, float y);
    /* 42 */ HRESULT(STDMETHODCALLTYPE* EraserDown)(IOverlayControl* self, float x, float y);
    /* 43 */ HRESULT(STDMETHODCALLTYPE* EraserMove)(IOverlayControl* self, float x, float y);
    /* 44 */ HRESULT(STDMETHODCALLTYPE* ClearDrawing)(IOverlayControl* self);
    /* 45 */ HRESULT(STDMETHODCALLTYPE* IsDrawingShown)(IOverlayControl* self, bool* shown);
    /* 46 */ HRESULT(STDMETHODCALLTYPE* ShowDrawing)(IOverlayControl* self, bool show);
    /* 47 */ HRESULT(STDMETHODCALLTYPE* SetEraserCursor)(IOverlayControl* self, float x, float y);
} IOverlayControlVtbl;

/* The object as a C host sees it: a single pointer to the table. A pointer obtained from
   QueryInterface with IID_IOverlayControl points at this word. Every call goes through it and
   passes the same pointer back as `self`. */
struct IOverlayControl {
    /* The table is only read through this pointer. Its entries are the filter's methods, and a
       host calls them rather than replacing them. */
    const IOverlayControlVtbl* lpVtbl;
};

/* Three IUnknown slots plus 45 methods make 48 pointer-sized entries. A table with one entry too
   few or too many fails the build instead of shifting every later slot. For example, leaving out
   SetEraserCursor gives 47 entries, 376 bytes instead of 384 on a 64-bit target, and the assertion
   stops it. */
QX_STATIC_ASSERT(sizeof(IOverlayControlVtbl) == 48 * sizeof(void*),
                 "IOverlayControlVtbl has the 3 IUnknown slots and 45 methods");
/* C's bool from stdbool.h is _Bool, whose size the language leaves to the implementation. The C++
   view asserts one byte too. IsTextShown, IsImageShown and IsDrawingShown write through a bool*,
   and RenderText, RenderImage and ShowDrawing take one by value, so both sides must agree on one
   byte. */
QX_STATIC_ASSERT(sizeof(bool) == 1, "IOverlayControl passes bool as one byte");

#endif /* QXFILTER_OVERLAY_CONTROL_C_H */
