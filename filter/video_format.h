// The filter's vocabulary of uncompressed video: reading the bitmap header and the picture geometry
// out of a media type, the image-size rule, and the rule by which geometry is written into the
// format blocks the filter proposes or rewrites (so that GetVideoGeometry reads back what was
// written). Free functions without state.
//
// Format blocks come from other filters and are outside input: every reader checks pbFormat and
// cbFormat against the structure the format type names before it reads anything.
#pragma once

#include <optional>

#include "filter/video_geometry.h"
#include "platform/dshow/media_type.h"

// FourCC "YUY2" as it stands in biCompression.
inline constexpr DWORD kFourCcYuy2 = 0x32595559;

// Copies the 40-byte bitmap header out of the format block (VIDEOINFOHEADER and MPEG1VIDEOINFO at
// offset 48, VIDEOINFOHEADER2 and MPEG2VIDEOINFO at 72). FALSE, with `out` untouched, for a null
// type or block, another format type, or a block shorter than its structure.
bool GetBitmapInfoHeader(const AM_MEDIA_TYPE* pmt, BITMAPINFOHEADER* out);

// The type's format type is FORMAT_VideoInfo or FORMAT_VideoInfo2 and its block holds the whole
// structure: the two layouts the filter's pins carry.
bool HasVideoInfoBlock(const AM_MEDIA_TYPE* pmt);

// Picture width, height (positive) and aspect ratio in lowest terms. All outputs are 0 when it
// returns FALSE: an unknown format type, a null or short block, an MPEG sequence header that runs
// past the block, or a geometry whose values do not fit in 32 bits.
bool GetVideoGeometry(const AM_MEDIA_TYPE* pmt, int* width, int* height, int* aspectX,
                      int* aspectY);
bool GetVideoGeometry(const AM_MEDIA_TYPE* pmt, VideoGeometry* geometry);

// The image-size rule: (bitCount * width * height) >> 3, rows not rounded up. nullopt when a
// dimension is negative or the product does not fit in int32 (such a picture cannot be described).
std::optional<DWORD> ImageSize(int bitCount, int width, int height);

// The image size of the picture a bitmap header describes (|biHeight| rows).
std::optional<DWORD> HeaderImageSize(const BITMAPINFOHEADER& header);

// Writes geometry into a format block: the size fields of the bitmap header (biWidth, biHeight
// positive, biSizeImage by the image-size rule for the header's biBitCount) and the aspect ratio in
// the block's own terms (pels per metre for VIDEOINFOHEADER, picture aspect for VIDEOINFOHEADER2).
// FALSE, with nothing written, when the image size does not fit.
bool WriteVideoGeometry(VIDEOINFOHEADER* vih, const VideoGeometry& geometry);
bool WriteVideoGeometry(VIDEOINFOHEADER2* vih2, const VideoGeometry& geometry);

// The same for a media type whose format type is FORMAT_VideoInfo or FORMAT_VideoInfo2 and whose
// block is large enough; also sets rcSource and rcTarget to the picture. FALSE, with nothing
// written, for any other type or a size that does not fit.
bool WriteVideoGeometry(AM_MEDIA_TYPE* pmt, const VideoGeometry& geometry);
