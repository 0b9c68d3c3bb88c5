// FramePlan: what the frame path needs of the connection's media types, worked out when a type is
// set (under the frame lock) and only read per frame: the input picture's size and the bytes a
// sample must hold, the output's row stride, and the rule a downstream filter's class imposes.
// A frame then runs the routines negotiation chose without looking at a format block again.
#pragma once

#include "platform/dshow/media_type.h"
#include "platform/win32/hresult.h"

struct FramePlan {
    // The input: YUY2 at 16 bits per pixel is the only picture the WorkFrame's rows take. S_OK for
    // such a type; otherwise what every frame gets before it takes an output buffer:
    // E_UNEXPECTED without a readable bitmap header, VFW_E_TYPE_NOT_ACCEPTED for another subtype
    // or depth, S_FALSE (dropped, the stream goes on) for a picture whose size cannot be
    // represented.
    HRESULT inputState = E_UNEXPECTED;
    LONG inputWidth = 0;         // biWidth
    LONG inputHeight = 0;        // |biHeight|
    LONG inputPictureBytes = 0;  // what a sample must hold: rows of inputWidth * 2 bytes

    // The output rows are 2 * biWidth bytes apart in the output's current type; 0 when that type
    // gives no usable width, and then nothing is written.
    LONG outputStride = 0;

    // An Overlay Mixer downstream takes every sample as a discontinuity.
    bool everySampleDiscontinuous = false;
};

// The input half of `plan` for the input type `pmt`.
void PlanInput(const AM_MEDIA_TYPE* pmt, FramePlan* plan);
// The output rows of `plan` for the output type `pmt`.
void PlanOutput(const AM_MEDIA_TYPE* pmt, FramePlan* plan);
