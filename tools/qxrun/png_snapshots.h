// PNG snapshots of every Nth frame, converted from YUY2 to RGB with the filter's own kernel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/qxrun/video_format.h"

namespace qxrun {

// Writes a width x height BGRA picture (alpha ignored) as an 8-bit RGB PNG; "" or the error.
std::string WritePngBgra(const std::string& path, int width, int height, const uint8_t* bgra);

// Converts a YUY2 frame to BGRA (A = 255), width * height * 4 bytes.
std::vector<uint8_t> Yuy2FrameToBgra(const Frame& frame, int width, int height);

class PngSnapshots {
  public:
    // Frames 0, every, 2 * every ... go to dir/frame-NNNNNN.png; the folder is made if needed.
    PngSnapshots(std::string dir, int every);
    // Makes the folder if it is not there yet; false with Error() set when it cannot be made.
    // Offer calls it too; a host calls it first so that a bad folder stops the run before it
    // starts.
    bool CreateFolder();
    // True when frame `index` is one to snapshot.
    bool Due(int64_t index) const { return m_every > 0 && index % m_every == 0; }
    // Writes `frame` if its index is due; false with Error() set when it could not be written.
    bool Offer(int64_t index, const Frame& frame, const VideoFormat& format);
    const std::string& Error() const { return m_error; }
    int64_t Written() const { return m_written; }
    static std::string FileName(int64_t index);

  private:
    std::string m_dir;
    int m_every;
    bool m_dirReady = false;
    int64_t m_written = 0;
    std::string m_error;
};

}  // namespace qxrun
