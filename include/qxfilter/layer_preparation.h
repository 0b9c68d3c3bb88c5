// ILayerPreparation: a private interface of the TORVEN QX Filter for our own hosts (qxrun, the
// GStreamer element), beside the published IOverlayControl, which it leaves as it is. A host that
// makes its control calls on the streaming thread between frames uses it to have the slow part of
// a RenderText, a LoadImageFile or a RenderImage done beforehand, on a thread of its own (a text's
// look is captured between frames, where the settings are free, and rasterised there): the call,
// made later between frames, then finds its image ready and takes it at once instead of holding up
// the next frame.
//
// What a call shows is the same with or without preparation: a prepared text image is taken only
// by a RenderText(index, true) whose text, look, kind (caption, ticker and its direction) and frame
// size are those it was prepared from, and a prepared bitmap only by a LoadImageFile of the same
// path, and an image fitted ahead for a slot only by a RenderImage(slot, true) of the very bitmap
// it was fitted from at the same fitted size; any other call renders or loads as it always does.
// The filter keeps the few most recent preparations that no call has taken yet and drops older
// ones. Hosts must not rely on the interface being there: a filter without it answers
// E_NOINTERFACE.
#pragma once

#include "platform/com/unknown.h"
#include "platform/win32/guid.h"
#include "platform/win32/types.h"

// {3F6A2D90-8B47-4C1E-9E25-6D0B7A4C13E8}
QX_DEFINE_GUID(IID_ILayerPreparation, 0x3F6A2D90, 0x8B47, 0x4C1E, 0x9E, 0x25, 0x6D, 0x0B, 0x7A,
               0x4C, 0x13, 0xE8);

struct ILayerPreparation : IUnknown {
    // Takes a copy, now, of what RenderText(index, true) would render if it were made now with
    // `text` as the layer's text (null: the layer's own), and numbers it in *capture for
    // PrepareCapture. Cheap, but it takes the lock a frame holds while it is composited: call it
    // where no frame runs, between two frames on the streaming thread. The most recent captures not
    // yet prepared are kept; older ones are forgotten. S_OK; E_POINTER for a null capture.
    virtual HRESULT STDMETHODCALLTYPE CaptureText(int index, const char* text, ULONG* capture) = 0;
    // Rasterises capture `capture` on the calling thread, without holding up frames, and keeps the
    // image for the RenderText it was captured for. S_OK when an image is kept; S_FALSE when the
    // render fails (the call itself will fail the same way) or the capture is unknown or
    // forgotten.
    virtual HRESULT STDMETHODCALLTYPE PrepareCapture(ULONG capture) = 0;
    // Loads the bitmap file `path` on the calling thread and keeps it for a LoadImageFile of that
    // path. S_OK when a bitmap is kept; S_FALSE for a slot other than 0 or 1, a null path or a
    // file that cannot be loaded (the call itself then loads nothing either).
    virtual HRESULT STDMETHODCALLTYPE PrepareImageFile(int slot, const char* path) = 0;
    // Takes what RenderImage(slot, true) needs to fit a bitmap to the slot, now: the slot's scale,
    // the frame size and the bitmap, which is the one PrepareImageFile kept for `path`, or with a
    // null path the slot's own; numbered in *capture for PrepareImageFit. Cheap; called between
    // frames as CaptureText is. S_OK; S_FALSE (and *capture 0) for a slot other than 0 or 1;
    // E_POINTER for a null capture.
    virtual HRESULT STDMETHODCALLTYPE CaptureImageFit(int slot, const char* path,
                                                      ULONG* capture) = 0;
    // Fits the bitmap of capture `capture` on the calling thread and keeps the image for the
    // RenderImage of that bitmap at that size. S_OK when an image is kept; S_FALSE when there is
    // no bitmap (a file not prepared or not loaded), the fitted size is too small to show, the
    // render fails, or the capture is unknown or forgotten.
    virtual HRESULT STDMETHODCALLTYPE PrepareImageFit(ULONG capture) = 0;
};
