// A module's class table for tests of the class factory and registration without the real filter:
// class A is a filter with setup data and an init routine, class B a plain COM class.
#pragma once

#include <atomic>

#include "platform/com/class_factory.h"

QX_DEFINE_GUID(CLSID_FakeA, 0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55,
               0x01);
QX_DEFINE_GUID(CLSID_FakeB, 0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55,
               0x02);
QX_DEFINE_GUID(CLSID_Unknown, 0x11111111, 0x2222, 0x3333, 0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55,
               0x03);

// How the next creation goes.
enum class CreateMode { Ok, FailWithObject, NullWithSuccess, NullWithFailure, Throws };

struct FakeModuleState {
    CreateMode mode = CreateMode::Ok;
    std::atomic<int> created{0};    // objects constructed
    std::atomic<int> destroyed{0};  // objects destroyed
    std::atomic<LPUNKNOWN> lastOwner{nullptr};
    int initCalls[2] = {0, 0};  // [FALSE], [TRUE]

    void Reset() {
        mode = CreateMode::Ok;
        created = destroyed = 0;
        lastOwner = nullptr;
        initCalls[0] = initCalls[1] = 0;
    }
};
extern FakeModuleState g_fake;

extern const AMOVIESETUP_FILTER g_fakeSetup;
