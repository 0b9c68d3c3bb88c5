// An image slot in a running graph: when the picture size changes mid-stream, the shown slot is
// prepared again at the size that fits the new frame.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "tests/bmp/bmp_writer.h"
#include "tests/overlay/overlay_graph_fixture.h"

namespace {

TEST_F(OverlayGraph, ShownImageSlotFollowsAPictureSizeChange) {
    char name[] = "/tmp/qx-image-graph-XXXXXX";
    const std::filesystem::path dir = mkdtemp(name);
    const std::string path = (dir / "logo.bmp").string();
    ASSERT_TRUE(bmpwriter::Write24(
        path, 100, 50, [](int32_t x, int32_t y) { return uint32_t(x * 5 + y) & 0x0000FFFF; }));

    auto frames = RandomFrames(2, 64, 32);
    auto larger = RandomFrames(2, 200, 100, 7, 800000);
    larger[0].newType = std::make_shared<CMediaType>(MakeYuy2Type(200, 100));
    frames.insert(frames.end(), larger.begin(), larger.end());
    m_source->SetFrames(frames);
    ConnectAll(MakeYuy2Type(64, 32));

    IOverlayControl* control = m_filter->Control();
    ASSERT_EQ(control->LoadImageFile(0, path.c_str()), S_OK);
    ASSERT_EQ(control->RenderImage(0, true), S_OK);
    // 100 x 50 fitted into 64 x 32.
    EXPECT_EQ(m_filter->ImageSlot(0).Image().width, 64);
    EXPECT_EQ(m_filter->ImageSlot(0).Image().height, 32);

    RunToEnd();
    EXPECT_EQ(m_source->StreamResult(), S_OK);
    bool shown = false;
    EXPECT_EQ(control->IsImageShown(0, &shown), S_OK);
    EXPECT_TRUE(shown);
    // 200 x 100 holds the bitmap at its own size.
    EXPECT_EQ(m_filter->ImageSlot(0).Image().width, 100);
    EXPECT_EQ(m_filter->ImageSlot(0).Image().height, 50);
    std::filesystem::remove_all(dir);
}

}  // namespace
