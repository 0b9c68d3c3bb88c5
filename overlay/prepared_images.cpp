/*
 * Stores jobs that a host captured ahead of its calls, and the results prepared for them: text
 * images, loaded bitmaps and fitted images. The two capture queues get their numbers from one
 * counter, so a number names at most one pending job across both kinds. Each Keep call appends
 * under the lock and then trims the oldest entries past the count or byte bound. The dropped
 * values go back to the caller, so they are destroyed outside the lock. Each Take call searches
 * oldest first, removes only the first match and subtracts its bytes, so each byte counter stays
 * the sum of its deque's entries.
 */
#include "overlay/prepared_images.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// memcmp also compares the face-name bytes after its terminating zero, so two fonts that differ
// only there count as different looks.
bool SameStyle(const TextStyle& a, const TextStyle& b) {
    // LOGFONTA has no padding, so its bytes are its fields.
    return std::memcmp(&a.font, &b.font, sizeof a.font) == 0 && a.textColor == b.textColor &&
           a.backColor == b.backColor && a.outlineColor == b.outlineColor && a.align == b.align;
}

}  // namespace

bool SameRender(const TextRenderJob& a, const TextRenderJob& b) {
    // Ticket, look count, index and sizeBefore are left out, so a PreviewRender job can match the
    // job that BeginRender later makes for the same look.
    return a.text == b.text && SameStyle(a.style, b.style) && a.caption == b.caption &&
           a.direction == b.direction && a.margin == b.margin && a.frame.width == b.frame.width &&
           a.frame.height == b.frame.height;
}

template <class Job>
ULONG PreparedImages::NumberCapture(std::deque<std::pair<ULONG, Job>>& captures, Job job) {
    std::optional<Job> forgotten;  // freed after the lock (a fit's may hold the last bitmap)
    std::lock_guard lock(m_lock);
    // After 4294967295 the increment wraps to 0, which is skipped, so the next capture is numbered
    // 1.
    if (++m_lastCapture == 0) ++m_lastCapture;  // 0 is never a capture
    captures.emplace_back(m_lastCapture, std::move(job));
    if (captures.size() > kKept) {
        forgotten = std::move(captures.front().second);
        captures.pop_front();
    }
    return m_lastCapture;
}

template <class Job>
std::optional<Job> PreparedImages::TakeNumbered(std::deque<std::pair<ULONG, Job>>& captures,
                                                ULONG capture) {
    std::lock_guard lock(m_lock);
    for (auto it = captures.begin(); it != captures.end(); ++it) {
        // An unknown, already taken or forgotten number scans the whole deque and yields nullopt.
        if (it->first != capture) continue;
        std::optional<Job> taken = std::move(it->second);
        captures.erase(it);
        return taken;
    }
    return std::nullopt;
}

ULONG PreparedImages::Capture(TextRenderJob job) {
    return NumberCapture(m_captures, std::move(job));
}

std::optional<TextRenderJob> PreparedImages::TakeCapture(ULONG capture) {
    return TakeNumbered(m_captures, capture);
}

ULONG PreparedImages::CaptureFit(FitJob job) {
    return NumberCapture(m_fitCaptures, std::move(job));
}

std::optional<PreparedImages::FitJob> PreparedImages::TakeFitCapture(ULONG capture) {
    return TakeNumbered(m_fitCaptures, capture);
}

template <class Entry, class Value>
std::vector<Value> PreparedImages::Trim(std::deque<Entry>& kept, size_t* bytes,
                                        Value Entry::*value) {
    std::vector<Value> dropped;
    // The newest entry is never dropped for bytes alone, so one image larger than 64 MiB is still
    // kept. Example: three 30 MiB entries (90 MiB) drop the oldest, leaving 60 MiB, and the loop
    // stops.
    while (kept.size() > kKept || (kept.size() > 1 && *bytes > kKeptBytes)) {
        *bytes -= kept.front().bytes;
        dropped.push_back(std::move(kept.front().*value));
        kept.pop_front();
    }
    return dropped;
}

