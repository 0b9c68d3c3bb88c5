// PreparedImages: what a host had the filter prepare ahead of its calls (ILayerPreparation): text
// images with the render each was made for, loaded bitmaps with their path, and image slots' fitted
// images with the bitmap and size each was fitted from, each kept until a call takes it. A
// RenderText takes only an image whose render is its own in every input the rasteriser reads, so
// taking one gives the bytes rendering would; a LoadImageFile takes a bitmap of its path; a
// RenderImage takes only an image fitted from its very bitmap (LoadedBitmap::Id) at its fitted
// size, the only inputs of the fit. Only the kKept most recent of each kind are kept: a host
// prepares just ahead of its calls, and a preparation no call took (a look changed in between) must
// not hold memory for long.
//
// Thread-safe: its own lock is held only to move an entry in or out, never while another lock is
// taken, so a LoadImageFile reaches its bitmap without the settings lock and RenderText may take
// an image under it. What it gives back (taken or dropped) is freed by the caller.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overlay/image_fit.h"
#include "overlay/layer_image.h"
#include "overlay/loaded_bitmap.h"
#include "overlay/shared_bitmap.h"
#include "overlay/text_layer.h"

// Whether two renders rasterise the same image: same text, look, kind and frame size.
bool SameRender(const TextRenderJob& a, const TextRenderJob& b);

class PreparedImages {
  public:
    static constexpr size_t kKept = 8;
    static constexpr size_t kKeptBytes = size_t(64) << 20;

    // Numbers a render to prepare later (the number is never 0); the oldest capture is forgotten
    // when more than kKept wait.
    ULONG Capture(TextRenderJob job);
    // The render captured as `capture`, taken out; none when it is unknown or forgotten.
    std::optional<TextRenderJob> TakeCapture(ULONG capture);

    // Keeps a finished text image (`result.rendered`); returns the oldest ones beyond the bounds,
    // to be freed by the caller.
    std::vector<TextRenderResult> KeepText(TextRenderJob job, TextRenderResult result);
    // The image prepared for the same render as `job`, the oldest first, taken out of the store.
    std::optional<TextRenderResult> TakeText(const TextRenderJob& job);

    // Keeps a loaded bitmap; returns the oldest ones beyond the bounds.
    std::vector<LoadedBitmap> KeepBitmap(std::string path, LoadedBitmap bitmap);
    // The bitmap prepared from `path`, taken out of the store.
    std::optional<LoadedBitmap> TakeBitmap(const char* path);

    // What a RenderImage(slot, true) fits, taken between frames: the slot's own `bitmap`, or
    // without one the bitmap PrepareImageFile kept for `path`, at the slot's scale in a frame of
    // that size.
    struct FitJob {
        std::string path;
        std::shared_ptr<SharedBitmap> bitmap;
        int32_t scale = 0;
        FrameSize frame;
    };
    // Numbers a fit to prepare later, as Capture does a render.
    ULONG CaptureFit(FitJob job);
    std::optional<FitJob> TakeFitCapture(ULONG capture);

    // Keeps an image fitted from bitmap `bitmapId` at `fit`; returns the oldest ones beyond the
    // bounds.
    std::vector<LayerImage> KeepFit(uint64_t bitmapId, ImageFit fit, LayerImage image);
    // The image fitted from bitmap `bitmapId` (not 0) at `fit`, taken out of the store.
    std::optional<LayerImage> TakeFit(uint64_t bitmapId, const ImageFit& fit);

    // How many of each kind are kept (tests).
    size_t TextsKept();
    size_t BitmapsKept();
    size_t FitsKept();

  private:
    struct Text {
        TextRenderJob job;
        TextRenderResult result;
        size_t bytes = 0;
    };
    struct Bitmap {
        std::string path;
        LoadedBitmap bitmap;
        size_t bytes = 0;
    };
    struct Fit {
        uint64_t bitmapId = 0;
        ImageFit fit;
        LayerImage image;
        size_t bytes = 0;
    };
    template <class Job>
    ULONG NumberCapture(std::deque<std::pair<ULONG, Job>>& captures, Job job);
    template <class Job>
    std::optional<Job> TakeNumbered(std::deque<std::pair<ULONG, Job>>& captures, ULONG capture);
    // Drops the oldest entries of `kept` beyond the bounds into the returned list.
    template <class Entry, class Value>
    std::vector<Value> Trim(std::deque<Entry>& kept, size_t* bytes, Value Entry::*value);
    std::mutex m_lock;
    std::deque<std::pair<ULONG, TextRenderJob>> m_captures;  // oldest first
    ULONG m_lastCapture = 0;
    std::deque<Text> m_texts;  // oldest first
    size_t m_textBytes = 0;
    std::deque<std::pair<ULONG, FitJob>> m_fitCaptures;  // oldest first
    std::deque<Bitmap> m_bitmaps;
    size_t m_bitmapBytes = 0;
    std::deque<Fit> m_fits;
    size_t m_fitBytes = 0;
};
