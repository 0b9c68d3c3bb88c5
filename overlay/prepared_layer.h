// CPreparedLayer: what a text layer and an image slot share. Each is drawn from a LayerImage that
// its render call prepares once; the frame only composites it while the shown flag is set. Every
// setter of how the layer looks goes through ChangeLook, which clears the shown flag: a stale image
// is never composited, and the layer stays hidden until the host renders it again.
//
// Not thread-safe by itself: the filter's settings lock (COverlayFilter::m_csSettings) guards every
// member, and every caller holds it (the control methods, the frame's compositing, the frame-buffer
// allocation).
#pragma once

#include <cstdint>
#include <utility>

#include "overlay/layer_image.h"

class CPreparedLayer {
  public:
    bool IsShown() const { return m_shown; }
    // Stops compositing the layer; its image stays until the next render or Discard.
    void Hide() { m_shown = false; }
    // The one way to show the layer: the renderer hands over its finished image. Returns the
    // image it replaces, for the caller to free where it likes (outside the lock).
    LayerImage Present(LayerImage image) {
        LayerImage old = std::exchange(m_image, std::move(image));
        m_shown = true;
        ++m_imageChanges;
        return old;
    }
    // Hides the layer and gives its image up (returned, as Present does).
    LayerImage Discard() {
        m_shown = false;
        ++m_imageChanges;
        return std::exchange(m_image, LayerImage{});
    }
    const LayerImage& Image() const { return m_image; }
    // How many times the look has changed: a render that began before a change is stale.
    uint64_t LookChanges() const { return m_lookChanges; }
    // How many times the image has been replaced or given up: whatever is made from the image
    // belongs to it while this count stays.
    uint64_t ImageChanges() const { return m_imageChanges; }

  protected:
    CPreparedLayer() = default;
    ~CPreparedLayer() = default;

    // Every setter of the layer's look: hide, then store.
    template <class T, class V>
    void ChangeLook(T& field, V&& value) {
        m_shown = false;
        ++m_lookChanges;
        field = std::forward<V>(value);
    }

    LayerImage m_image;

  private:
    bool m_shown = false;
    uint64_t m_lookChanges = 0;
    uint64_t m_imageChanges = 0;
};
