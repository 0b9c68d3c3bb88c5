// A RecordingControl that offers ILayerPreparation, for tests of the hosts that prepare texts and
// bitmaps off the streaming thread.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "qxfilter/layer_preparation.h"
#include "tests/include/recording_control.h"

namespace qxrun::testing {

// A RecordingControl with ILayerPreparation whose preparations wait until the test opens the
// gate. The streaming thread's calls are recorded as RecordingControl records them; the
// preparer's, which come from another thread, in a list of their own.
class PreparingControl : public RecordingControl, public ILayerPreparation {
  public:
    // Without, the control is a RecordingControl: no ILayerPreparation.
    bool offersPreparation = true;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_ILayerPreparation && offersPreparation && ppv != nullptr) {
            *ppv = static_cast<ILayerPreparation*>(this);
            AddRef();
            return S_OK;
        }
        return RecordingControl::QueryInterface(riid, ppv);
    }
    // Counted without recording: the preparer's thread releases its reference.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
    ULONG STDMETHODCALLTYPE Release() override { return --m_refs; }

    // Recorded as the render it prepares when it is prepared.
    HRESULT STDMETHODCALLTYPE CaptureText(int index, const char* text, ULONG* capture) override {
        std::string what = "PrepareText(" + std::to_string(index) + ", ";
        if (text == nullptr) {
            what += "null";
        } else {
            what += '"';
            what += text;
            what += '"';
        }
        std::lock_guard lock(m_lock);
        m_captures.push_back(what + ")");
        *capture = ULONG(m_captures.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PrepareCapture(ULONG capture) override {
        std::string what;
        {
            std::lock_guard lock(m_lock);
            if (capture == 0 || capture > m_captures.size()) return S_FALSE;
            what = m_captures[capture - 1];
        }
        return Prepare(what);
    }
    HRESULT STDMETHODCALLTYPE PrepareImageFile(int slot, const char* path) override {
        return Prepare("PrepareImageFile(" + std::to_string(slot) + ", \"" + path + "\")");
    }
    // Numbered with the text captures, recorded as the fit it prepares.
    HRESULT STDMETHODCALLTYPE CaptureImageFit(int slot, const char* path, ULONG* capture) override {
        std::string what = "PrepareImageFit(" + std::to_string(slot) + ", ";
        if (path == nullptr) {
            what += "null";
        } else {
            what += '"';
            what += path;
            what += '"';
        }
        std::lock_guard lock(m_lock);
        m_captures.push_back(what + ")");
        *capture = ULONG(m_captures.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PrepareImageFit(ULONG capture) override {
        return PrepareCapture(capture);
    }

    void Open() {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    // Waits (a minute at most) until `count` preparations have begun.
    bool WaitForPreparations(size_t count) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::minutes(1),
                                  [&] { return m_prepared.size() >= count; });
    }
    std::vector<std::string> Prepared() {
        std::lock_guard lock(m_lock);
        return m_prepared;
    }
    ULONG References() const { return m_refs.load(); }

  private:
    HRESULT Prepare(std::string what) {
        std::unique_lock lock(m_lock);
        m_prepared.push_back(std::move(what));
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
        return S_OK;
    }

    std::atomic<ULONG> m_refs{1};
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
    std::vector<std::string> m_prepared;
    std::vector<std::string> m_captures;  // by capture number - 1
};

}  // namespace qxrun::testing
