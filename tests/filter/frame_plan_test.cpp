// The frame plan read out of media types: what every frame gets for each kind of input type, the
// picture a sample must hold, and the output stride.
#include <gtest/gtest.h>

#include <climits>

#include "filter/frame_plan.h"
#include "tests/filter/format_blocks.h"

namespace {

// Each case runs PlanInput on a fresh FramePlan and checks the state and all three input fields.
// The first two cases both give 8 * 6 pixels at two bytes each, which is 96 bytes, and the
// top-down one reports its height as a positive 6.
TEST(FramePlan, InputTypeDecidesWhatEveryFrameGets) {
    struct Case {
        const char* name;
        TestType type;
        HRESULT state;
        LONG width, height, bytes;
    };
    TestType shortBlock = MakeVideoInfo(8, 6);
    shortBlock.Resize(sizeof(VIDEOINFOHEADER) - 1);
    TestType noBlock = MakeVideoInfo(8, 6);
    noBlock.Resize(0);
    // Three failure states are told apart. A readable block of another subtype or depth gives
    // VFW_E_TYPE_NOT_ACCEPTED, and a short or empty block gives E_UNEXPECTED. Dimensions that
    // cannot form a picture give S_FALSE: a negative width, 65536 * 65536 * 2 = 2^33 bytes, or a
    // height of INT_MIN, whose magnitude no int holds.
    const Case cases[] = {
        {"YUY2 8x6", MakeVideoInfo(8, 6), S_OK, 8, 6, 96},
        {"top-down", MakeVideoInfo(8, -6), S_OK, 8, 6, 96},
        {"VIDEOINFOHEADER2", MakeVideoInfo2(720, 576), S_OK, 720, 576, 720 * 576 * 2},
        {"another subtype", MakeVideoInfo(8, 6, 0, 0, MEDIASUBTYPE_RGB32, 16),
         VFW_E_TYPE_NOT_ACCEPTED, 0, 0, 0},
        {"another depth", MakeVideoInfo(8, 6, 0, 0, MEDIASUBTYPE_YUY2, 24), VFW_E_TYPE_NOT_ACCEPTED,
         0, 0, 0},
        {"short block", shortBlock, E_UNEXPECTED, 0, 0, 0},
        {"no block", noBlock, E_UNEXPECTED, 0, 0, 0},
        {"negative width", MakeVideoInfo(-8, 6), S_FALSE, 0, 0, 0},
        {"beyond 32 bits", MakeVideoInfo(65536, 65536), S_FALSE, 0, 0, 0},
        {"height INT_MIN", MakeVideoInfo(0, INT_MIN), S_FALSE, 0, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        FramePlan plan;
        plan.inputState = S_OK;
        // Every failing case expects zeros in these fields, so the plan must never keep a former
        // type's sizes.
        plan.inputWidth = plan.inputHeight = plan.inputPictureBytes = 77;  // from a former type
        PlanInput(&k.type.mt, &plan);
        EXPECT_EQ(plan.inputState, k.state);
        EXPECT_EQ(plan.inputWidth, k.width);
        EXPECT_EQ(plan.inputHeight, k.height);
        EXPECT_EQ(plan.inputPictureBytes, k.bytes);
    }
    // A null type is treated like a missing block.
    FramePlan plan;
    PlanInput(nullptr, &plan);
    EXPECT_EQ(plan.inputState, E_UNEXPECTED);
}

TEST(FramePlan, OutputStrideIsTwiceTheOutputWidth) {
    struct Case {
        LONG width;
        LONG stride;
    };
    // The stride is width * 2 bytes, so 8 gives 16 and 720 gives 1440. A negative width gives 0,
    // and so does INT_MAX, whose double overflows a LONG.
    const Case cases[] = {{8, 16}, {720, 1440}, {0, 0}, {-8, 0}, {INT_MAX, 0}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.width);
        TestType type = MakeVideoInfo(8, 6);
        type.As<VIDEOINFOHEADER>()->bmiHeader.biWidth = k.width;
        FramePlan plan;
        plan.outputStride = 99;
        PlanOutput(&type.mt, &plan);
        EXPECT_EQ(plan.outputStride, k.stride);
    }
    FramePlan plan;
    PlanOutput(nullptr, &plan);
    EXPECT_EQ(plan.outputStride, 0);
}

}  // namespace
