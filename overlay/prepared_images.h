// PreparedImages: what a host had the filter prepare ahead of its calls (ILayerPreparation): text
// images with the render each was made for, and loaded bitmaps with their path, each kept until a
// call takes it. A RenderText takes only an image whose render is its own in every input the
// rasteriser reads, so taking one gives the bytes rendering would; a LoadImageFile takes a bitmap
// of its path. Only the kKept most recent of each kind are kept: a host prepares just ahead of its
// calls, and a preparation no call took (a look changed in between) must not hold memory for long.
//
// Thread-safe: its own lock is held only to move an entry in or out, never while another lock is
// taken, so a LoadImageFile reaches its bitmap without the settings lock and RenderText may take
// an image under it. What it gives back (taken or dropped) is freed by the caller.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "overlay/loaded_bitmap.h"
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

    // How many of each kind are kept (tests).
    size_t TextsKept();
    size_t BitmapsKept();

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
    // Drops the oldest entries of `kept` beyond the bounds into the returned list.
    template <class Entry, class Value>
    std::vector<Value> Trim(std::deque<Entry>& kept, size_t* bytes, Value Entry::*value);
    std::mutex m_lock;
    std::deque<std::pair<ULONG, TextRenderJob>> m_captures;  // oldest first
    ULONG m_lastCapture = 0;
    std::deque<Text> m_texts;  // oldest first
    size_t m_textBytes = 0;
    std::deque<Bitmap> m_bitmaps;
    size_t m_bitmapBytes = 0;
};
