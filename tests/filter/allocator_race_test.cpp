// The input pin's allocator committed and decommitted, and given pending types, while streaming
// threads wait in GetBuffer: waiters wake (with a buffer or VFW_E_NOT_COMMITTED), each pending
// type goes out on exactly one buffer, and every buffer and the allocator come back.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "filter/frame_allocator.h"
#include "tools/testfilters/video_types.h"

namespace {

TEST(FrameAllocatorRace, CommitDecommitAndPendingTypesWhileGetBufferWaits) {
    const LONG objectsBefore = CBaseObject::ObjectsActive();
    HRESULT hr = S_OK;
    auto* allocator = new CFrameAllocator(&hr);
    allocator->NonDelegatingAddRef();
    ALLOCATOR_PROPERTIES request{1, 64, 1, 0}, actual{};
    ASSERT_EQ(allocator->SetProperties(&request, &actual), S_OK);
    ASSERT_EQ(allocator->Commit(), S_OK);

    constexpr int kTypes = 300;
    std::atomic<bool> stop{false};
    std::atomic<int> typed{0};
    auto done = std::async(std::launch::async, [&] {
        std::vector<std::thread> getters;
        for (int t = 0; t < 3; ++t) {
            getters.emplace_back([&] {
                while (!stop.load()) {
                    IMediaSample* sample = nullptr;
                    if (allocator->GetBuffer(&sample, nullptr, nullptr, 0) != S_OK) {
                        std::this_thread::yield();
                        continue;
                    }
                    AM_MEDIA_TYPE* type = nullptr;
                    if (sample->GetMediaType(&type) == S_OK && type) {
                        ++typed;
                        DeleteMediaType(type);
                    }
                    sample->Release();
                }
            });
        }
        const CMediaType type = MakeYuy2Type(8, 4);
        for (int i = 0; i < kTypes; ++i) {
            allocator->Decommit();
            allocator->SetPendingType(type);
            allocator->Commit();
            // The type must go out before the next one replaces it.
            while (allocator->HasPendingType()) std::this_thread::yield();
        }
        stop = true;
        allocator->Decommit();  // wakes getters still waiting
        for (auto& getter : getters) getter.join();
    });
    ASSERT_EQ(done.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "deadlock";
    EXPECT_EQ(typed.load(), kTypes);
    EXPECT_EQ(allocator->OutstandingBuffers(), 0);
    EXPECT_EQ(allocator->Release(), 0u);
    EXPECT_EQ(CBaseObject::ObjectsActive(), objectsBefore);
}

}  // namespace
