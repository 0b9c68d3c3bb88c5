// Video in and out: Y4M and raw YUY2 readers and writers, and the moving test patterns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/qxrun/stream_fixture.h"
#include "tools/qxrun/raw_yuy2.h"
#include "tools/qxrun/test_pattern.h"
#include "tools/qxrun/y4m_reader.h"
#include "tools/qxrun/y4m_writer.h"
#include "tools/qxrun/yuv_planes.h"

namespace qxrun {
namespace {

using testing::PipeInput;
using testing::TempDir;

std::vector<Frame> PatternFrames(const std::string& name, const VideoFormat& format, int count) {
    std::string error;
    auto pattern = TestPattern::Create(name, format, count, &error);
    // If the pattern cannot be made, the failure is reported with its error and the loop below
    // never reads, so the caller gets an empty vector.
    EXPECT_NE(pattern, nullptr) << error;
    std::vector<Frame> frames;
    // One Frame is reused for every read; push_back copies it, so each stored frame keeps its own
    // bytes.
    Frame frame;
    while (pattern && pattern->Read(&frame) == ReadResult::kFrame) frames.push_back(frame);
    return frames;
}

// Reads until the end or an error; returns the frames and the final result.
ReadResult ReadAllFrames(VideoSource& source, std::vector<Frame>* frames) {
    Frame frame;
    for (;;) {
        const ReadResult r = source.Read(&frame);
        // Both kEnd and kError end the loop; callers tell them apart by the returned value, and
        // every frame read before the stop stays in the vector.
        if (r != ReadResult::kFrame) return r;
        frames->push_back(frame);
    }
}

// Only the size is set; every other field keeps VideoFormat's defaults, which the header cases
// below compare against.
VideoFormat Format(int w, int h) {
    VideoFormat f;
    f.width = w;
    f.height = h;
    return f;
}

TEST(Y4m, RoundTripThroughFileAndPipeKeepsPixelsRateAspectAndInterlace) {
    VideoFormat format = Format(32, 16);
    // A rate that is not a whole number checks that both of its parts survive the round trip.
    format.frameRate = {30000, 1001};
    format.pixelAspect = {16, 15};
    format.interlace = 't';
    const std::vector<Frame> frames = PatternFrames("gradient", format, 3);

    TempDir dir;
    const std::string path = dir.File("clip.y4m");
    std::string error;
    {
        Y4mWriter writer(OutputStream::Open(path, &error), format);
        for (const Frame& f : frames) ASSERT_TRUE(writer.Write(f)) << writer.Error();
        ASSERT_TRUE(writer.Finish()) << writer.Error();
    }
    const std::string bytes = testing::ReadAll(path);
    // Only the first line is compared: substr runs from 0 to one past the first newline. C422 is
    // written although the chroma was never set here.
    EXPECT_EQ(bytes.substr(0, bytes.find('\n') + 1),
              "YUV4MPEG2 W32 H16 F30000:1001 It A16:15 C422\n");

    // The same bytes go through a file and through a pipe; the pipe case fails if the reader
    // seeks.
    for (bool viaPipe : {false, true}) {
        SCOPED_TRACE(viaPipe ? "pipe" : "file");
        auto reader =
            Y4mReader::Open(viaPipe ? PipeInput(bytes) : InputStream::Open(path, &error), &error);
        ASSERT_NE(reader, nullptr) << error;
        // Format equality covers rate, aspect and interlace, so all three must come back from the
        // header.
        EXPECT_EQ(reader->Format(), format);
        std::vector<Frame> back;
        EXPECT_EQ(ReadAllFrames(*reader, &back), ReadResult::kEnd) << reader->Error();
        EXPECT_EQ(back, frames);
    }
}

TEST(Y4m, PlanesBecomePackedYuy2) {
    // 4x1 picture: Y plane 10 11 12 13, U plane 20 21, V plane 30 31.
    const std::string bytes =
        std::string("YUV4MPEG2 W4 H1 F25:1 C422\nFRAME\n") + "\x0A\x0B\x0C\x0D\x14\x15\x1E\x1F";
    std::string error;
    auto reader = Y4mReader::Open(PipeInput(bytes), &error);
    ASSERT_NE(reader, nullptr) << error;
    Frame frame;
    ASSERT_EQ(reader->Read(&frame), ReadResult::kFrame);
    // Packed YUY2 runs Y U Y V per pixel pair: pixels 0 and 1 share U 20 and V 30, pixels 2 and 3
    // share U 21 and V 31.
    EXPECT_EQ(frame, (Frame{10, 20, 11, 30, 12, 21, 13, 31}));
}

// Each header must parse with an empty error and give exactly the expected format: fields may come
// in any order, the chroma tag is kept as written, and X fields are kept in their order.
TEST(Y4m, HeaderSpellingsAndDefaults) {
    struct Case {
        const char* header;
        VideoFormat expected;
    };
    // `tag` with its layout, and the X fields.
    const auto with = [](VideoFormat f, Chroma chroma, const char* tag,
                         std::vector<std::string> extensions = {}) {
        // f is taken by value, so each case gets its own copy of base or pal.
        f.chroma = chroma;
        f.chromaTag = tag;
        f.extensions = std::move(extensions);
        return f;
    };
    // The first case shows that plain C422 leaves Format(4, 2) as it is, and the second, whose
    // F25:1 still matches base, shows that 25:1 is the default rate.
    VideoFormat base = Format(4, 2);
    VideoFormat pal = base;
    pal.frameRate = {25, 1};
    pal.pixelAspect = {0, 0};
    // The header's A0:0 is kept as 0:0, not replaced by a default.
    pal.interlace = 'b';
    const Case cases[] = {
        {"YUV4MPEG2 W4 H2 C422", base},
        {"YUV4MPEG2 C422jpeg H2 W4 F25:1", with(base, Chroma::k422, "422jpeg")},
        {"YUV4MPEG2 W4 H2 C422mpeg2 XYSCSS=422 XCOLORRANGE=LIMITED",
         with(base, Chroma::k422, "422mpeg2", {"XYSCSS=422", "XCOLORRANGE=LIMITED"})},
        {"YUV4MPEG2 W4 H2 C422paldv F25:1 A0:0 Ib", with(pal, Chroma::k422, "422paldv")},
        {"YUV4MPEG2 W4 H2 C422p Ip", with(base, Chroma::k422, "422p")},
        // No C field is 4:2:0, and the output leaves it out too.
        {"YUV4MPEG2 W4 H2", with(base, Chroma::k420, "")},
        {"YUV4MPEG2 W4 H2 C420jpeg XYSCSS=420JPEG XCOLORRANGE=FULL",
         with(base, Chroma::k420, "420jpeg", {"XYSCSS=420JPEG", "XCOLORRANGE=FULL"})},
        {"YUV4MPEG2 W4 H2 C420paldv", with(base, Chroma::k420, "420paldv")},
        {"YUV4MPEG2 W4 H2 C420mpeg2", with(base, Chroma::k420, "420mpeg2")},
        {"YUV4MPEG2 W4 H2 C420", with(base, Chroma::k420, "420")},
        {"YUV4MPEG2 W4 H2 C444 XYSCSS=444", with(base, Chroma::k444, "444", {"XYSCSS=444"})},
        {"YUV4MPEG2 W4 H2 Cmono X", with(base, Chroma::kMono, "mono", {"X"})},
    };
    // A fresh f for each case, so nothing parsed in one case carries over to the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        VideoFormat f;
        EXPECT_EQ(ParseY4mHeader(c.header, &f), "");
        EXPECT_EQ(f, c.expected);
    }
}

TEST(Y4m, BadHeadersAreRefusedWithTheReason) {
    struct Case {
        std::string stream;
        const char* message;
    };
    // Messages begin with "pipe", the name PipeInput gives its stream; the 70000-byte cases pass
    // 60000 bytes, so they arrive from memory rather than a pipe. The size limit: YUY2 takes 16
    // bits a pixel, so 32768 x 4096 = 134217728 pixels would need 2^31 bits, one pixel too many.
    const Case cases[] = {
        {"", "pipe: empty input"},
        {"YUV4MPEG2 W32 H16 C422", "pipe: header line 1 has no end (input ended"},
        {"YUV4MPEG2 W32 H16 " + std::string(70000, 'X') + "\n", "has no end within 65536 bytes"},
        {"YUV4MPEG W32 H16 C422\n", "not a Y4M stream"},
        {"YUV4MPEG2X W32 H16 C422\n", "not a Y4M stream"},
        {"YUV4MPEG2 H16 C422\n", "no width (W) field"},
        {"YUV4MPEG2 W32 C422\n", "no height (H) field"},
        // Deeper or other layouts: the ffmpeg option that gives one qxrun reads.
        {"YUV4MPEG2 W32 H16 C422p10\n", "C422p10 is 10-bit video; qxrun reads 8-bit"},
        {"YUV4MPEG2 W32 H16 C420p12\n",
         "12-bit video; qxrun reads 8-bit 4:2:0, 4:2:2, 4:4:4 or "
         "mono (convert with ffmpeg's -pix_fmt yuv420p)"},
        {"YUV4MPEG2 W32 H16 C444p16\n",
         "16-bit video; qxrun reads 8-bit 4:2:0, 4:2:2, 4:4:4 "
         "or mono (convert with ffmpeg's -pix_fmt yuv444p)"},
        {"YUV4MPEG2 W32 H16 Cmono16\n",
         "16-bit video; qxrun reads 8-bit 4:2:0, 4:2:2, 4:4:4 or "
         "mono (convert with ffmpeg's -pix_fmt gray)"},
        {"YUV4MPEG2 W32 H16 C411\n", "C411 is not a layout qxrun reads"},
        {"YUV4MPEG2 W32 H16 C444alpha\n", "-pix_fmt yuv444p"},
        // Header bytes are shown escaped, never raw.
        {"YUV4MPEG2 W3\x1b[2J H16 C422\n", "bad width field \"W3?[2J\""},
        {"YUV4MPEG2 W32 H16 C4\xff\x01\n", "colour space C4?? is not a layout"},
        {"YUV4MPEG2 W31 H16 C422\n", "width 31 is odd"},
        {"YUV4MPEG2 W0 H16 C422\n", "not positive"},
        {"YUV4MPEG2 W-32 H16 C422\n", "bad width field \"W-32\""},
        {"YUV4MPEG2 W32 Habc C422\n", "bad height field"},
        {"YUV4MPEG2 W9999999999 H16 C422\n", "bad width field"},
        {"YUV4MPEG2 W999999998 H999999998 C422\n", "larger than 32768 pixels a side"},
        // The filter's own limit: a YUY2 frame whose size in bits fits 31 bits.
        {"YUV4MPEG2 W32768 H4096 C422\n", "too large: the filter takes at most 134217727 pixels"},
        {"YUV4MPEG2 W32 H16 F25:0 C422\n", "bad frame rate field \"F25:0\""},
        {"YUV4MPEG2 W32 H16 F25 C422\n", "bad frame rate field"},
        {"YUV4MPEG2 W32 H16 A1:0 C422\n", "bad aspect ratio field"},
        {"YUV4MPEG2 W32 H16 Ix C422\n", "bad interlace field"},
    };
    for (const Case& c : cases) {
        // Only the first 60 characters are traced, so the long cases stay readable.
        SCOPED_TRACE(c.stream.substr(0, 60));
        std::string error;
        EXPECT_EQ(Y4mReader::Open(PipeInput(c.stream), &error), nullptr);
        // The error need only contain the message, so each case gives just the telling fragment.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(Y4m, FrameFaultsDeliverEveryEarlierFrame) {
    const std::string header = "YUV4MPEG2 W4 H2 F25:1 C422\n";
    // A 4x2 4:2:2 frame is 8 Y, 4 U and 4 V bytes, 16 in all; the 27-byte header plus one 22-byte
    // good frame puts the second FRAME line at byte 49, the offset the third case's message names.
    const std::string good = "FRAME\n" + std::string(16, '\x50');
    struct Case {
        std::string tail;
        size_t framesBefore;
        const char* message;  // nullptr: the stream ends cleanly
    };
    const Case cases[] = {
        {good + good, 2, nullptr},
        {good + "FRAME Ixyz XSOMETHING\n" + std::string(16, 'a'), 2, nullptr},
        {good + "FRAME\n" + std::string(9, 'a'), 1,
         "frame 2 (at byte 49): frame cut short: 9 of 16"},
        {good + "FRAME\n", 1, "frame cut short: 0 of 16 bytes"},
        {good + "FRAME", 1, "FRAME line has no end"},
        {good + "FRAMES\n", 1, "expected a FRAME line, found \"FRAMES\""},
        {good + "\x01garbage\n", 1, "expected a FRAME line, found \"?garbage\""},
        {good + std::string(70000, 'F'), 1, "FRAME line has no end within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail.substr(good.size(), 30));
        std::string error;
        auto reader = Y4mReader::Open(PipeInput(header + c.tail), &error);
        ASSERT_NE(reader, nullptr) << error;
        std::vector<Frame> frames;
        const ReadResult r = ReadAllFrames(*reader, &frames);
        EXPECT_EQ(frames.size(), c.framesBefore);
        // A null message means the stream must end with kEnd and no error.
        if (c.message == nullptr) {
            EXPECT_EQ(r, ReadResult::kEnd) << reader->Error();
        } else {
            EXPECT_EQ(r, ReadResult::kError);
            EXPECT_NE(reader->Error().find(c.message), std::string::npos) << reader->Error();
            // Every frame fault starts with the source name and the word frame, so the message
            // always says which frame failed.
            EXPECT_EQ(reader->Error().rfind("pipe: frame ", 0), 0u) << reader->Error();
        }
    }
}

// Converting in two row bands at once gives the very bytes of one band, both ways, for every
// layout, progressive and per field, over heights that split unevenly.
TEST(PlanarConverter, TwoBandsEqualOne) {
    // A fixed seed makes each failure repeat on the next run.
    std::mt19937 random(5);
    for (const Chroma chroma : {Chroma::k420, Chroma::k422, Chroma::k444, Chroma::kMono}) {
        for (const char interlace : {'p', 't'}) {
            // Heights 9 and 37 are odd, so the two bands cannot be the same size.
            for (const auto& [w, h] : {std::pair{2, 8}, {18, 9}, {64, 12}, {130, 37}, {96, 44}}) {
                SCOPED_TRACE(std::to_string(int(chroma)) + interlace + " " + std::to_string(w) +
                             "x" + std::to_string(h));
                VideoFormat f = Format(w, h);
                f.chroma = chroma;
                f.interlace = interlace;
                // PlanarFrameBytes gives the planar size for each layout; YUY2 is always 2 bytes a
                // pixel.
                std::vector<uint8_t> planes(PlanarFrameBytes(chroma, w, h)),
                    yuy2(size_t(w) * h * 2);
                for (auto& b : planes) b = uint8_t(random());
                // Both buffers are filled independently, so the FromYuy2 input has no tie to the
                // ToYuy2 output.
                for (auto& b : yuy2) b = uint8_t(random());
                PlanarConverter one(f, 1), two(f, 2);
                std::vector<uint8_t> packedOne(yuy2.size()), packedTwo(yuy2.size());
                one.ToYuy2(planes.data(), packedOne.data());
                two.ToYuy2(planes.data(), packedTwo.data());
                // EXPECT_TRUE on == keeps a failure from printing whole buffers.
                EXPECT_TRUE(packedOne == packedTwo);
                std::vector<uint8_t> planarOne(planes.size()), planarTwo(planes.size());
                one.FromYuy2(yuy2.data(), planarOne.data());
                two.FromYuy2(yuy2.data(), planarTwo.data());
                EXPECT_TRUE(planarOne == planarTwo);
            }
        }
    }
}

TEST(RawYuy2, ReadsWholeFramesAndReportsACutShortOne) {
    const VideoFormat format = Format(4, 2);  // 16 bytes a frame
    struct Case {
        size_t bytes;
        size_t frames;
        bool error;
    };
    // At 16 bytes a frame: 0 bytes end cleanly with no frames, 48 give 3 whole frames, 56 give 3
    // frames and an 8-byte remainder that is an error, and 15 give no frame and an error.
    for (const Case& c :
         {Case{0, 0, false}, Case{48, 3, false}, Case{56, 3, true}, Case{15, 0, true}}) {
        SCOPED_TRACE(c.bytes);
        std::string data(c.bytes, '\0');
        // Byte i holds i, so frame k starts with byte 16k: 0, 16, 32.
        for (size_t i = 0; i < data.size(); ++i) data[i] = char(i);
        std::string error;
        auto reader = RawYuy2Reader::Open(PipeInput(data), format, &error);
        ASSERT_NE(reader, nullptr) << error;
        std::vector<Frame> frames;
        EXPECT_EQ(ReadAllFrames(*reader, &frames), c.error ? ReadResult::kError : ReadResult::kEnd);
        ASSERT_EQ(frames.size(), c.frames);
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i][0], uint8_t(16 * i));
        }
        if (c.error) {
            EXPECT_NE(reader->Error().find("cut short"), std::string::npos);
            // The error names the --size option with the size in use.
            EXPECT_NE(reader->Error().find("--size 4x2"), std::string::npos);
        }
    }
}

