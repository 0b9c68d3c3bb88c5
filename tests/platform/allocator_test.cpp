/*
 * Tests CMemAllocator and the samples it hands out. SetProperties checks requests and reports what
 * it grants, and Commit and Decommit control whether GetBuffer gives out a buffer, refuses, or
 * blocks until another buffer is released or the allocator is decommitted. A returned sample comes
 * back with its length, times, flags and media type reset. Each fixture test counts
 * CBaseObject::ObjectsActive before creating the allocator and again after releasing it, so any
 * sample a test forgets to release leaves the count high.
 */
#include "platform/dshow/allocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/dshow/cmedia_type.h"
#include "platform/dshow/uuids.h"

namespace {

// One allocator, released at the end of the test; checks that nothing stays alive.
class AllocatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The count is read before Create so that TearDown can require it back after the final
        // Release.
        m_objectsBefore = CBaseObject::ObjectsActive();
        m_allocator = CMemAllocator::Create();
        ASSERT_NE(m_allocator, nullptr);
    }
    void TearDown() override {
        // The count only returns to its earlier value if every sample is released as well, because
        // an outstanding sample keeps the allocator alive.
        m_allocator->Release();
        EXPECT_EQ(CBaseObject::ObjectsActive(), m_objectsBefore);
    }
    // The arguments follow ALLOCATOR_PROPERTIES order: buffer count, size, alignment, prefix. The
    // granted properties are thrown away.
    HRESULT Configure(LONG count, LONG size, LONG align = 1, LONG prefix = 0) {
        ALLOCATOR_PROPERTIES request{count, size, align, prefix}, actual{};
        return m_allocator->SetProperties(&request, &actual);
    }

    LONG m_objectsBefore = 0;
    CMemAllocator* m_allocator = nullptr;
};

TEST_F(AllocatorTest, ReportsWhatItGrantsAndRefusesBadRequests) {
    ALLOCATOR_PROPERTIES request{3, 1000, 16, 8}, actual{};
    // Here every requested value is granted unchanged.
    ASSERT_EQ(m_allocator->SetProperties(&request, &actual), S_OK);
    EXPECT_EQ(actual.cBuffers, 3);
    EXPECT_EQ(actual.cbBuffer, 1000);
    EXPECT_EQ(actual.cbAlign, 16);
    EXPECT_EQ(actual.cbPrefix, 8);
    ALLOCATOR_PROPERTIES read{};
    m_allocator->GetProperties(&read);
    EXPECT_EQ(read.cbBuffer, 1000);

    struct Case {
        ALLOCATOR_PROPERTIES request;
        HRESULT expected;
    } cases[] = {
        {{2, 100, 3, 0}, VFW_E_BADALIGN},        {{-1, 100, 1, 0}, E_INVALIDARG},
        {{2, -100, 1, 0}, E_INVALIDARG},         {{2, 100, 1, -4}, E_INVALIDARG},
        {{2, 0x7FFFFFF0, 64, 64}, E_INVALIDARG},  // prefix + size overflows a LONG
    };
    for (auto& c : cases) {
        EXPECT_EQ(m_allocator->SetProperties(&c.request, &actual), c.expected)
            << c.request.cBuffers << " " << c.request.cbBuffer << " " << c.request.cbAlign;
    }
    m_allocator->GetProperties(&read);
    EXPECT_EQ(read.cbBuffer, 1000);  // refused requests change nothing
}

