/*
 * Derives the frame plan from the connection's media types: PlanInput validates the input type and
 * stores its width, absolute height and sample size along with a state HRESULT, and PlanOutput
 * derives the output row stride.
 */
#include "filter/frame_plan.h"

#include <cstdint>
#include <cstdlib>

#include "filter/sample_picture.h"
#include "filter/video_format.h"
#include "platform/dshow/uuids.h"

void PlanInput(const AM_MEDIA_TYPE* pmt, FramePlan* plan) {
    plan->inputWidth = plan->inputHeight = plan->inputPictureBytes = 0;
    BITMAPINFOHEADER header{};
    if (!GetBitmapInfoHeader(pmt, &header)) {
        plan->inputState = E_UNEXPECTED;
        return;
    }
    if (pmt->subtype != MEDIASUBTYPE_YUY2 || header.biBitCount != 16) {
        plan->inputState = VFW_E_TYPE_NOT_ACCEPTED;
        return;
    }
    const auto bytes = PictureBytes(header);
    // The absolute value of INT32_MIN does not fit in a LONG.
    if (!bytes || header.biHeight == INT32_MIN) {
        plan->inputState = S_FALSE;
        return;
    }
    plan->inputState = S_OK;
    plan->inputWidth = header.biWidth;
    plan->inputHeight = static_cast<LONG>(std::llabs(static_cast<int64_t>(header.biHeight)));
    plan->inputPictureBytes = *bytes;
}

void PlanOutput(const AM_MEDIA_TYPE* pmt, FramePlan* plan) {
    BITMAPINFOHEADER header{};
    const int64_t stride = GetBitmapInfoHeader(pmt, &header) ? 2 * int64_t{header.biWidth} : 0;
    // Example: a biWidth of 720 gives 1440, and a width of 0 or less gives 0.
    plan->outputStride = stride > 0 && stride <= INT32_MAX ? static_cast<LONG>(stride) : 0;
}