TEST(RawYuy2, RefusesSizesThatAreNoYuy2Picture) {
    for (auto [w, h] : {std::pair{3, 2}, {0, 2}, {4, -1}, {40000, 2}}) {
        std::string error;
        // Even with nothing to read, the error starts with the stream's name.
        EXPECT_EQ(RawYuy2Reader::Open(PipeInput(""), Format(w, h), &error), nullptr);
        EXPECT_EQ(error.rfind("pipe: ", 0), 0u) << error;
    }
}

TEST(RawYuy2, WriterWritesFramesAsTheyAre) {
    TempDir dir;
    const VideoFormat format = Format(8, 4);
    const auto frames = PatternFrames("checker", format, 2);
    std::string error;
    RawYuy2Writer writer(OutputStream::Open(dir.File("out.yuv"), &error), format);
    for (const auto& f : frames) ASSERT_TRUE(writer.Write(f));
    // Three bytes instead of 8 x 4 x 2 = 64; the byte comparison below shows nothing of it reached
    // the file.
    EXPECT_FALSE(writer.Write(Frame(3)));  // wrong size
    // Finish still succeeds after a refused Write.
    ASSERT_TRUE(writer.Finish());
    const std::string bytes = testing::ReadAll(dir.File("out.yuv"));
    EXPECT_EQ(bytes, std::string(frames[0].begin(), frames[0].end()) +
                         std::string(frames[1].begin(), frames[1].end()));
}

