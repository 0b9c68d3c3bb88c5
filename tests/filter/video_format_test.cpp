/*
 * Tests reading and writing picture geometry in media-type format blocks: width, positive height
 * and a picture aspect reduced to lowest terms. A parameterised suite reads it from
 * VIDEOINFOHEADER, VIDEOINFOHEADER2, the alternate VIDEOINFOHEADER2 format and MPEG-1 and MPEG-2
 * blocks, where a readable sequence header supplies the size. Refusals must return FALSE and zero
 * every output. Further tests cover the copied BITMAPINFOHEADER, the image-size rule,
 * WriteVideoGeometry read back through GetVideoGeometry, and whether a sample's actual length
 * covers a picture.
 */
#include "filter/video_format.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "filter/sample_picture.h"
#include "platform/dshow/allocator.h"
#include "tests/filter/format_blocks.h"

namespace {

// One named case for the suite: a factory for the format block and the geometry expected from it.
struct GeometryCase {
    std::string name;
    std::function<TestType()> make;
    VideoGeometry expected;
};

// Lets gtest print a case by its name instead of the struct's raw bytes in failure messages.
void PrintTo(const GeometryCase& c, std::ostream* os) {
    *os << c.name;
}

class GeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, ReadsGeometry) {
    TestType t = GetParam().make();
    // The outputs start at -1, so a reader that leaves one untouched fails the comparison.
    int w = -1, h = -1, ax = -1, ay = -1;
    ASSERT_TRUE(GetVideoGeometry(&t.mt, &w, &h, &ax, &ay));
    EXPECT_EQ((VideoGeometry{w, h, ax, ay}), GetParam().expected)
        << w << "x" << h << " " << ax << ":" << ay;
}

// Takes the bytes by value and returns a copy with one byte replaced, so the caller's sequence
// header stays unchanged.
std::vector<BYTE> Damaged(std::vector<BYTE> bytes, size_t index, BYTE value) {
    bytes[index] = value;
    return bytes;
}

