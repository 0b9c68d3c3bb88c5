// Video from a file through Wine's own file source and AVI splitter into the overlay filter.
#pragma once

// clip.avi (raw YUY2, made by ffmpeg) arrives frame for frame equal to clip.yuv (the same frames
// written raw by ffmpeg). The graph builder's own Connect joins splitter, filter and grabber; the
// filter's output is then disconnected and connected again before the run.
bool CheckAviThroughSystemSplitter(const wchar_t* aviPath, const wchar_t* rawPath);