TEST_F(AllocatorTest, BuffersAreAlignedSizedAndReset) {
    // Two buffers of 1001 bytes, each aligned to 64, with a 4-byte prefix.
    ASSERT_EQ(Configure(2, 1001, 64, 4), S_OK);
    ASSERT_EQ(m_allocator->Commit(), S_OK);
    IMediaSample* sample = nullptr;
    ASSERT_EQ(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % 64, 0u);
    EXPECT_EQ(sample->GetSize(), 1001);
    EXPECT_EQ(sample->GetActualDataLength(), 1001);
    // The prefix sits just before the data pointer, and index 1000 is the last of the 1001 bytes.
    // Writing to both checks that they are part of the allocation.
    data[-4] = 1;  // the prefix belongs to the buffer
    data[1000] = 1;

    // The actual length may range from 0 to the buffer size; 1002 and -1 are both outside it.
    EXPECT_EQ(sample->SetActualDataLength(1002), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(sample->SetActualDataLength(-1), VFW_E_BUFFER_OVERFLOW);
    EXPECT_EQ(sample->SetActualDataLength(10), S_OK);
    // A time, a discontinuity and a media type are attached so the reuse check below can see them
    // cleared.
    REFERENCE_TIME start = 5, stop = 9;
    sample->SetTime(&start, &stop);
    sample->SetDiscontinuity(TRUE);
    CMediaType mt(&MEDIATYPE_Video);
    sample->SetMediaType(&mt);
    sample->Release();

    // The same buffer comes back empty.
    ASSERT_EQ(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    IMediaSample* second = nullptr;
    ASSERT_EQ(m_allocator->GetBuffer(&second, nullptr, nullptr, 0), S_OK);
    // Both buffers, the reused one included, start at full length with no time, no discontinuity
    // and no media type.
    for (IMediaSample* s : {sample, second}) {
        EXPECT_EQ(s->GetActualDataLength(), 1001);
        EXPECT_EQ(s->GetTime(&start, &stop), VFW_E_SAMPLE_TIME_NOT_SET);
        EXPECT_EQ(s->IsDiscontinuity(), S_FALSE);
        AM_MEDIA_TYPE* attached = nullptr;
        EXPECT_EQ(s->GetMediaType(&attached), S_FALSE);
        EXPECT_EQ(attached, nullptr);
    }
    IMediaSample* third = nullptr;
    // With both buffers out, AM_GBF_NOWAIT returns VFW_E_TIMEOUT at once instead of blocking.
    EXPECT_EQ(m_allocator->GetBuffer(&third, nullptr, nullptr, AM_GBF_NOWAIT), VFW_E_TIMEOUT);
    second->Release();
    sample->Release();
    m_allocator->ReleaseBuffer(nullptr);  // refused, changes nothing
}

TEST_F(AllocatorTest, CommitAndDecommitGovernGetBuffer) {
    IMediaSample* sample = nullptr;
    // Commit refuses until SetProperties has set a size.
    EXPECT_EQ(m_allocator->Commit(), VFW_E_SIZENOTSET);
    ASSERT_EQ(Configure(1, 64), S_OK);
    EXPECT_EQ(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);
    // A refused GetBuffer leaves the output pointer null.
    EXPECT_EQ(sample, nullptr);
    ASSERT_EQ(m_allocator->Commit(), S_OK);
    ASSERT_EQ(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);

    // Properties are frozen while committed and while a buffer is out.
    EXPECT_EQ(Configure(2, 64), VFW_E_ALREADY_COMMITTED);
    ASSERT_EQ(m_allocator->Decommit(), S_OK);
    // After Decommit the frozen state holds only while the sample is still out.
    EXPECT_EQ(Configure(2, 64), VFW_E_BUFFERS_OUTSTANDING);
    IMediaSample* other = nullptr;
    EXPECT_EQ(m_allocator->GetBuffer(&other, nullptr, nullptr, 0), VFW_E_NOT_COMMITTED);

    // The outstanding buffer stays usable and keeps the allocator alive.
    BYTE* data = nullptr;
    sample->GetPointer(&data);
    data[63] = 7;
    sample->Release();
    // Once no buffer is out, a new configuration succeeds, and the next buffer has the new size of
    // 128.
    EXPECT_EQ(m_allocator->OutstandingBuffers(), 0);
    ASSERT_EQ(Configure(2, 128), S_OK);
    ASSERT_EQ(m_allocator->Commit(), S_OK);
    ASSERT_EQ(m_allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(sample->GetSize(), 128);
    sample->Release();
}

TEST_F(AllocatorTest, GetBufferWaitsForAFreeBuffer) {
    ASSERT_EQ(Configure(1, 16), S_OK);
    ASSERT_EQ(m_allocator->Commit(), S_OK);
    IMediaSample* held = nullptr;
    ASSERT_EQ(m_allocator->GetBuffer(&held, nullptr, nullptr, 0), S_OK);

    // got is atomic because the waiter thread writes it while the test thread reads it.
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        IMediaSample* sample = nullptr;
        if (m_allocator->GetBuffer(&sample, nullptr, nullptr, 0) == S_OK) {
            got = true;
            sample->Release();
        }
    });
    // The sleep gives the waiter time to block. With the single buffer held, got must still be
    // false.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(got);
    // Releasing the held buffer is what lets the waiter's GetBuffer return S_OK.
    held->Release();
    waiter.join();
    EXPECT_TRUE(got);
}

TEST_F(AllocatorTest, DecommitWakesAWaiterWithNotCommitted) {
    ASSERT_EQ(Configure(1, 16), S_OK);
    ASSERT_EQ(m_allocator->Commit(), S_OK);
    IMediaSample* held = nullptr;
    ASSERT_EQ(m_allocator->GetBuffer(&held, nullptr, nullptr, 0), S_OK);

    HRESULT result = S_OK;
    std::thread waiter([&] {
        IMediaSample* sample = nullptr;
        result = m_allocator->GetBuffer(&sample, nullptr, nullptr, 0);
        if (sample) sample->Release();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Decommit runs while the waiter is blocked. held is released only after join, so the waiter's
    // result can only come from Decommit.
    m_allocator->Decommit();
    waiter.join();
    EXPECT_EQ(result, VFW_E_NOT_COMMITTED);
    held->Release();
}

TEST(MediaSample, PropertiesRoundTripAndTimes) {
    CMemAllocator* allocator = CMemAllocator::Create();
    ALLOCATOR_PROPERTIES request{1, 32, 1, 0}, actual{};
    allocator->SetProperties(&request, &actual);
    allocator->Commit();
    IMediaSample* sample = nullptr;
    ASSERT_EQ(allocator->GetBuffer(&sample, nullptr, nullptr, 0), S_OK);
    // The sample still holds a reference after this Release, so the allocator stays alive.
    allocator->Release();  // the sample keeps it alive

    REFERENCE_TIME start = 100, stop = 0;
    // With no stop time given, GetTime returns VFW_S_NO_STOP_TIME and reports stop as start + 1,
    // here 101.
    sample->SetTime(&start, nullptr);
    EXPECT_EQ(sample->GetTime(&start, &stop), VFW_S_NO_STOP_TIME);
    EXPECT_EQ(stop, 101);

    IMediaSample2* sample2 = nullptr;
    ASSERT_EQ(sample->QueryInterface(IID_IMediaSample2, reinterpret_cast<void**>(&sample2)), S_OK);
    AM_SAMPLE2_PROPERTIES props{};
    sample2->GetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props));
    EXPECT_EQ(props.cbData, sizeof(props));
    EXPECT_EQ(props.dwStreamId, DWORD{AM_STREAM_MEDIA});
    // A fresh sample with only a start time set reports the media stream and only
    // AM_SAMPLE_TIMEVALID among its flags.
    EXPECT_EQ(props.dwSampleFlags, DWORD{AM_SAMPLE_TIMEVALID});
    props.dwStreamId = AM_STREAM_CONTROL;
    props.lActual = 12;
    props.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
    // SetProperties writes through to the sample. lActual becomes the actual length, and the
    // splice point flag makes IsSyncPoint return S_OK.
    EXPECT_EQ(sample2->SetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props)), S_OK);
    EXPECT_EQ(sample->GetActualDataLength(), 12);
    EXPECT_EQ(sample->IsSyncPoint(), S_OK);
    // 33 is one byte past the 32-byte buffer, so the whole SetProperties call is refused.
    props.lActual = 33;
    EXPECT_EQ(sample2->SetProperties(sizeof(props), reinterpret_cast<BYTE*>(&props)),
              VFW_E_BUFFER_OVERFLOW);
    sample2->Release();
    sample->Release();
}

}  // namespace
