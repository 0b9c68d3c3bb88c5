// A C host reaches every IOverlayControl method through the C vtable, in the right slot, with
// its arguments and results intact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/include/c_caller.h"
#include "tests/include/recording_control.h"

namespace {

// Fills a RecordingControl with distinct values and lets the C caller invoke every slot. It then
// checks three things: the recorded call text for each slot, the returned values, and what the
// getters wrote into the C-side outcome.
TEST(OverlayControlFromC, EverySlotReachesItsMethodWithArgumentsIntact) {
    RecordingControl control;
    // Slots 0 to 2 are left out because QueryInterface returns S_OK and AddRef and Release return
    // counts. Every other method returns its own slot number, so a call routed to the wrong slot
    // shows up as a wrong result.
    for (int slot = 3; slot < 48; ++slot) control.result[slot] = slot;  // tell the results apart
    control.text = "Caption";
    control.file = "logo.bmp";
    control.foreColor = 0x00010203;
    control.backColor = 0x04050607;
    control.outlineColor = 0xFF000000;
    control.penColor = 0x00AABBCC;
    control.align = 2;
    control.repeat = -1;
    control.speed = 37;
    control.captionX = 44;
    control.captionY = 55;
    control.imageX = 66;
    control.imageY = 77;
    control.scale = 88;
    control.opacity = 99;
    control.penOpacity = 256;
    control.penMode = 4;
    control.textShown = true;
    control.imageShown = true;
    control.drawingShown = true;
    control.font.lfHeight = 21;
    std::strcpy(control.font.lfFaceName, "Nanum");

    CCallOutcome out{};
    // The static_cast takes the IOverlayControl base before the conversion to void*. That way the
    // C code reads the vtable pointer at the address of that base, not at the address of the whole
    // RecordingControl.
    CallEverySlotFromC(static_cast<IOverlayControl*>(&control), &out);

    // There is one entry per slot, in call order. The SetTextFont entry lists the fields zeroed by
    // the C caller's memset, and the float 50.0f is expected as 50.
    const std::vector<std::string> expected = {
        "QueryInterface(" + GuidToString(IID_IOverlayControl) + ", ptr)",
        "AddRef()",
        "Release()",
        "GetText(2, ptr, 5)",
        "SetText(-5, \"caf\xC3\xA9 \"x\"\")",
        "GetTextFont(7, ptr)",
        "SetTextFont(2, {h=-32 w=0 esc=0 ori=0 weight=700 italic=1 underline=0 strike=0 "
        "charset=129 out=0 clip=0 quality=4 pitch=0 face=\"DejaVu Sans\"})",
        "GetTextForeColor(0, ptr)",
        "SetTextForeColor(1, 0x00123456)",
        "GetTextBackColor(2, ptr)",
        "SetTextBackColor(3, 0xFF000000)",
        "GetTextOutlineColor(4, ptr)",
        "SetTextOutlineColor(5, 0x00ABCDEF)",
        "GetTextAlign(6, ptr)",
        "SetTextAlign(2, -1)",
        "GetTickerRepeat(0, ptr)",
        "SetTickerRepeat(1, -7)",
        "GetTickerSpeed(2, ptr)",
        "SetTickerSpeed(0, 55)",
        "SetTickerMargin(-4)",
        "IsTextShown(1, ptr)",
        "RenderText(1, true)",
        "GetCaptionPosition(ptr, ptr)",
        "SetCaptionPosition(150, -3)",
        "GetImageFile(1, ptr, 6)",
        "LoadImageFile(0, \"/tmp/logo.bmp\")",
        "GetImagePosition(1, ptr, ptr)",
        "SetImagePosition(0, 33, 66)",
        "GetImageScale(1, ptr)",
        "SetImageScale(0, 250)",
        "GetImageOpacity(1, ptr)",
        "SetImageOpacity(1, 300)",
        "IsImageShown(0, ptr)",
        "RenderImage(1, false)",
        "GetPenColor(ptr)",
        "GetPenOpacity(ptr)",
        "SetPenOpacity(256)",
        "GetPenMode(ptr)",
        "SetPen(0x00FF00FF, 3)",
        "SetPenSize(9)",
        "PenDown(12.5, 99.75)",
        "PenMove(-0.25, 100.5)",
        "EraserDown(1.5, 2.5)",
        "EraserMove(3.5, 4.5)",
        "ClearDrawing()",
        "IsDrawingShown(ptr)",
        "ShowDrawing(true)",
        "SetEraserCursor(50, 0.125)",
    };
    // This is an ASSERT rather than an EXPECT because, if the count differs, the loop below would
    // index past the end of calls.
    ASSERT_EQ(control.calls.size(), expected.size());
    for (size_t slot = 0; slot < expected.size(); ++slot) {
        EXPECT_EQ(control.calls[slot], expected[slot]) << "slot " << slot;
    }

    // Results travel back unchanged (each method returned its slot number).
    EXPECT_EQ(out.result[0], S_OK);
    // QueryInterface must hand back the same base pointer that the C code was given.
    EXPECT_EQ(out.queried, static_cast<IOverlayControl*>(&control));
    EXPECT_EQ(out.result[1], 3);  // 1 + QueryInterface + AddRef
    // Release after AddRef drops the count from 3 back to 2.
    EXPECT_EQ(out.result[2], 2);
    for (int slot = 3; slot < 48; ++slot) EXPECT_EQ(out.result[slot], slot) << "slot " << slot;

    // Getters' values arrive in the C caller's variables.
    EXPECT_EQ(std::string(out.text, 5), "Capti");
    EXPECT_EQ(out.text[5], '\0');  // min(size, length) characters, nothing more
    EXPECT_EQ(out.font.lfHeight, 21);
    EXPECT_STREQ(out.font.lfFaceName, "Nanum");
    EXPECT_EQ(out.foreColor, 0x00010203u);
    EXPECT_EQ(out.backColor, 0x04050607u);
    EXPECT_EQ(out.outlineColor, 0xFF000000u);
    EXPECT_EQ(out.align, 2);
    EXPECT_EQ(out.repeat, -1);
    EXPECT_EQ(out.speed, 37);
    EXPECT_EQ(out.captionX, 44);
    EXPECT_EQ(out.captionY, 55);
    // GetImageFile was given size 6, so "logo.bmp" is cut to "logo.b".
    EXPECT_EQ(std::string(out.file, 6), "logo.b");
    EXPECT_EQ(out.imageX, 66);
    EXPECT_EQ(out.imageY, 77);
    EXPECT_EQ(out.scale, 88);
    EXPECT_EQ(out.opacity, 99);
    EXPECT_EQ(out.penColor, 0x00AABBCCu);
    EXPECT_EQ(out.penOpacity, 256);
    EXPECT_EQ(out.penMode, 4);
    EXPECT_TRUE(out.textShown);
    EXPECT_TRUE(out.imageShown);
    EXPECT_TRUE(out.drawingShown);
    // The reference taken by QueryInterface is never released, which leaves the count at 2.
    EXPECT_EQ(control.refCount, 2u);
}

// Pins the interface and class identifiers to their braced, upper-case string form, along with the
// filter's friendly name. Changing any of these constants in the public header makes this test
// fail.
TEST(OverlayControlFromC, IdentifiersMatchTheirRegistryForm) {
    EXPECT_EQ(GuidToString(IID_IOverlayControl), "{95297732-8C89-4111-8786-E47CA9BF670E}");
    EXPECT_EQ(GuidToString(CLSID_QxFilter), "{006C39B6-794E-42CD-BF8E-0442482229E9}");
    EXPECT_STREQ(QX_FILTER_FRIENDLY_NAME, "TORVEN QX Filter");
}

}  // namespace