std::vector<TextRenderResult> PreparedImages::KeepText(TextRenderJob job, TextRenderResult result) {
    const size_t bytes = result.image.pixels.Size();
    std::lock_guard lock(m_lock);
    m_texts.push_back({std::move(job), std::move(result), bytes});
    m_textBytes += bytes;
    return Trim(m_texts, &m_textBytes, &Text::result);
}

std::optional<TextRenderResult> PreparedImages::TakeText(const TextRenderJob& job) {
    std::lock_guard lock(m_lock);
    for (auto it = m_texts.begin(); it != m_texts.end(); ++it) {
        if (!SameRender(it->job, job)) continue;
        std::optional<TextRenderResult> taken = std::move(it->result);
        // The byte count must shrink with the erase, or Trim would later drop entries for bytes
        // that are no longer held.
        m_textBytes -= it->bytes;
        m_texts.erase(it);
        return taken;
    }
    return std::nullopt;
}

std::vector<LoadedBitmap> PreparedImages::KeepBitmap(std::string path, LoadedBitmap bitmap) {
    const BITMAP& info = bitmap.Info();
    // Row stride times the absolute height, since a top-down bitmap has a negative bmHeight;
    // negative values count as 0. Example: stride 4000 and height -300 give 1,200,000 bytes.
    const size_t bytes =
        size_t(std::max<LONG>(info.bmWidthBytes, 0)) *
        size_t(std::max<LONG>(info.bmHeight < 0 ? -info.bmHeight : info.bmHeight, 0));
    std::lock_guard lock(m_lock);
    m_bitmaps.push_back({std::move(path), std::move(bitmap), bytes});
    m_bitmapBytes += bytes;
    return Trim(m_bitmaps, &m_bitmapBytes, &Bitmap::bitmap);
}

std::optional<LoadedBitmap> PreparedImages::TakeBitmap(const char* path) {
    if (path == nullptr) return std::nullopt;
    std::lock_guard lock(m_lock);
    for (auto it = m_bitmaps.begin(); it != m_bitmaps.end(); ++it) {
        if (it->path != path) continue;
        std::optional<LoadedBitmap> taken = std::move(it->bitmap);
        m_bitmapBytes -= it->bytes;
        m_bitmaps.erase(it);
        return taken;
    }
    return std::nullopt;
}

std::vector<LayerImage> PreparedImages::KeepFit(uint64_t bitmapId, ImageFit fit, LayerImage image) {
    const size_t bytes = image.pixels.Size();
    std::lock_guard lock(m_lock);
    m_fits.push_back({bitmapId, fit, std::move(image), bytes});
    m_fitBytes += bytes;
    return Trim(m_fits, &m_fitBytes, &Fit::image);
}

std::optional<LayerImage> PreparedImages::TakeFit(uint64_t bitmapId, const ImageFit& fit) {
    // An id of 0 never finds an entry, even one kept under 0.
    if (bitmapId == 0) return std::nullopt;
    std::lock_guard lock(m_lock);
    for (auto it = m_fits.begin(); it != m_fits.end(); ++it) {
        // Only width, height and width4 of the fit are compared; any other ImageFit field may
        // differ.
        if (it->bitmapId != bitmapId || it->fit.width != fit.width ||
            it->fit.height != fit.height || it->fit.width4 != fit.width4) {
            continue;
        }
        std::optional<LayerImage> taken = std::move(it->image);
        m_fitBytes -= it->bytes;
        m_fits.erase(it);
        return taken;
    }
    return std::nullopt;
}

size_t PreparedImages::FitsKept() {
    std::lock_guard lock(m_lock);
    return m_fits.size();
}

size_t PreparedImages::TextsKept() {
    std::lock_guard lock(m_lock);
    return m_texts.size();
}

size_t PreparedImages::BitmapsKept() {
    std::lock_guard lock(m_lock);
    return m_bitmaps.size();
}
