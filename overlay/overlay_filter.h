// COverlayFilter: the module's one filter, "TORVEN QX Filter". It is the COM object and the frame
// path: a CFrameTransformFilter that keeps each frame in a WorkFrame (packed YUY2 at the output
// size, stride 2 * W), composites the shown layers onto it under the settings lock and writes it
// into the output sample. The layers themselves are objects of their own, each owning its settings,
// its prepared image and its shown flag: image slot 0, the caption, the ticker, the drawing canvas
// and image slot 1, composited in that order. Each control method is one control call
// (control_call.h): the layer it is for, the settings lock, the layer's own method.
//
// Locks, in order: m_csFilter, m_csReceive, m_csFrame (the base's), then m_csSettings. Host threads
// calling IOverlayControl take only m_csSettings; a frame takes it once, for its bands of input
// stage, compositing and output copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "filter/frame_transform_filter.h"
#include "kernels/pixel_buffer.h"
#include "overlay/caption_layer.h"
#include "overlay/control_call.h"
#include "overlay/drawing_canvas.h"
#include "overlay/image_slot.h"
#include "overlay/prepared_images.h"
#include "overlay/ticker_layer.h"
#include "overlay/work_frame_view.h"
#include "platform/com/critical_section.h"
#include "qxfilter/layer_preparation.h"
#include "qxfilter/overlay_control.h"
#include "qxfilter/ticker_passes.h"

// Rows of one band of a frame W pixels wide: a quarter of the core's own cache of WorkFrame rows,
// at least 8.
LONG FrameBandRows(LONG width);

// Whether the output copy of a picture of outputBytes bytes streams (non-temporal stores, one fence
// at the frame's end) rather than going through the caches: pictures large against the last-level
// cache.
bool FrameOutputStreams(size_t outputBytes);

