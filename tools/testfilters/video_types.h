// Building and reading the YUY2 video media types the test filters work with.
#pragma once

#include "platform/dshow/cmedia_type.h"

// YUY2 video of width x height with a VIDEOINFOHEADER (or VIDEOINFOHEADER2 with aspect
// width:height) block; biSizeImage = 2 * width * |height|.
CMediaType MakeYuy2Type(LONG width, LONG height, bool videoInfo2 = false,
                        REFERENCE_TIME avgTimePerFrame = 400000);

// The bitmap header of a VIDEOINFOHEADER or VIDEOINFOHEADER2 block, or null when the type has
// neither or its block is too short to hold one.
const BITMAPINFOHEADER* VideoBitmapHeader(const AM_MEDIA_TYPE& mt);

// Bytes one sample of this type needs: the bitmap header's biSizeImage (or its computed size when
// 0), else lSampleSize for fixed-size samples, else 0.
LONG SampleBytesFor(const AM_MEDIA_TYPE& mt);

// Video, YUY2, and a block that holds a whole VIDEOINFOHEADER or VIDEOINFOHEADER2.
bool IsYuy2Video(const AM_MEDIA_TYPE& mt);