TEST(TestPattern, EveryPatternMovesAndIsRepeatable) {
    const VideoFormat format = Format(64, 32);
    // Each pattern must change from frame to frame, give 2 bytes a pixel, and give the same frames
    // when made again.
    for (const std::string& name : TestPattern::Names()) {
        SCOPED_TRACE(name);
        const auto frames = PatternFrames(name, format, 4);
        ASSERT_EQ(frames.size(), 4u);
        for (size_t i = 1; i < frames.size(); ++i) EXPECT_NE(frames[i], frames[i - 1]);
        EXPECT_EQ(frames[0].size(), 64u * 32u * 2u);
        EXPECT_EQ(PatternFrames(name, format, 4), frames);
    }
}

TEST(TestPattern, RefusesUnknownNamesAndBadSizes) {
    std::string error;
    EXPECT_EQ(TestPattern::Create("plasma", Format(64, 32), 1, &error), nullptr);
    // Names are listed after an unknown one, starting with bars and gradient.
    EXPECT_NE(error.find("unknown pattern \"plasma\" (known: bars, gradient"), std::string::npos);
    EXPECT_EQ(TestPattern::Create("bars", Format(63, 32), 1, &error), nullptr);
    EXPECT_NE(error.find("odd"), std::string::npos);
}

// ffmpeg reads our Y4M back losslessly, and we read ffmpeg's Y4M with its rate and aspect.
TEST(Y4m, FfmpegReadsAndWritesTheSameStream) {
    // system returns nonzero when command -v finds nothing, and the test is then skipped rather
    // than failed.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "no ffmpeg on PATH";
    VideoFormat format = Format(64, 48);
    format.frameRate = {30000, 1001};
    format.pixelAspect = {4, 3};
    const auto frames = PatternFrames("zoneplate", format, 5);
    TempDir dir;
    std::string error;
    {
        Y4mWriter writer(OutputStream::Open(dir.File("ours.y4m"), &error), format);
        for (const auto& f : frames) ASSERT_TRUE(writer.Write(f));
        ASSERT_TRUE(writer.Finish());
    }
    const std::string in = dir.File("ours.y4m");
    // Raw yuyv422 output is packed YUY2, so it must equal our frames joined byte for byte. Paths
    // are single-quoted for the shell.
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + in + "' -f rawvideo -pix_fmt yuyv422 '" +
                           dir.File("ffmpeg.yuv") + "'")
                              .c_str()),
              0);
    std::string expected;
    for (const auto& f : frames) expected.append(f.begin(), f.end());
    EXPECT_EQ(testing::ReadAll(dir.File("ffmpeg.yuv")), expected);

    // The other direction: ffmpeg writes its own 4:2:2 planar Y4M, which our reader packs back
    // into YUY2.
    ASSERT_EQ(std::system(("ffmpeg -v error -y -i '" + in + "' -f yuv4mpegpipe -pix_fmt yuv422p '" +
                           dir.File("ffmpeg.y4m") + "'")
                              .c_str()),
              0);
    auto reader = Y4mReader::Open(InputStream::Open(dir.File("ffmpeg.y4m"), &error), &error);
    ASSERT_NE(reader, nullptr) << error;
    // Only rate and aspect are checked against the original format; other header fields go
    // unchecked.
    EXPECT_EQ(reader->Format().frameRate, format.frameRate);
    EXPECT_EQ(reader->Format().pixelAspect, format.pixelAspect);
    std::vector<Frame> back;
    EXPECT_EQ(ReadAllFrames(*reader, &back), ReadResult::kEnd) << reader->Error();
    EXPECT_EQ(back, frames);
}

}  // namespace
}  // namespace qxrun