class COverlayFilter : public CFrameTransformFilter,
                       public IOverlayControl,
                       public ITickerPasses,
                       public ILayerPreparation {
  public:
    // The class factory's creation function. Returns the new object (no reference taken yet)
    // whatever *phr reports, so the factory decides; null with E_OUTOFMEMORY when it cannot be
    // allocated.
    static CUnknown* CreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr);

    DECLARE_IUNKNOWN
    // IID_IOverlayControl, IID_ITickerPasses and IID_ILayerPreparation besides the base filter's
    // interfaces.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Hooks of the filter base.
    int GetPinCount() override;
    // Null for n outside 0..GetPinCount() - 1.
    CBasePin* GetPin(int n) override;
    // Allocates the frame buffers again (the ticker restarts from its far edge).
    HRESULT StartStreaming() override;
    // Frees nothing: the canvas and the rendered layers survive a restart.
    HRESULT StopStreaming() override;
    // Input: after the base, the frame rate from AvgTimePerFrame and the frame buffers for the new
    // size (layers shown at that moment are rendered again to fit).
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pPin) override;
    // Losing the input takes the output connection down as well.
    HRESULT BreakConnect(PIN_DIRECTION direction) override;
    // Output: repeats the input's media-type step for the now complete connection.
    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin) override;
    HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    // One frame: input stage, layers, output stage, delivery. S_FALSE drops a sample that has no
    // data or less data than its media type describes.
    HRESULT Transform(IMediaSample* pIn) override;
    using CFrameTransformFilter::Transform;

    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;

    // The output stage: writes the H rows of the WorkFrame `work` (rowBytes bytes each) into the
    // output buffer `out` of outBytes bytes, with the stride of the output pin's connected format
    // (2 * biWidth). VFW_E_TYPE_NOT_ACCEPTED, nothing written, for an input subtype other than
    // YUY2; VFW_E_BUFFER_OVERFLOW, nothing written, when the output format cannot be read or the
    // buffer cannot hold the rows.
    HRESULT WorkFrameToOutput(BYTE* out, LONG outBytes, const BYTE* work, LONG W, LONG H,
                              LONG rowBytes, const GUID& inputSubtype);
    // WorkFrameToOutput's checks alone: S_OK when the output buffer can take the picture.
    HRESULT CheckOutputBuffer(const BYTE* out, LONG outBytes, LONG H, LONG rowBytes,
                              const GUID& inputSubtype) const;

    // Frames per second of the input as the last input type gave it (for tests and hosts).
    double FrameRate();

    // ITickerPasses (the host-private interface): E_POINTER for a null pointer.
    STDMETHODIMP GetTickerPassesEnded(ULONG* passes) override;

    // ILayerPreparation (host-private): CaptureText copies the look under the settings lock;
    // the render or load runs on the caller's thread without it.
    STDMETHODIMP CaptureText(int index, const char* text, ULONG* capture) override;
    STDMETHODIMP PrepareCapture(ULONG capture) override;
    STDMETHODIMP PrepareImageFile(int slot, const char* path) override;
    STDMETHODIMP CaptureImageFit(int slot, const char* path, ULONG* capture) override;
    STDMETHODIMP PrepareImageFit(ULONG capture) override;

    // For in-process hosts that bring their own frames (the GStreamer element), in place of the
    // pins. SetFrameFormat does what connecting a YUY2 input of width x height with that frame
    // period (100 ns units; 0 or less: the default rate) does: frame buffers and canvas at that
    // size, shown layers rendered again to fit. VFW_E_TYPE_NOT_ACCEPTED, nothing changed, for a
    // size the input pin would refuse (odd or non-positive width, non-positive height).
    HRESULT SetFrameFormat(LONG width, LONG height, REFERENCE_TIME framePeriod);
    // Whether any layer is shown: while none is, a frame passes unchanged.
    bool AnyLayerShown();
    // Composites the shown layers onto a host's YUY2 frame of width x height pixels (the size
    // SetFrameFormat set): reads the rows of `input`, inputStride bytes apart, and writes those
    // of `output`, outputStride bytes apart (each at least 2 * width; the bytes past a row's
    // picture keep theirs). In place when output is input (with the same stride); otherwise the
    // input is only read, and no whole-frame copy is made: each band goes from the input to the
    // output once, through the layers. A frame of another size goes on without layers.
    void CompositeHostFrame(LONG width, LONG height, const BYTE* input, LONG inputStride,
                            BYTE* output, LONG outputStride);
    // Seeds the spray's generator, as QX_SEED does at construction.
    void SeedSpray(uint32_t seed);

    // IOverlayControl. Every method returns 0, or 1 for a rejected argument.
    STDMETHODIMP GetText(int index, char* buffer, int size) override;
    STDMETHODIMP SetText(int index, const char* text) override;
    STDMETHODIMP GetTextFont(int index, LOGFONTA** font) override;
    STDMETHODIMP SetTextFont(int index, const LOGFONTA* font) override;
    STDMETHODIMP GetTextForeColor(int index, COLORREF* color) override;
    STDMETHODIMP SetTextForeColor(int index, COLORREF color) override;
    STDMETHODIMP GetTextBackColor(int index, COLORREF* color) override;
    STDMETHODIMP SetTextBackColor(int index, COLORREF color) override;
    STDMETHODIMP GetTextOutlineColor(int index, COLORREF* color) override;
    STDMETHODIMP SetTextOutlineColor(int index, COLORREF color) override;
    STDMETHODIMP GetTextAlign(int index, int* align) override;
    STDMETHODIMP SetTextAlign(int index, int align) override;
    STDMETHODIMP GetTickerRepeat(int index, int* seconds) override;
    STDMETHODIMP SetTickerRepeat(int index, int seconds) override;
    STDMETHODIMP GetTickerSpeed(int index, int* speed) override;
    STDMETHODIMP SetTickerSpeed(int index, int speed) override;
    STDMETHODIMP SetTickerMargin(int pixels) override;
    STDMETHODIMP IsTextShown(int index, bool* shown) override;
    STDMETHODIMP RenderText(int index, bool show) override;
    STDMETHODIMP GetCaptionPosition(int* x, int* y) override;
    STDMETHODIMP SetCaptionPosition(int x, int y) override;

    STDMETHODIMP GetImageFile(int slot, char* buffer, int size) override;
    STDMETHODIMP LoadImageFile(int slot, const char* path) override;
    STDMETHODIMP GetImagePosition(int slot, int* x, int* y) override;
    STDMETHODIMP SetImagePosition(int slot, int x, int y) override;
    STDMETHODIMP GetImageScale(int slot, int* percent) override;
    STDMETHODIMP SetImageScale(int slot, int percent) override;
    STDMETHODIMP GetImageOpacity(int slot, int* opacity) override;
    STDMETHODIMP SetImageOpacity(int slot, int opacity) override;
    STDMETHODIMP IsImageShown(int slot, bool* shown) override;
    STDMETHODIMP RenderImage(int slot, bool show) override;

    STDMETHODIMP GetPenColor(COLORREF* color) override;
    STDMETHODIMP GetPenOpacity(int* alpha) override;
    STDMETHODIMP SetPenOpacity(int alpha) override;
    STDMETHODIMP GetPenMode(int* kind) override;
    STDMETHODIMP SetPen(COLORREF color, int kind) override;
    STDMETHODIMP SetPenSize(int radius) override;
    STDMETHODIMP PenDown(float x, float y) override;
    STDMETHODIMP PenMove(float x, float y) override;
    STDMETHODIMP EraserDown(float x, float y) override;
    STDMETHODIMP EraserMove(float x, float y) override;
    STDMETHODIMP ClearDrawing() override;
    STDMETHODIMP IsDrawingShown(bool* shown) override;
    STDMETHODIMP ShowDrawing(bool show) override;
    STDMETHODIMP SetEraserCursor(float x, float y) override;

  protected:
    COverlayFilter(LPUNKNOWN pUnk, HRESULT* phr);
    ~COverlayFilter() override;

    // Sets the frame buffers up for the output size W x H: the WorkFrame is allocated when the
    // size is new (or the last allocation failed), the drawing canvas follows the size (carrying
    // its content over when it has one), the ticker restarts from its far edge and the shown
    // layers are rendered again. A WorkFrame that cannot be allocated stays empty: frames are
    // then refused until the next allocation succeeds.
    void AllocateFrameBuffers();

    // The layers one frame draws, decided by its BeginFrame.
    struct FrameLayers {
        bool image0 = false, caption = false, ticker = false, drawing = false, image1 = false;
    };
    // A frame's steps before and after its layers in one band of rows [top, end): the input
    // stage and the output copy of a filtered frame; none for a frame composited in place.
    using BandStep = std::function<void(LONG top, LONG end)>;

    // One frame, band by band: the per-frame steps of the layers once (the ticker's motion, the
    // drawing's prepared copy, which layers are shown), then for each band of m_bandRows rows
    // `input`, the shown layers bottom to top and `output`, so a band's rows are still in the
    // core's cache when they are composited and copied out. The bytes equal those of the whole
    // frame in one band. Caller holds m_csSettings.
    void CompositeFrame(const WorkFrameView& work, const BandStep& input, const BandStep& output);
    FrameLayers BeginFrame(const WorkFrameView& work);
    void CompositeBand(const FrameLayers& layers, const WorkFrameView& band);

    // The layer a control call is for: text index 2 the caption, every other index the ticker;
    // image slot 0 or 1, else none (the call is refused).
    CTextLayer* TextLayer(int index) {
        return IsCaptionIndex(index) ? static_cast<CTextLayer*>(&m_caption) : &m_ticker;
    }
    CImageSlot* ImageSlot(int slot) { return IsImageSlot(slot) ? &m_imageSlots[slot] : nullptr; }
    // A control call on `layer` under m_csSettings, and a getter (control_call.h).
    template <class Layer, class Apply>
    HRESULT Call(Layer* layer, Apply&& apply) {
        return ControlCall(m_csSettings, layer, std::forward<Apply>(apply));
    }
    template <class Layer, class T, class Read>
    HRESULT Get(Layer* layer, T* out, Read&& read) {
        return ControlGet(m_csSettings, layer, out, std::forward<Read>(read));
    }

    CCritSec m_csSettings;
    // What ILayerPreparation made and no call has taken yet; guarded by its own lock.
    PreparedImages m_prepared;
    // The layers and what they share, all guarded by m_csSettings.
    CCaptionLayer m_caption;
    CTickerLayer m_ticker;
    CImageSlot m_imageSlots[kImageSlots];
    CDrawingCanvas m_drawing;
    double m_frameRate = 25.0;  // of the input, set when the input type is set
    FrameSize m_layerFrame;     // the frame size the layers are prepared for

    // The WorkFrame: m_workWidth x m_workHeight pixels of YUY2 in a buffer of W * H * 4 bytes.
    // Written only under m_csFrame (by Transform and AllocateFrameBuffers).
    PixelBuffer m_workFrame;
    LONG m_workWidth = 0;
    LONG m_bandRows = 64;  // rows of one band, from the core's cache size (FrameBandRows)
    // The output copy streams (FrameOutputStreams of the picture's bytes).
    bool m_streamOutput = false;
    LONG m_workHeight = 0;
};
