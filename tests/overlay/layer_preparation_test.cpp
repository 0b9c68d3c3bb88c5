// ILayerPreparation: an image prepared ahead is taken by the call it was prepared for and gives
// the bytes the call would have rendered; a call whose text, look, kind or frame size differs
// from the preparation's renders its own. A prepared bitmap is taken by a LoadImageFile of its
// path without reading the file again. An image slot's fit prepared ahead is taken only by a
// render of the very bitmap at the very fitted size it was made from.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/com/com_ptr.h"
#include "tests/bmp/bmp_writer.h"
#include "tests/common/test_fonts.h"
#include "tests/overlay/overlay_probe.h"

namespace {

using Calls = std::function<void(IOverlayControl*)>;

// Zero-initialising the struct and copying at most LF_FACESIZE - 1 characters leaves the face
// name's last byte zero, so it stays terminated for any name length.
LOGFONTA Font(LONG height) {
    LOGFONTA font{};
    font.lfHeight = height;
    std::strncpy(font.lfFaceName, "DejaVu Sans", LF_FACESIZE - 1);
    return font;
}

// Wraps one OverlayFilterProbe: a 320 x 180 frame, the same font and the text "before" on indices
// 0 and 2, and the probe's ILayerPreparation interface.
struct Filter {
    Filter() {
        probe = OverlayFilterProbe::Create();
        probe->SetFrameFormat(320, 180, 0);
        const LOGFONTA font = Font(20);
        // Index 2 selects the caption and any other index the ticker, as Layer shows; index 1 is
        // left with no text or font set here.
        for (int index : {0, 2}) {
            probe->SetTextFont(index, &font);
            probe->SetText(index, "before");
        }
        // The HRESULT is not checked: a failed query leaves preparation empty, and the first call
        // through it fails the test.
        probe->QueryInterface(IID_ILayerPreparation,
                              reinterpret_cast<void**>(preparation.ReleaseAndGetAddressOf()));
    }
    ~Filter() {
        // The interface reference taken by QueryInterface is dropped before the probe's own
        // non-delegating reference, so the final release is the probe's.
        preparation.Reset();
        probe->NonDelegatingRelease();
    }
    // The layer `index` selects: its shown flag and image bytes.
    std::pair<bool, std::vector<BYTE>> Layer(int index) {
        // Both branches are cast to CTextLayer& so the conditional has one type; the ticker
        // reference converts to it implicitly.
        const CTextLayer& layer =
            index == 2 ? static_cast<CTextLayer&>(probe->Caption()) : probe->Ticker();
        const LayerImage& image = layer.Image();
        std::vector<BYTE> bytes;
        // An empty image gives an empty byte vector, which the tests reject separately; otherwise
        // Stride times height bytes are copied, so row padding is compared too.
        if (!image.Empty()) {
            const BYTE* p = image.pixels.Data();
            bytes.assign(p, p + size_t(image.Stride()) * size_t(image.height));
        }
        return {layer.IsShown(), bytes};
    }

    // A text prepared as a host prepares it: captured, then rasterised.
    HRESULT PrepareText(int index, const char* text) {
        // Any failed capture becomes E_FAIL, but PrepareCapture's own result is returned as is, so
        // S_FALSE (an unknown or already prepared capture) reaches the caller.
        ULONG capture = 0;
        if (preparation->CaptureText(index, text, &capture) != S_OK) return E_FAIL;
        return preparation->PrepareCapture(capture);
    }

