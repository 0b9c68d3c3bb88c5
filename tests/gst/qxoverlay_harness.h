// qxoverlay between GstHarness's test pads: YUY2 frames in, the element's output frames back, and
// its properties, signal and bus messages in reach. The element is registered statically from
// the element library, once per process.
#pragma once

#include <gst/check/gstharness.h>
#include <gst/gst.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "gst/qxoverlay.h"

namespace qxgst_test {

using Frame = std::vector<uint8_t>;

inline void RegisterOnce() {
    static const bool registered = [] {
        gst_init(nullptr, nullptr);
        return gst_qx_overlay_register(nullptr) != FALSE;
    }();
    ASSERT_TRUE(registered);
}

// `count` frames of random YUY2 bytes.
inline std::vector<Frame> RandomFrames(int count, int width, int height, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::vector<Frame> frames(static_cast<size_t>(count));
    for (Frame& frame : frames) {
        frame.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 2);
        for (uint8_t& b : frame) b = static_cast<uint8_t>(random());
    }
    return frames;
}

// A packed YUY2 frame's rows `stride` bytes apart, the padding after each row filled with `fill`.
inline Frame PadRows(const Frame& packed, int width, int height, int stride, uint8_t fill) {
    const size_t rowBytes = static_cast<size_t>(width) * 2;
    Frame padded(static_cast<size_t>(stride) * static_cast<size_t>(height), fill);
    for (size_t y = 0; y < static_cast<size_t>(height); ++y) {
        std::memcpy(&padded[y * static_cast<size_t>(stride)], &packed[y * rowBytes], rowBytes);
    }
    return padded;
}

class OverlayHarness {
  public:
    OverlayHarness() {
        RegisterOnce();
        m_harness = gst_harness_new("qxoverlay");
        // The bus collects the element's messages for the tests that look at them.
        m_bus = gst_bus_new();
        gst_element_set_bus(m_harness->element, m_bus);
    }
    ~OverlayHarness() {
        gst_harness_teardown(m_harness);
        gst_object_unref(m_bus);
    }
    OverlayHarness(const OverlayHarness&) = delete;
    OverlayHarness& operator=(const OverlayHarness&) = delete;

    GstElement* Element() { return m_harness->element; }
    GstHarness* Harness() { return m_harness; }
    GstBus* Bus() { return m_bus; }

    void SetCaps(int width, int height, const char* format = "YUY2", int fps = 25) {
        gst_harness_set_src_caps_str(
            m_harness,
            ("video/x-raw, format=" + std::string(format) + ", width=" + std::to_string(width) +
             ", height=" + std::to_string(height) + ", framerate=" + std::to_string(fps) + "/1")
                .c_str());
        m_frameIndex = 0;
    }

    // Sets a property from its text form, as gst-launch-1.0 does.
    void Set(const char* name, const char* value) {
        gst_util_set_object_arg(G_OBJECT(m_harness->element), name, value);
    }

    std::string Command(const std::string& line) {
        gchar* reply = nullptr;
        g_signal_emit_by_name(m_harness->element, "command", line.c_str(), &reply);
        std::string text = reply != nullptr ? reply : "<null>";
        g_free(reply);
        return text;
    }

    // Wraps one frame in a buffer timestamped at 25 frames a second.
    GstBuffer* NewBuffer(const Frame& frame) {
        GstBuffer* buffer = gst_buffer_new_memdup(frame.data(), frame.size());
        GST_BUFFER_PTS(buffer) = m_frameIndex * GST_SECOND / 25;
        GST_BUFFER_DURATION(buffer) = GST_SECOND / 25;
        ++m_frameIndex;
        return buffer;
    }

    // Pushes one frame and returns the flow result.
    GstFlowReturn PushOnly(const Frame& frame) {
        return gst_harness_push(m_harness, NewBuffer(frame));
    }

    // How a frame is handed over: a buffer only the element holds, which it may draw on, or one
    // the sender still holds (as a parser or a tee does), which it must leave as it is.
    enum class Handover { kWritable, kHeld };

    // Pushes one frame and returns the frame that came out.
    Frame Push(const Frame& frame, Handover handover = Handover::kWritable) {
        GstBuffer* in = NewBuffer(frame);
        if (handover == Handover::kHeld) gst_buffer_ref(in);
        EXPECT_EQ(gst_harness_push(m_harness, in), GST_FLOW_OK);
        if (handover == Handover::kHeld) {
            EXPECT_EQ(Bytes(in), frame) << "the element wrote into a frame held upstream";
            gst_buffer_unref(in);
        }
        GstBuffer* out = gst_harness_pull(m_harness);
        if (out == nullptr) return {};
        Frame bytes = Bytes(out);
        gst_buffer_unref(out);
        return bytes;
    }

    static Frame Bytes(GstBuffer* buffer) {
        Frame bytes(gst_buffer_get_size(buffer));
        gst_buffer_extract(buffer, 0, bytes.data(), bytes.size());
        return bytes;
    }

  private:
    GstHarness* m_harness = nullptr;
    GstBus* m_bus = nullptr;
    int64_t m_frameIndex = 0;
};

}  // namespace qxgst_test
