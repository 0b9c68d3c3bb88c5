/*
 * Tests CMediaType, the owning wrapper around AM_MEDIA_TYPE, and the free helpers that copy and
 * delete media types. VideoType builds a YUY2 video type with a format block of a chosen length
 * and fill byte, so copies and resizes can be checked byte by byte. The tests cover default
 * values, deep copies, reuse and resizing of the format block, a peer's null format pointer, the
 * references held on pUnk, and partial matching.
 */
#include "platform/dshow/cmedia_type.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/task_mem.h"
#include "platform/dshow/uuids.h"

namespace {

CMediaType VideoType(ULONG formatLength, BYTE fill) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_YUY2);
    mt.SetFormatType(&FORMAT_VideoInfo);
    std::memset(mt.AllocFormatBuffer(formatLength), fill, formatLength);
    return mt;
}

TEST(CMediaType, DefaultIsZeroWithFixedSampleSizeOne) {
    CMediaType mt;
    EXPECT_EQ(mt.majortype, GUID_NULL);
    EXPECT_EQ(mt.subtype, GUID_NULL);
    EXPECT_EQ(mt.formattype, GUID_NULL);
    EXPECT_EQ(mt.bFixedSizeSamples, TRUE);
    EXPECT_EQ(mt.bTemporalCompression, FALSE);
    EXPECT_EQ(mt.lSampleSize, 1u);
    EXPECT_EQ(mt.pUnk, nullptr);
    EXPECT_EQ(mt.cbFormat, 0u);
    EXPECT_EQ(mt.pbFormat, nullptr);
    EXPECT_FALSE(mt.IsValid());
}

TEST(CMediaType, CopiesAreDeepAndEqual) {
    CMediaType original = VideoType(88, 0x5A);
    CMediaType copy(original);
    // The copy owns a separate format block that holds the same bytes.
    EXPECT_NE(copy.pbFormat, original.pbFormat);
    EXPECT_TRUE(copy == original);

    CMediaType assigned;
    assigned = static_cast<const AM_MEDIA_TYPE&>(original);
    EXPECT_TRUE(assigned == original);
    // Changing the copy's last byte leaves the original's intact, which proves the blocks are
    // separate.
    copy.pbFormat[87] = 0;
    EXPECT_TRUE(copy != original);
    EXPECT_EQ(original.pbFormat[87], 0x5A);

    assigned = assigned;  // self-assignment keeps the block
    EXPECT_TRUE(assigned == original);
}

TEST(CMediaType, AllocFormatBufferKeepsABlockOfTheSameSize) {
    CMediaType mt = VideoType(88, 0x11);
    BYTE* block = mt.pbFormat;
    EXPECT_EQ(mt.AllocFormatBuffer(88), block);
    EXPECT_EQ(block[0], 0x11);  // contents kept too

    BYTE* larger = mt.AllocFormatBuffer(112);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(mt.cbFormat, 112u);
    // Growing to 112 bytes gives a block whose new tail reads as zero.
    EXPECT_EQ(larger[111], 0);

    // ReallocFormatBuffer can also shrink, here to 8 bytes, and returns the block the type then
    // holds.
    EXPECT_EQ(mt.ReallocFormatBuffer(8), mt.pbFormat);
    EXPECT_EQ(mt.cbFormat, 8u);
}

TEST(CMediaType, SetFormatFromItsOwnBlock) {
    CMediaType mt = VideoType(16, 0x22);
    mt.pbFormat[0] = 0x33;
    // The source overlaps the destination, yet the first 4 bytes (0x33 then 0x22 three times) must
    // survive into the new block.
    ASSERT_TRUE(mt.SetFormat(mt.pbFormat, 4));
    EXPECT_EQ(mt.cbFormat, 4u);
    EXPECT_EQ(mt.pbFormat[0], 0x33);
    EXPECT_EQ(mt.pbFormat[3], 0x22);
}

// A peer's type that claims a block but has no pointer is taken as having none.
TEST(CMediaType, NullFormatPointerWithLengthIsNoBlock) {
    AM_MEDIA_TYPE peer{};
    peer.majortype = MEDIATYPE_Video;
    peer.formattype = FORMAT_VideoInfo;
    peer.cbFormat = 88;
    peer.pbFormat = nullptr;

    CMediaType copy(peer);
    EXPECT_EQ(copy.cbFormat, 0u);
    EXPECT_EQ(copy.pbFormat, nullptr);
    EXPECT_EQ(copy.Format(), nullptr);

    CMediaType other(peer);
    // Two such copies compare equal because neither has a format block.
    EXPECT_TRUE(copy == other);

    AM_MEDIA_TYPE* created = CreateMediaType(&peer);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->cbFormat, 0u);
    EXPECT_EQ(created->pbFormat, nullptr);
    DeleteMediaType(created);
    // DeleteMediaType accepts null.
    DeleteMediaType(nullptr);
}

// Counts the references a media type holds on its pUnk.
struct CountingUnknown : IUnknown {
    // Starts at 1 for the test's own reference, so a final count of 1 means every other reference
    // was given back.
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST(MediaTypeHelpers, CopyAndDeleteBalanceFormatAndUnknown) {
    CountingUnknown unknown;
    CMediaType source = VideoType(88, 0x44);
    source.pUnk = &unknown;
    unknown.AddRef();  // the reference source holds

    AM_MEDIA_TYPE* created = CreateMediaType(&source);
    ASSERT_NE(created, nullptr);
    // The copy took one more: 1 for the test, 1 for source, 1 for created makes 3.
    EXPECT_EQ(unknown.refs, 3);
    EXPECT_EQ(std::memcmp(created->pbFormat, source.pbFormat, 88), 0);
    // Deleting the copy frees its format block and releases its pUnk reference.
    DeleteMediaType(created);
    EXPECT_EQ(unknown.refs, 2);

    // FreeMediaType frees source's block and releases its pUnk, leaving both fields null.
    FreeMediaType(source);
    EXPECT_EQ(unknown.refs, 1);
    EXPECT_EQ(source.pbFormat, nullptr);
    EXPECT_EQ(source.pUnk, nullptr);
}

TEST(CMediaType, MatchesPartialTreatsNullFieldsAsWildcards) {
    const CMediaType full = VideoType(88, 0x01);
    CMediaType partial(&MEDIATYPE_Video);
    // A partial type that names only a major type matches any type with that major type.
    EXPECT_TRUE(full.MatchesPartial(&partial));
    EXPECT_TRUE(partial.IsPartiallySpecified());
    partial.SetSubtype(&MEDIASUBTYPE_RGB32);
    // Once a subtype is named, it must match as well.
    EXPECT_FALSE(full.MatchesPartial(&partial));
    EXPECT_TRUE(full.MatchesPartial(&full));
}

}  // namespace