    OverlayFilterProbe* probe = nullptr;
    ComPtr<ILayerPreparation> preparation;
};

// Each case builds two fresh filters so no kept image or layer state carries over. Only `prepared`
// gets a preparation; both then get the same calls and render. The kept count going from 1 to 0
// shows the preparation was taken, and the two images must match either way.
TEST(LayerPreparation, APreparedTextIsTakenOnlyByItsOwnRenderAndGivesItsBytes) {
    UseTestFonts();
    struct Case {
        const char* name;
        int preparedIndex;
        const char* preparedText;  // null: the layer's own
        Calls between;             // made after the preparation, before the render
        int renderIndex;
        bool taken;
    } cases[] = {
        {"the caption's own text", 2, nullptr, [](IOverlayControl*) {}, 2, true},
        {"a text set before the render", 2, "after",
         [](IOverlayControl* c) { c->SetText(2, "after"); }, 2, true},
        {"a text other than the one set", 2, "after",
         [](IOverlayControl* c) { c->SetText(2, "other"); }, 2, false},
        {"a look set after the preparation", 2, nullptr,
         [](IOverlayControl* c) { c->SetTextForeColor(2, 0x0000FF00); }, 2, false},
        {"a font set after the preparation", 0, nullptr,
         [](IOverlayControl* c) {
             const LOGFONTA font = Font(24);
             c->SetTextFont(0, &font);
         },
         0, false},
        {"the ticker in the direction prepared", 1, "down",
         [](IOverlayControl* c) { c->SetText(1, "down"); }, 1, true},
        {"the ticker in the other direction", 0, "down",
         [](IOverlayControl* c) { c->SetText(1, "down"); }, 1, false},
        {"a margin set after the preparation", 0, nullptr,
         [](IOverlayControl* c) { c->SetTickerMargin(6); }, 0, false},
        {"another frame size", 2, nullptr,
         [](IOverlayControl* c) {
             // The cast holds because between is only ever called with f->probe, the probe itself.
             static_cast<OverlayFilterProbe*>(c)->SetFrameFormat(480, 270, 0);
         },
         2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // plain never prepares anything, so its render is the call's own and serves as the
        // expected image.
        Filter prepared, plain;
        ASSERT_EQ(prepared.PrepareText(c.preparedIndex, c.preparedText), S_OK);
        ASSERT_EQ(prepared.probe->Prepared().TextsKept(), 1u);
        for (Filter* f : {&prepared, &plain}) {
            c.between(f->probe);
            ASSERT_EQ(f->probe->RenderText(c.renderIndex, true), S_OK);
        }
        // A preparation not taken stays kept rather than being dropped by the render that did not
        // match it.
        EXPECT_EQ(prepared.probe->Prepared().TextsKept(), c.taken ? 0u : 1u);
        const auto shown = prepared.Layer(c.renderIndex), expected = plain.Layer(c.renderIndex);
        EXPECT_TRUE(shown.first);
        EXPECT_FALSE(shown.second.empty());
        // Comparing the pairs compares the shown flags as well as the bytes.
        EXPECT_TRUE(shown == expected) << "the image differs from the call's own render";
    }
}

// Preparing kKept + 3 texts leaves only kKept of them kept. Captures also wait in a store of kKept
// entries, so of kKept + 1 captures the first is pushed out.
TEST(LayerPreparation, OnlyTheMostRecentPreparationsAreKept) {
    UseTestFonts();
    Filter f;
    for (size_t i = 0; i < PreparedImages::kKept + 3; ++i)
        ASSERT_EQ(f.PrepareText(2, ("text " + std::to_string(i)).c_str()), S_OK);
    EXPECT_EQ(f.probe->Prepared().TextsKept(), PreparedImages::kKept);
    // Captures waiting to be rasterised likewise; an unknown one prepares nothing.
    std::vector<ULONG> captures(PreparedImages::kKept + 1);
    for (ULONG& capture : captures) ASSERT_EQ(f.preparation->CaptureText(2, "x", &capture), S_OK);
    // The first of the kKept + 1 captures was pushed out, so it prepares nothing.
    EXPECT_EQ(f.preparation->PrepareCapture(captures.front()), S_FALSE) << "not forgotten";
    EXPECT_EQ(f.preparation->PrepareCapture(captures.back()), S_OK);
    // A capture is used up by its preparation; a second PrepareCapture with the same id returns
    // S_FALSE.
    EXPECT_EQ(f.preparation->PrepareCapture(captures.back()), S_FALSE) << "prepared twice";
    EXPECT_EQ(f.preparation->PrepareCapture(0), S_FALSE);
    EXPECT_EQ(f.preparation->CaptureText(2, "x", nullptr), E_POINTER);
}

// However few they are, kept images beyond kKeptBytes make way for the newest, which stays.
TEST(LayerPreparation, KeptImagesStayWithinTheirBytes) {
    // Uses a PreparedImages store directly, with no filter around it.
    PreparedImages store;
    const auto keep = [&store](const std::string& text) {
        TextRenderJob job;
        job.text = text;
        TextRenderResult result;
        result.rendered = true;
        // Each image is kKeptBytes / 2 + 1 bytes, so two exceed the limit: for a limit of 100
        // bytes, each is 51 and two make 102.
        result.image.pixels = PixelBuffer(PreparedImages::kKeptBytes / 2 + 1);
        // The size of KeepText's result is 0 for the first image and 1 from then on, as each new
        // image makes the previous one leave.
        return store.KeepText(job, std::move(result)).size();
    };
    EXPECT_EQ(keep("a"), 0u);
    EXPECT_EQ(keep("b"), 1u);
    EXPECT_EQ(keep("c"), 1u);
    EXPECT_EQ(store.TextsKept(), 1u);
    // A job whose text is "c" matches the image kept for "c", the newest, which the byte limit did
    // not remove.
    TextRenderJob newest;
    newest.text.assign(1, 'c');
    EXPECT_TRUE(store.TakeText(newest));
    // After TakeText removed "c" the store holds nothing, so keeping "d" removes nothing; a count
    // of 1 here would mean the taken bytes were still counted.
    EXPECT_EQ(keep("d"), 0u) << "the bytes taken out still counted";
}

TEST(LayerPreparation, APreparedBitmapIsTakenByALoadOfItsPathWithoutReadingTheFile) {
    char dir[] = "/tmp/qx_prepare_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/logo.bmp", other = std::string(dir) + "/b.bmp";
    ASSERT_TRUE(bmpwriter::Write24(path, 40, 20, [](int32_t x, int32_t) { return uint32_t(x); }));
    ASSERT_TRUE(bmpwriter::Write24(other, 8, 4, [](int32_t, int32_t) { return 0u; }));
    Filter f;
    // Only the first preparation returns S_OK; a second of the same path and one of a file that
    // does not exist both return S_FALSE.
    ASSERT_EQ(f.preparation->PrepareImageFile(1, path.c_str()), S_OK);
    EXPECT_EQ(f.preparation->PrepareImageFile(2, path.c_str()), S_FALSE);
    EXPECT_EQ(f.preparation->PrepareImageFile(0, (std::string(dir) + "/none.bmp").c_str()),
              S_FALSE);
    // Gone from the disk: only the prepared bitmap can fill the slot.
    std::remove(path.c_str());
    // Loading the 8-pixel-wide file first shows that a load of a different path neither takes the
    // prepared 40-pixel bitmap nor removes it.
    ASSERT_EQ(f.probe->LoadImageFile(0, other.c_str()), S_OK);
    EXPECT_EQ(f.probe->ImageSlot(0).Bitmap().Info().bmWidth, 8) << "another path took it";
    ASSERT_EQ(f.probe->LoadImageFile(0, path.c_str()), S_OK);
    EXPECT_EQ(f.probe->ImageSlot(0).Bitmap().Info().bmWidth, 40);
    // The load that took the prepared bitmap removed it from the store.
    EXPECT_EQ(f.probe->Prepared().BitmapsKept(), 0u);
    std::remove(other.c_str());
    rmdir(dir);
}

// A folder of bitmap files, removed with its files.
struct BitmapFolder {
    // mkdtemp replaces the XXXXXX of dir in place; the 18-character template and its terminator
    // fit in the 32 bytes.
    BitmapFolder() { mkdtemp(dir); }
    ~BitmapFolder() {
        // Files are removed first because rmdir only removes an empty directory.
        for (const std::string& file : files) std::remove(file.c_str());
        rmdir(dir);
    }
    std::string Write(const char* name, int32_t width, int32_t height) {
        const std::string path = std::string(dir) + "/" + name;
        bmpwriter::Write24(path, width, height, [](int32_t x, int32_t y) {
            return uint32_t(x * 0x010203 + y * 0x030102);
        });
        files.push_back(path);
        return path;
    }
    char dir[32] = "/tmp/qx_fit_XXXXXX";
    std::vector<std::string> files;
};

// Slot 0's shown flag and image bytes.
std::pair<bool, std::vector<BYTE>> Slot0(Filter& f) {
    // Mirrors Filter::Layer for image slot 0: its shown flag and all Stride times height bytes, or
    // no bytes for an empty image.
    const CImageSlot& slot = f.probe->ImageSlot(0);
    const LayerImage& image = slot.Image();
    std::vector<BYTE> bytes;
    if (!image.Empty()) {
        const BYTE* p = image.pixels.Data();
        bytes.assign(p, p + size_t(image.Stride()) * size_t(image.height));
    }
    return {slot.IsShown(), bytes};
}

// Both filters load own.bmp into slot 0 at scale 60; only `prepared` captures and prepares a fit,
// of the slot's bitmap or of a prepared file. Same check as the text test: the kept count shows
// whether the render took the fit, and the images must match.
TEST(LayerPreparation, AFitPreparedAheadIsTakenOnlyForItsBitmapAndSize) {
    BitmapFolder folder;
    const std::string own = folder.Write("own.bmp", 400, 150);
    const std::string logo = folder.Write("logo.bmp", 300, 200);
    const std::string other = folder.Write("other.bmp", 300, 200);
    struct Case {
        const char* name;
        const std::string* preparedPath;  // null: the slot's own bitmap
        std::function<void(IOverlayControl*)> between;
        bool taken;
    } cases[] = {
        {"the slot's own bitmap", nullptr, [](IOverlayControl*) {}, true},
        {"placed and blended anew", nullptr,
         [](IOverlayControl* c) {
             // Position and opacity are applied after the fit, so this fit is still taken.
             c->SetImagePosition(0, 30, 70);
             c->SetImageOpacity(0, 90);
         },
         true},
        {"the scale set to the one it has", nullptr,
         [](IOverlayControl* c) { c->SetImageScale(0, 60); }, true},
        {"another scale", nullptr, [](IOverlayControl* c) { c->SetImageScale(0, 50); }, false},
        {"the same file loaded again", nullptr,
         [&](IOverlayControl* c) { c->LoadImageFile(0, own.c_str()); }, false},
        {"a frame size the image fits the same", nullptr,
         [](IOverlayControl* c) {
             // Moving from 320 x 180 to 480 x 270 leaves this image's fitted size unchanged, so
             // the fit is taken; the 160 x 90 frame below changes that size, so it is not.
             static_cast<OverlayFilterProbe*>(c)->SetFrameFormat(480, 270, 0);
         },
         true},
        {"a frame size that shrinks the image", nullptr,
         [](IOverlayControl* c) {
             static_cast<OverlayFilterProbe*>(c)->SetFrameFormat(160, 90, 0);
         },
         false},
        {"a file prepared and then loaded", &logo,
         [&](IOverlayControl* c) { c->LoadImageFile(0, logo.c_str()); }, true},
        {"another file of the same size loaded", &logo,
         [&](IOverlayControl* c) { c->LoadImageFile(0, other.c_str()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Filter prepared, plain;
        for (Filter* f : {&prepared, &plain}) {
            ASSERT_EQ(f->probe->LoadImageFile(0, own.c_str()), S_OK);
            ASSERT_EQ(f->probe->SetImageScale(0, 60), S_OK);
        }
        // A non-null path is prepared first because a fit of a path never prepared prepares
        // nothing, as the next test shows.
        const char* path = c.preparedPath ? c.preparedPath->c_str() : nullptr;
        if (path != nullptr) {
            ASSERT_EQ(prepared.preparation->PrepareImageFile(0, path), S_OK);
        }
        ULONG capture = 0;
        ASSERT_EQ(prepared.preparation->CaptureImageFit(0, path, &capture), S_OK);
        ASSERT_EQ(prepared.preparation->PrepareImageFit(capture), S_OK);
        ASSERT_EQ(prepared.probe->Prepared().FitsKept(), 1u);
        for (Filter* f : {&prepared, &plain}) {
            c.between(f->probe);
            ASSERT_EQ(f->probe->RenderImage(0, true), S_OK);
        }
        EXPECT_EQ(prepared.probe->Prepared().FitsKept(), c.taken ? 0u : 1u);
        const auto shown = Slot0(prepared), expected = Slot0(plain);
        EXPECT_TRUE(shown.first);
        EXPECT_FALSE(shown.second.empty());
        EXPECT_TRUE(shown == expected) << "the image differs from the call's own fit";
    }
}

TEST(LayerPreparation, AFitWithoutABitmapToFitPreparesNothing) {
    BitmapFolder folder;
    const std::string tiny = folder.Write("tiny.bmp", 6, 3);
    Filter f;
    ULONG capture = 1;
    // A capture refused with S_FALSE writes 0 over the 1 it was given.
    EXPECT_EQ(f.preparation->CaptureImageFit(2, nullptr, &capture), S_FALSE);
    EXPECT_EQ(capture, 0u);
    EXPECT_EQ(f.preparation->CaptureImageFit(0, nullptr, nullptr), E_POINTER);
    // No bitmap in the slot, a path never prepared, a size too small to show, an unknown capture.
    ASSERT_EQ(f.preparation->CaptureImageFit(0, nullptr, &capture), S_OK);
    EXPECT_EQ(f.preparation->PrepareImageFit(capture), S_FALSE);
    ASSERT_EQ(f.preparation->CaptureImageFit(0, tiny.c_str(), &capture), S_OK);
    EXPECT_EQ(f.preparation->PrepareImageFit(capture), S_FALSE);
    ASSERT_EQ(f.probe->LoadImageFile(0, tiny.c_str()), S_OK);
    ASSERT_EQ(f.preparation->CaptureImageFit(0, nullptr, &capture), S_OK);
    EXPECT_EQ(f.preparation->PrepareImageFit(capture), S_FALSE);
    // A capture is used up even when it prepared nothing.
    EXPECT_EQ(f.preparation->PrepareImageFit(capture), S_FALSE) << "prepared twice";
    EXPECT_EQ(f.probe->Prepared().FitsKept(), 0u);
}

// A bitmap is selected into one device context at a time: the slot's own fits, between frames,
// never fail for a host's thread fitting the same bitmap ahead.
TEST(LayerPreparation, TheSlotFitsItsBitmapWhileAHostFitsItAhead) {
    // The host thread prepares kKept captures, the most the store holds, so none is pushed out and
    // each must return S_OK. Meanwhile the main thread renders 40 times, fitting the same bitmap
    // itself.
    BitmapFolder folder;
    const std::string own = folder.Write("own.bmp", 400, 150);
    Filter f;
    ASSERT_EQ(f.probe->LoadImageFile(0, own.c_str()), S_OK);
    ASSERT_EQ(f.probe->SetImageScale(0, 60), S_OK);
    std::vector<ULONG> captures(PreparedImages::kKept);
    for (ULONG& capture : captures)
        ASSERT_EQ(f.preparation->CaptureImageFit(0, nullptr, &capture), S_OK);
    std::vector<HRESULT> prepared;
    // `prepared` is written only by the host thread and read only after join.
    std::thread host([&] {
        for (ULONG capture : captures) prepared.push_back(f.preparation->PrepareImageFit(capture));
    });
    std::vector<HRESULT> rendered;
    for (int i = 0; i < 40; ++i) {
        // The scale alternates 60, 61, 60, … so each render comes right after a scale change.
        f.probe->SetImageScale(0, 60 + i % 2);  // a fit no preparation made
        rendered.push_back(f.probe->RenderImage(0, true));
    }
    host.join();
    EXPECT_EQ(prepared, std::vector<HRESULT>(captures.size(), S_OK));
    EXPECT_EQ(rendered, std::vector<HRESULT>(rendered.size(), S_OK));
}

}  // namespace