// Aspects are reduced to lowest terms: 720 * 9 : 480 * 8 = 6480:3840 becomes 27:16, and a zero
// width turns 0:480 into 0:1, while 0:0 stays 0:0. MPEG-2 codes 1 and 7 give the picture size, so
// 720:480 becomes 3:2. The reserved MPEG-1 code 15 gives 352:240 = 22:15. A sequence header
// without its start code keeps the embedded header's values.
INSTANTIATE_TEST_SUITE_P(
    Formats, GeometryTest,
    ::testing::Values(
        GeometryCase{"VihNoPelsIsSquare", [] { return MakeVideoInfo(720, 576); }, {720, 576, 5, 4}},
        GeometryCase{
            "VihPelsPerMetre", [] { return MakeVideoInfo(720, 480, 8, 9); }, {720, 480, 27, 16}},
        GeometryCase{"VihOnePelsFieldZeroIsSquare",
                     [] { return MakeVideoInfo(720, 480, 8, 0); },
                     {720, 480, 3, 2}},
        GeometryCase{
            "TopDownHeightIsPositive", [] { return MakeVideoInfo(720, -480); }, {720, 480, 3, 2}},
        GeometryCase{"Vih2PictAspectReduced",
                     [] { return MakeVideoInfo2(720, 480, 32, 18); },
                     {720, 480, 16, 9}},
        GeometryCase{"Vih2NoAspectIsSquare",
                     [] { return MakeVideoInfo2(640, 480, 0, 9); },
                     {640, 480, 4, 3}},
        GeometryCase{"AlternateVih2Format",
                     [] { return MakeVideoInfo2(720, 576, 16, 9, FORMAT_VideoInfo2Alternate); },
                     {720, 576, 16, 9}},
        GeometryCase{
            "ZeroWidthGivesZeroToOne", [] { return MakeVideoInfo(0, 480); }, {0, 480, 0, 1}},
        GeometryCase{"ZeroPictureStaysZero", [] { return MakeVideoInfo(0, 0); }, {0, 0, 0, 0}},
        GeometryCase{"Mpeg1PelAspectCode8",
                     [] { return MakeMpeg(false, SequenceHeader(352, 288, 8)); },
                     {352, 288, 4, 3}},
        GeometryCase{"Mpeg1PelAspectCode3",  // 720 / 0.7031 + 0.5 = 1024.5 -> 1024
                     [] { return MakeMpeg(false, SequenceHeader(720, 576, 3)); },
                     {720, 576, 16, 9}},
        GeometryCase{"Mpeg1ReservedCode15IsSquare",
                     [] { return MakeMpeg(false, SequenceHeader(352, 240, 15)); },
                     {352, 240, 22, 15}},
        GeometryCase{"Mpeg2Code2",
                     [] { return MakeMpeg(true, SequenceHeader(704, 480, 2)); },
                     {704, 480, 4, 3}},
        GeometryCase{"Mpeg2Code3",
                     [] { return MakeMpeg(true, SequenceHeader(352, 288, 3)); },
                     {352, 288, 16, 9}},
        GeometryCase{"Mpeg2Code4",
                     [] { return MakeMpeg(true, SequenceHeader(720, 480, 4)); },
                     {720, 480, 221, 100}},
        GeometryCase{"Mpeg2Code1IsPictureSize",
                     [] { return MakeMpeg(true, SequenceHeader(720, 480, 1)); },
                     {720, 480, 3, 2}},
        GeometryCase{"Mpeg2Code7IsPictureSize",
                     [] { return MakeMpeg(true, SequenceHeader(1920, 1080, 7)); },
                     {1920, 1080, 16, 9}},
        GeometryCase{"Mpeg1ShortSequenceKeepsVih",
                     [] {
                         // Dropping the last byte leaves the sequence header incomplete, so the
                         // embedded header's 720x576 at 5:4 is kept.
                         auto seq = SequenceHeader(352, 288, 8);
                         seq.pop_back();
                         return MakeMpeg(false, seq);
                     },
                     {720, 576, 5, 4}},
        GeometryCase{"Mpeg2NoStartCodeKeepsVih2",
                     [] { return MakeMpeg(true, Damaged(SequenceHeader(352, 288, 3), 3, 0xB5)); },
                     {720, 576, 4, 3}}),
    [](const auto& info) { return info.param.name; });

// Outside blocks that cannot be read safely or whose values do not fit: FALSE and all zeros.
TEST(GeometryRefusals, RefusedWithZeroOutputs) {
    // Each case makes one block unreadable or unrepresentable. The cases are a format type with no
    // layout, a null pointer, and blocks a byte short of their header or of their sequence data.
    // They also include a huge declared sequence count, an overflowing pels-per-metre product, and
    // a height of INT_MIN.
    std::vector<std::pair<std::string, std::function<TestType()>>> cases = {
        {"FormatNone",
         [] {
             auto t = MakeVideoInfo(720, 480);
             t.mt.formattype = FORMAT_None;
             return t;
         }},
        {"NullBlock",
         [] {
             auto t = MakeVideoInfo(720, 480);
             t.mt.pbFormat = nullptr;
             return t;
         }},
        {"VihOneByteShort",
         [] {
             auto t = MakeVideoInfo(720, 480);
             t.Resize(sizeof(VIDEOINFOHEADER) - 1);
             return t;
         }},
        {"Vih2OneByteShort",
         [] {
             auto t = MakeVideoInfo2(720, 480);
             t.Resize(sizeof(VIDEOINFOHEADER2) - 1);
             return t;
         }},
        {"Mpeg1WithoutCountField",
         [] {
             auto t = MakeMpeg(false, {});
             t.Resize(t.block.size() - 1);
             return t;
         }},
        {"Mpeg1SequenceRunsPastBlock",
         [] {
             auto t = MakeMpeg(false, SequenceHeader(352, 288, 8));
             t.Resize(t.block.size() - 1);
             return t;
         }},
        {"Mpeg2SequenceCountHuge",
         [] {
             auto t = MakeMpeg(true, SequenceHeader(352, 288, 3));
             *t.As<DWORD>(116) = 0xFFFFFFF0u;
             return t;
         }},
        {"AspectProductOverflows", [] { return MakeVideoInfo(720, 480, 1, INT_MAX); }},
        {"HeightNotRepresentable", [] { return MakeVideoInfo(720, INT_MIN); }},
    };
    for (auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        TestType t = make();
        int w = -1, h = -1, ax = -1, ay = -1;
        EXPECT_FALSE(GetVideoGeometry(&t.mt, &w, &h, &ax, &ay));
        EXPECT_EQ((VideoGeometry{w, h, ax, ay}), VideoGeometry{});
    }
    // A null type is refused too, and zero is still written through every output pointer.
    int w = -1;
    EXPECT_FALSE(GetVideoGeometry(nullptr, &w, &w, &w, &w));
    EXPECT_EQ(w, 0);
}

