// Helpers of the compositor tests: frames and layers of test pixels, the expected result of a
// keyed region computed with the scalar kernels (convert, key, blend, convert back, untouched
// pairs kept), and a loop over the CPU tiers.
#pragma once

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kernels/c/kernels_c.h"
#include "kernels/cpu_features.h"
#include "kernels/kernel_table.h"
#include "overlay/compositors/compositors.h"
#include "overlay/layer_image.h"

namespace compositor_test {

// A W x H YUY2 frame inside guard bands: Target() draws into it, Picture() is what a compositor
// may change, and GuardsIntact() tells whether anything was written outside it.
class TestFrame {
  public:
    static constexpr size_t kGuard = 256;
    TestFrame(LONG width, LONG height, std::mt19937& rng)
        : width_(width), height_(height), bytes_(2 * kGuard + size_t(2 * width) * height) {
        for (BYTE& b : bytes_) b = static_cast<BYTE>(rng());
        guards_ = bytes_;
    }
    FrameTarget Target() { return {bytes_.data() + kGuard, width_, height_}; }
    std::vector<BYTE> Picture() const { return {bytes_.begin() + kGuard, bytes_.end() - kGuard}; }
    void SetPicture(const std::vector<BYTE>& picture) {
        std::memcpy(bytes_.data() + kGuard, picture.data(), picture.size());
    }
    bool GuardsIntact() const {
        return std::equal(bytes_.begin(), bytes_.begin() + kGuard, guards_.begin()) &&
               std::equal(bytes_.end() - kGuard, bytes_.end(), guards_.end() - kGuard);
    }
    LONG Width() const { return width_; }
    LONG Height() const { return height_; }

  private:
    LONG width_, height_;
    std::vector<BYTE> bytes_, guards_;
};

inline DWORD PixelAt(const BYTE* p, size_t i) {
    DWORD v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}
inline void SetPixel(BYTE* p, size_t i, DWORD v) {
    std::memcpy(p + 4 * i, &v, 4);
}

// A BGRA layer of random shapes: runs of the key, of random colours and of mixed pixels.
inline std::vector<BYTE> KeyedPixels(LONG width, LONG height, DWORD key, std::mt19937& rng) {
    std::vector<BYTE> pixels(size_t(4) * width * height);
    for (size_t i = 0; i < size_t(width) * height;) {
        const size_t run = std::min<size_t>(1 + rng() % 40, size_t(width) * height - i);
        const unsigned kind = rng() % 3;
        for (size_t j = i; j < i + run; ++j) {
            const bool keyed = kind == 0 || (kind == 2 && rng() % 2 == 0);
            SetPixel(pixels.data(), j, keyed ? key : static_cast<DWORD>(rng()) & 0x00FFFFFF);
        }
        i += run;
    }
    return pixels;
}

// A text layer's pixels (keyed with the text key; YUY2 for an opaque box), or an image slot's
// (keyed with the image key).
inline LayerPixels Layer(const std::vector<BYTE>& pixels, LONG width, LONG height,
                         bool yuy2 = false) {
    LayerPixels layer;
    layer.pixels = pixels.data();
    layer.width = width;
    layer.height = height;
    layer.yuy2 = yuy2;
    layer.key = kTextKeyColor;
    return layer;
}
inline LayerPixels ImageLayer(const std::vector<BYTE>& pixels, LONG width, LONG height) {
    LayerPixels layer = Layer(pixels, width, height);
    layer.key = kImageKeyColor;
    return layer;
}

// The columns of each row that are not the key (exact spans, as a renderer records them).
inline std::function<RowSpan(LONG)> KeyedCoverage(const std::vector<BYTE>& pixels, LONG width,
                                                  DWORD key) {
    return [&pixels, width, key](LONG row) {
        RowSpan range{width, -1};
        for (LONG x = 0; x < width; ++x) {
            if (PixelAt(pixels.data(), size_t(row) * width + x) == key) continue;
            range.first = std::min(range.first, x);
            range.last = x;
        }
        return range;
    };
}

// The expected picture after a keyed BGRA layer: the w x h pixels from layer pixel (lx, ly) over
// frame pixel (fx, fy), by the scalar kernels, region by region; a pair neither of whose layer
// pixels is drawn keeps its bytes.
inline void ExpectKeyedRegion(std::vector<BYTE>& picture, LONG W, const std::vector<BYTE>& layer,
                              LONG layerWidth, LONG fx, LONG fy, LONG lx, LONG ly, LONG w, LONG h,
                              DWORD key, LONG opacity) {
    std::vector<BYTE> keyed(size_t(4) * w * h), yuy2(size_t(2) * w * h);
    BYTE* region = picture.data() + (size_t(fy) * W + fx) * 2;
    const BYTE* source = layer.data() + (size_t(ly) * layerWidth + lx) * 4;
    Yuy2ToRgb32Rows_C(region, keyed.data(), region + ptrdiff_t{h} * 2 * W, 2 * W, 4 * w, 2 * w);
    std::vector<BYTE> blended = keyed;
    ColorKeyCopy_C(source, keyed.data(), 4 * (layerWidth - w), 0, w, h, key);
    if (opacity != 0) {
        BlendConstantAlpha_C(keyed.data(), blended.data(), w, h, opacity);
        keyed = blended;
    }
    Rgb32ToYuy2Rows_C(keyed.data(), yuy2.data(), 4 * w, 2 * w, w, h);
    for (LONG y = 0; y < h; ++y) {
        for (LONG k = 0; k < w / 2; ++k) {
            const BYTE* pair = source + (size_t(y) * layerWidth + 2 * k) * 4;
            if (PixelAt(pair, 0) == key && PixelAt(pair, 1) == key) continue;
            std::memcpy(region + size_t(y) * 2 * W + 4 * k, &yuy2[(size_t(y) * w + 2 * k) * 2], 4);
        }
    }
}

// Runs body once with the kernels of each tier this processor runs selected, then selects the
// process's own choice again.
inline void ForEachCpuTier(const std::function<void(const KernelTier&)>& body) {
    for (const KernelTier& tier : kKernelTiers) {
        if ((tier.features & DetectKernelFeatures()) != tier.features) continue;
        SetKernelMask(tier.features);
        body(tier);
    }
    ResetKernelMask();
}

}  // namespace compositor_test
