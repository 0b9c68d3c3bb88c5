// A small concrete filter on CFrameTransformFilter for the tests: it copies the input picture into
// the output sample, keeps the sample's times and flags, and records what it saw.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#include "filter/frame_transform_filter.h"
#include "filter/video_format.h"

// {5E2D7A10-7C1B-4C0E-9A61-2B3C4D5E6F10}
QX_DEFINE_GUID(CLSID_QxCopyFilter, 0x5E2D7A10, 0x7C1B, 0x4C0E, 0x9A, 0x61, 0x2B, 0x3C, 0x4D, 0x5E,
               0x6F, 0x10);

class CCopyFilter : public CFrameTransformFilter {
  public:
    // A new filter with one reference owned by the caller.
    static CCopyFilter* Create(int outputBuffers = 3) {
        HRESULT hr = S_OK;
        auto* filter = new (std::nothrow) CCopyFilter(&hr, outputBuffers);
        if (filter == nullptr) return nullptr;
        if (FAILED(hr)) {
            delete filter;
            return nullptr;
        }
        filter->NonDelegatingAddRef();
        return filter;
    }

    // Transform returns this instead of copying when set.
    void ForceResult(std::optional<HRESULT> hr) { m_forced = hr; }
    void SetInterlaced(bool interlaced) { m_interlaced = interlaced; }
    // Replaces AdjustOutputGeometry's default.
    void SetAdjust(std::function<void(int*, int*, int*, int*)> adjust) {
        m_adjust = std::move(adjust);
    }

    int Transforms() const { return m_transforms; }
    int StartCount() const { return m_starts; }
    int StopCount() const { return m_stops; }
    // The input width Transform saw for each frame, read from the input pin's type at that time.
    std::vector<LONG> SeenInputWidths() {
        std::lock_guard lock(m_recordLock);
        return m_seenWidths;
    }
    // For each frame, whether its input sample carried a media type.
    std::vector<bool> SeenAttachedTypes() {
        std::lock_guard lock(m_recordLock);
        return m_seenAttached;
    }
    std::vector<HRESULT> OutputSampleResults() {
        std::lock_guard lock(m_recordLock);
        return m_outputResults;
    }

    // Open the protected parts the tests look at.
    using CFrameTransformFilter::m_csFrame;

  protected:
    HRESULT StartStreaming() override {
        ++m_starts;
        return CFrameTransformFilter::StartStreaming();
    }
    HRESULT StopStreaming() override {
        ++m_stops;
        return CFrameTransformFilter::StopStreaming();
    }
    void AdjustOutputGeometry(int* w, int* h, int* ax, int* ay) override {
        if (m_adjust) m_adjust(w, h, ax, ay);
    }
    BOOL IsOutputInterlaced() override { return m_interlaced; }

    HRESULT Transform(IMediaSample* pIn) override {
        ++m_transforms;
        BITMAPINFOHEADER inHeader{};
        GetBitmapInfoHeader(&InputPin()->CurrentMediaType(), &inHeader);
        AM_MEDIA_TYPE* attached = nullptr;
        const bool hasType = pIn->GetMediaType(&attached) == S_OK;
        DeleteMediaType(attached);
        {
            std::lock_guard lock(m_recordLock);
            m_seenWidths.push_back(inHeader.biWidth);
            m_seenAttached.push_back(hasType);
        }
        if (m_forced) return *m_forced;

        BYTE* in = nullptr;
        if (FAILED(pIn->GetPointer(&in)) || in == nullptr) return S_FALSE;
        IMediaSample* out = nullptr;
        HRESULT hr = GetOutputSample(m_outputGeometry.width, m_outputGeometry.height, &out);
        {
            std::lock_guard lock(m_recordLock);
            m_outputResults.push_back(hr);
        }
        if (FAILED(hr)) return hr;
        REFERENCE_TIME start = 0, stop = 0;
        if (SUCCEEDED(pIn->GetTime(&start, &stop))) out->SetTime(&start, &stop);
        out->SetSyncPoint(pIn->IsSyncPoint() == S_OK);
        if (pIn->IsDiscontinuity() == S_OK) out->SetDiscontinuity(TRUE);
        out->SetPreroll(pIn->IsPreroll() == S_OK);
        BYTE* dst = nullptr;
        out->GetPointer(&dst);
        const LONG length = std::min(pIn->GetActualDataLength(), out->GetSize());
        std::memcpy(dst, in, static_cast<size_t>(length));
        out->SetActualDataLength(length);
        hr = m_pOutput->Deliver(out);
        out->Release();
        return hr;
    }

  private:
    CCopyFilter(HRESULT* phr, int outputBuffers)
        : CFrameTransformFilter(NAME("CCopyFilter"), nullptr, phr, CLSID_QxCopyFilter,
                                outputBuffers) {}

    std::optional<HRESULT> m_forced;
    bool m_interlaced = false;
    std::function<void(int*, int*, int*, int*)> m_adjust;
    std::atomic<int> m_transforms{0};
    std::atomic<int> m_starts{0};
    std::atomic<int> m_stops{0};
    std::mutex m_recordLock;
    std::vector<LONG> m_seenWidths;
    std::vector<bool> m_seenAttached;
    std::vector<HRESULT> m_outputResults;
};