TEST(BitmapInfoHeader, ReadsFromEachLayoutAndRefusesOthers) {
    // A readable layout must copy the whole embedded header byte for byte. A refusal must leave
    // the output untouched, which the marker width checks.
    auto check = [](TestType t, bool readable) {
        BITMAPINFOHEADER out{};
        out.biWidth = 12345;  // marks "untouched"
        EXPECT_EQ(GetBitmapInfoHeader(&t.mt, &out), readable);
        EXPECT_EQ(out.biWidth, readable ? t.Header().biWidth : 12345);
        if (readable) {
            EXPECT_EQ(std::memcmp(&out, &t.Header(), sizeof(out)), 0);
        }
    };
    check(MakeVideoInfo(720, 480), true);
    check(MakeVideoInfo2(640, 360), true);
    check(MakeMpeg(false, SequenceHeader(352, 288, 8)), true);
    check(MakeMpeg(true, {}), true);
    // The alternate layout is recognised for geometry only.
    check(MakeVideoInfo2(720, 576, 0, 0, FORMAT_VideoInfo2Alternate), false);
    auto none = MakeVideoInfo(720, 480);
    none.mt.formattype = FORMAT_None;
    check(none, false);
    auto shortVih = MakeVideoInfo(720, 480);
    // 48 bytes precede the bitmap header in a VIDEOINFOHEADER, so this block ends one byte before
    // the header does.
    shortVih.Resize(48 + sizeof(BITMAPINFOHEADER) - 1);
    check(shortVih, false);
    auto nullBlock = MakeVideoInfo2(720, 480);
    nullBlock.mt.pbFormat = nullptr;
    check(nullBlock, false);
    BITMAPINFOHEADER out{};
    EXPECT_FALSE(GetBitmapInfoHeader(nullptr, &out));
}

// The rule is bit count * width * height / 8, rounded down; for example, 16 * 720 * 576 / 8 =
// 829440.
TEST(ImageSizeRule, BitCountTimesAreaOverEight) {
    EXPECT_EQ(ImageSize(16, 720, 576), 829440u);
    EXPECT_EQ(ImageSize(16, 720, 480), 691200u);
    EXPECT_EQ(ImageSize(12, 3, 1), 4u);  // rows are not rounded up
    EXPECT_EQ(ImageSize(16, 0, 480), 0u);
    // 16 * 16383 * 8192 = 2147352576 bits, which is just under 2^31, is accepted. One more column
    // reaches 2^31 and is refused, so the limit falls on the bit count.
    EXPECT_EQ(ImageSize(16, 16383, 8192), 268419072u);
    EXPECT_EQ(ImageSize(16, 16384, 8192), std::nullopt);  // 2^31 bits
    EXPECT_EQ(ImageSize(16, -2, 480), std::nullopt);
    // Products beyond 64 bits are refused, not wrapped.
    EXPECT_EQ(ImageSize(65535, INT32_MAX, INT32_MAX), std::nullopt);
    EXPECT_EQ(ImageSize(0, INT32_MAX, INT32_MAX), 0u);
}

