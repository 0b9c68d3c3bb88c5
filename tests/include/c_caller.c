/* Compiled as strict C11: includes nothing of the filter but its public C header. */
#include "c_caller.h"

#include <string.h>

#include "qxfilter/overlay_control_c.h"

/* Drives an IOverlayControl object purely through its C vtable. It calls all 48 slots once, in
   slot order, and stores each return value in out->result at that slot's index. The vtable pointer
   is read once from the object's first member, and every call passes the object itself as the
   first argument. The arguments are fixed values, including negative and large ones, so the C++
   side can check that each arrives unchanged, while the getters write into the fields of out. */
void CallEverySlotFromC(void* object, CCallOutcome* out) {
    IOverlayControl* p = (IOverlayControl*)object;
    const IOverlayControlVtbl* v = p->lpVtbl;
    HRESULT* r = out->result;
    LOGFONTA font;
    LOGFONTA* fontTarget = &out->font;

    /* Zeroing first makes every LOGFONTA field not set below arrive as 0, which the C++ test's
       expected SetTextFont text relies on. */
    memset(&font, 0, sizeof font);
    font.lfHeight = -32;
    font.lfWeight = 700;
    font.lfItalic = 1;
    font.lfCharSet = 129;
    font.lfQuality = 4;
    strcpy(font.lfFaceName, "DejaVu Sans");

    r[0] = v->QueryInterface(p, &IID_IOverlayControl, &out->queried);
    /* AddRef and Release return ULONG counts, so the casts are needed to store them in the HRESULT
       array. */
    r[1] = (HRESULT)v->AddRef(p);
    r[2] = (HRESULT)v->Release(p);
    /* The size 5 is smaller than out->text, so the outcome shows whether the method stops at the
       size it is given. */
    r[3] = v->GetText(p, 2, out->text, 5);
    r[4] = v->SetText(p, -5, "caf\xC3\xA9 \"x\"");
    /* GetTextFont takes a pointer to a LOGFONTA pointer; fontTarget points at out->font, so what
       the method writes through it ends up in the outcome. */
    r[5] = v->GetTextFont(p, 7, &fontTarget);
    r[6] = v->SetTextFont(p, 2, &font);
    r[7] = v->GetTextForeColor(p, 0, &out->foreColor);
    r[8] = v->SetTextForeColor(p, 1, 0x00123456);
    r[9] = v->GetTextBackColor(p, 2, &out->backColor);
    r[10] = v->SetTextBackColor(p, 3, 0xFF000000u);
    r[11] = v->GetTextOutlineColor(p, 4, &out->outlineColor);
    r[12] = v->SetTextOutlineColor(p, 5, 0x00ABCDEF);
    r[13] = v->GetTextAlign(p, 6, &out->align);
    r[14] = v->SetTextAlign(p, 2, -1);
    r[15] = v->GetTickerRepeat(p, 0, &out->repeat);
    r[16] = v->SetTickerRepeat(p, 1, -7);
    r[17] = v->GetTickerSpeed(p, 2, &out->speed);
    r[18] = v->SetTickerSpeed(p, 0, 55);
    r[19] = v->SetTickerMargin(p, -4);
    r[20] = v->IsTextShown(p, 1, &out->textShown);
    r[21] = v->RenderText(p, 1, true);
    r[22] = v->GetCaptionPosition(p, &out->captionX, &out->captionY);
    r[23] = v->SetCaptionPosition(p, 150, -3);
    r[24] = v->GetImageFile(p, 1, out->file, 6);
    r[25] = v->LoadImageFile(p, 0, "/tmp/logo.bmp");
    r[26] = v->GetImagePosition(p, 1, &out->imageX, &out->imageY);
    r[27] = v->SetImagePosition(p, 0, 33, 66);
    r[28] = v->GetImageScale(p, 1, &out->scale);
    r[29] = v->SetImageScale(p, 0, 250);
    r[30] = v->GetImageOpacity(p, 1, &out->opacity);
    r[31] = v->SetImageOpacity(p, 1, 300);
    r[32] = v->IsImageShown(p, 0, &out->imageShown);
    r[33] = v->RenderImage(p, 1, false);
    r[34] = v->GetPenColor(p, &out->penColor);
    r[35] = v->GetPenOpacity(p, &out->penOpacity);
    r[36] = v->SetPenOpacity(p, 256);
    r[37] = v->GetPenMode(p, &out->penMode);
    r[38] = v->SetPen(p, 0x00FF00FF, 3);
    r[39] = v->SetPenSize(p, 9);
    r[40] = v->PenDown(p, 12.5f, 99.75f);
    r[41] = v->PenMove(p, -0.25f, 100.5f);
    r[42] = v->EraserDown(p, 1.5f, 2.5f);
    r[43] = v->EraserMove(p, 3.5f, 4.5f);
    r[44] = v->ClearDrawing(p);
    r[45] = v->IsDrawingShown(p, &out->drawingShown);
    r[46] = v->ShowDrawing(p, true);
    r[47] = v->SetEraserCursor(p, 50.0f, 0.125f);
}
