/* The C half of the C-host test: drives the real filter's IOverlayControl through lpVtbl and keeps
 * what came back. The object travels as void* because C and C++ each declare IOverlayControl. */
#ifndef QX_TESTS_OVERLAY_C_HOST_H
#define QX_TESTS_OVERLAY_C_HOST_H

#ifdef __cplusplus
extern "C" {
#else
#include <stdbool.h>
#endif

#include "platform/win32/types.h"

typedef struct CHostOutcome {
    ULONG addRef, release;
    HRESULT queried;
    bool sameObject;
    HRESULT setText, getText;
    char text[16];
    HRESULT setPosition, getPosition;
    int captionX, captionY;
    HRESULT setOpacity, getOpacity;
    int opacity;
    HRESULT refusedBackColor, refusedSlot;
    int untouched;
    HRESULT setSpeed, getSpeed;
    int speed;
} CHostOutcome;

/* `control` is an IOverlayControl* with a reference owned by the caller. */
void DriveControlFromC(void* control, CHostOutcome* out);

#ifdef __cplusplus
}
#endif

#endif
