/* The C half of the vtable test: calls every slot of IOverlayControl from C and keeps what came
 * back. Shared by the C file and the C++ test; the object is passed as void* because C and C++
 * each have their own declaration of IOverlayControl. */
#ifndef QX_TESTS_INCLUDE_C_CALLER_H
#define QX_TESTS_INCLUDE_C_CALLER_H

#ifdef __cplusplus
#include <cstdbool>
extern "C" {
#else
#include <stdbool.h>
#endif

#include "platform/win32/gdi_types.h"
#include "platform/win32/types.h"

/* What the getters wrote and what each slot returned, as seen from C. */
typedef struct CCallOutcome {
    HRESULT result[48]; /* result[slot]; slots 1 and 2 hold the reference counts */
    void* queried;
    char text[8];
    LOGFONTA font;
    COLORREF foreColor, backColor, outlineColor, penColor;
    int align, repeat, speed, captionX, captionY;
    char file[8];
    int imageX, imageY, scale, opacity, penOpacity, penMode;
    bool textShown, imageShown, drawingShown;
} CCallOutcome;

/* Calls slots 0..47 in order through the C vtable of `object`. */
void CallEverySlotFromC(void* object, CCallOutcome* out);

#ifdef __cplusplus
}
#endif

#endif
