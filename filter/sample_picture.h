// Whether a received sample really holds the picture its media type describes. Upstream filters
// decide a sample's data length; the frame path must not read a picture past it.
#pragma once

#include <optional>

#include "platform/dshow/interfaces.h"

// Bytes of a picture in the row layout the filter exchanges: |biHeight| rows of
// biWidth * biBitCount / 8 bytes without gaps. nullopt for a negative width or a size beyond LONG.
std::optional<LONG> PictureBytes(const BITMAPINFOHEADER& header);

// The sample's actual data length covers PictureBytes(header). FALSE for a null sample or a
// header whose size cannot be represented.
bool SampleHoldsPicture(IMediaSample* sample, const BITMAPINFOHEADER& header);
