#include "overlay/image_fit.h"

#include "kernels/fill.h"
#include "overlay/layer_image.h"

ImageFit FitImageSize(LONG bitmapWidth, LONG bitmapHeight, int32_t scale, FrameSize frame) {
    const double s = scale / 100.0;
    double w = static_cast<LONG>(bitmapWidth * s);
    double h = static_cast<LONG>(bitmapHeight * s);
    if (w > frame.width) {
        const double f = static_cast<double>(frame.width) / w;
        w = static_cast<LONG>(w * f);
        h = static_cast<LONG>(h * f);
    }
    if (h > frame.height) {
        const double f = static_cast<double>(frame.height) / h;
        w = static_cast<LONG>(w * f);
        h = static_cast<LONG>(h * f);
    }
    ImageFit fit;
    fit.width = static_cast<LONG>(w);
    fit.height = static_cast<LONG>(h);
    fit.width4 = static_cast<LONG>((int64_t(fit.width) + 3) / 4 * 4);
    return fit;
}

NearestFit PlanNearestFit(int32_t srcWidth, int32_t srcHeight, int32_t dstWidth,
                          int32_t dstHeight) {
    NearestFit plan;
    if (dstWidth <= 0 || dstHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) return plan;

    // The narrower side (relative to the target) fills the target; the other keeps the ratio.
    int64_t rows, cols;
    if (double(srcWidth) * dstHeight < double(srcHeight) * dstWidth) {
        rows = dstHeight;
        cols = static_cast<int64_t>(double(srcWidth) * dstHeight / srcHeight + 0.5);
    } else {
        cols = dstWidth;
        rows = static_cast<int64_t>(double(dstWidth) * srcHeight / srcWidth + 0.5);
    }
    cols = std::min<int64_t>(cols, dstWidth);
    rows = std::min<int64_t>(rows, dstHeight);
    // A picture that rounds to nothing leaves the target magenta (and its step undefined).
    if (rows <= 0 || cols <= 0) return plan;

    // 16.16 steps, accumulated in 64 bits: a step of a large shrink does not fit 32.
    const int64_t xstep = static_cast<int64_t>(65536.0 / (double(cols) / srcWidth));
    plan.ystep = static_cast<int64_t>(65536.0 / (double(rows) / srcHeight));
    // Indices are capped at the last column and row in case a step was rounded up.
    plan.columnMap.resize(static_cast<size_t>(cols));
    int64_t acc = 0;
    for (auto& column : plan.columnMap) {
        column = static_cast<int32_t>(std::min<int64_t>(acc >> 16, srcWidth - 1));
        acc += xstep;
    }
    plan.rows = rows;
    plan.cols = cols;
    plan.firstRow = (dstHeight - rows) / 2;
    plan.firstCol = (dstWidth - cols) / 2;
    plan.srcHeight = srcHeight;
    return plan;
}

void FitImageNearest(const uint32_t* src, int32_t srcWidth, int32_t srcHeight, uint32_t* dst,
                     int32_t dstWidth, int32_t dstHeight) {
    if (dstWidth <= 0 || dstHeight <= 0) return;
    FillRect32(dst, kImageKeyColor, dstWidth, dstHeight, dstWidth * 4);
    const NearestFit plan = PlanNearestFit(srcWidth, srcHeight, dstWidth, dstHeight);
    uint32_t* out = dst + plan.firstRow * int64_t(dstWidth) + plan.firstCol;
    for (int64_t r = 0; r < plan.rows; ++r, out += dstWidth) {
        const uint32_t* in = src + int64_t(plan.SourceRow(r)) * srcWidth;
        for (int64_t j = 0; j < plan.cols; ++j) out[j] = in[plan.columnMap[size_t(j)]];
    }
}