// Each geometry is written into a VIDEOINFOHEADER and a VIDEOINFOHEADER2 that both start at 8x8
// with pels 5:5, then read back. The write must also set biSizeImage by the image-size rule and
// set rcSource to the full picture.
TEST(WriteGeometry, ReadsBackWhatWasWritten) {
    const VideoGeometry geometries[] = {
        {720, 480, 3, 2}, {720, 480, 16, 9}, {640, 360, 16, 9}, {352, 288, 4, 3}, {2, 2, 1, 1}};
    for (const VideoGeometry& g : geometries) {
        SCOPED_TRACE(::testing::Message() << g.width << "x" << g.height);
        auto vih = MakeVideoInfo(8, 8, 5, 5);
        ASSERT_TRUE(WriteVideoGeometry(vih.get(), g));
        auto vih2 = MakeVideoInfo2(8, 8, 5, 5);
        ASSERT_TRUE(WriteVideoGeometry(vih2.get(), g));
        for (TestType* t : {&vih, &vih2}) {
            VideoGeometry back;
            ASSERT_TRUE(GetVideoGeometry(t->get(), &back));
            EXPECT_EQ(back, g);
            EXPECT_EQ(t->Header().biSizeImage, *ImageSize(16, g.width, g.height));
            // rcSource is the first member of both layouts, so offset 0 reads it from either.
            const RECT& source = *t->As<RECT>(0);
            EXPECT_EQ(source.right, g.width);
            EXPECT_EQ(source.bottom, g.height);
        }
    }
    // 720x480 at 3:2 in pels per metre: 720 * 2 and 480 * 3.
    auto vih = MakeVideoInfo(8, 8);
    ASSERT_TRUE(WriteVideoGeometry(vih.get(), VideoGeometry{720, 480, 3, 2}));
    EXPECT_EQ(vih.Header().biXPelsPerMeter, 1440);
    EXPECT_EQ(vih.Header().biYPelsPerMeter, 1440);
}

// 16384x8192 at 16 bits fails the image-size rule, and the block must come back byte for byte
// unchanged. A short block and an MPEG block are refused as well.
TEST(WriteGeometry, RefusesWithoutWriting) {
    auto vih = MakeVideoInfo(8, 8);
    const auto before = vih.block;
    EXPECT_FALSE(WriteVideoGeometry(vih.get(), VideoGeometry{16384, 8192, 2, 1}));
    EXPECT_EQ(vih.block, before);
    vih.Resize(sizeof(VIDEOINFOHEADER) - 1);
    EXPECT_FALSE(WriteVideoGeometry(vih.get(), VideoGeometry{16, 16, 1, 1}));
    auto mpeg = MakeMpeg(false, {});
    EXPECT_FALSE(WriteVideoGeometry(mpeg.get(), VideoGeometry{16, 16, 1, 1}));
}

}  // namespace

namespace {

// A single 128-byte buffer lets each case set any actual length up to 128 on the same sample.
TEST(SamplePicture, ActualLengthMustCoverThePicture) {
    CMemAllocator* allocator = CMemAllocator::Create();
    ASSERT_NE(allocator, nullptr);
    ALLOCATOR_PROPERTIES request{1, 128, 1, 0}, actual{};
    ASSERT_EQ(allocator->SetProperties(&request, &actual), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);
    IMediaSample* sample = nullptr;
    ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);

    struct Case {
        BITMAPINFOHEADER header;
        LONG actual;
        bool holds;
    };
    // The 8x4 header needs 64 bytes, so 63 falls short. A negative width is refused even with the
    // whole buffer.
    const Case cases[] = {
        {MakeHeader(8, 4), 64, true},
        {MakeHeader(8, 4), 63, false},
        {MakeHeader(8, -4), 64, true},  // top-down: the same number of rows
        {MakeHeader(-8, 4), 128, false},
        {MakeHeader(65536, 65536), 128, false},  // more bytes than a LONG holds
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.header.biWidth << "x" << c.header.biHeight << " " << c.actual);
        ASSERT_EQ(sample->SetActualDataLength(c.actual), S_OK);
        EXPECT_EQ(SampleHoldsPicture(sample, c.header), c.holds);
    }
    // An unrepresentable size comes back as nullopt instead of a wrapped value, and a null sample
    // never holds a picture.
    EXPECT_EQ(PictureBytes(MakeHeader(65536, 65536)), std::nullopt);
    EXPECT_FALSE(SampleHoldsPicture(nullptr, MakeHeader(8, 4)));
    sample->Release();
    allocator->Decommit();
    allocator->Release();
}

}  // namespace
