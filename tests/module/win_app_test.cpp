// The class library's load and unload order, with an application object that records its calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/module_main.h"

namespace {

// A log shared by every CRecordingApp; each test clears it first, because tests in the same
// process share it.
std::vector<std::string> g_calls;

// Constructing the object makes it the application that AfxGetApp returns, and AfxDllMain then
// drives its InitInstance and ExitInstance.
class CRecordingApp : public CWinApp {
  public:
    explicit CRecordingApp(BOOL initResult) : m_initResult(initResult) {}
    BOOL InitInstance() override {
        // Records 1 only when the class library's instance handle is already set and equals the
        // application's own handle, proving that start-up runs before InitInstance.
        g_calls.push_back(
            "InitInstance handle=" +
            std::to_string(AfxGetInstanceHandle() == m_hInstance && m_hInstance != nullptr));
        // Both the base result and the configured result must be true, so constructing with FALSE
        // makes the load fail.
        return CWinApp::InitInstance() && m_initResult;
    }
    int ExitInstance() override {
        // Records whether the handle is still set, proving that ExitInstance runs before the
        // library's state is cleared.
        g_calls.push_back("ExitInstance handle=" + std::to_string(m_hInstance != nullptr));
        return CWinApp::ExitInstance();
    }
    DECLARE_MESSAGE_MAP()

  private:
    BOOL m_initResult;
};

BEGIN_MESSAGE_MAP(CRecordingApp, CWinApp)
END_MESSAGE_MAP()

const auto kHandle = reinterpret_cast<HINSTANCE>(0x10000);

TEST(ModuleMain, AttachRunsInitInstanceAfterStartUpAndDetachRunsExitInstanceBeforeTheEnd) {
    g_calls.clear();
    CRecordingApp app(TRUE);
    EXPECT_EQ(AfxGetApp(), &app);
    // A second argument of 1 attaches and 0 detaches.
    EXPECT_TRUE(AfxDllMain(kHandle, 1));
    EXPECT_TRUE(AfxModuleAttached());
    EXPECT_EQ(AfxGetInstanceHandle(), kHandle);
    EXPECT_TRUE(AfxDllMain(kHandle, 0));
    EXPECT_FALSE(AfxModuleAttached());
    EXPECT_EQ(AfxGetInstanceHandle(), nullptr) << "the class library's state ends at detach";
    EXPECT_EQ(g_calls,
              (std::vector<std::string>{"InitInstance handle=1", "ExitInstance handle=1"}));
    // An empty message map whose base is CWinApp's (empty, and the end of the chain).
    const AFX_MSGMAP* map = static_cast<const CWinApp&>(app).GetMessageMap();
    // Message map entries end at an entry whose nMessage is 0, so a zero first entry means the map
    // is empty.
    EXPECT_EQ(map->lpEntries[0].nMessage, 0u);
    ASSERT_NE(map->pfnGetBaseMap, nullptr);
    const AFX_MSGMAP* base = map->pfnGetBaseMap();
    EXPECT_NE(base, map);
    EXPECT_EQ(base->lpEntries[0].nMessage, 0u);
    // A null base-map function marks the end of the chain.
    EXPECT_EQ(base->pfnGetBaseMap, nullptr);
}

TEST(ModuleMain, FailedInitInstanceFailsTheLoadAndEndsTheState) {
    g_calls.clear();
    CRecordingApp app(FALSE);
    EXPECT_FALSE(AfxDllMain(kHandle, 1));
    EXPECT_FALSE(AfxModuleAttached());
    EXPECT_EQ(AfxGetInstanceHandle(), nullptr);
    // Detaching after a failed attach still returns TRUE but calls no ExitInstance, as the log
    // shows.
    EXPECT_TRUE(AfxDllMain(kHandle, 0));
    EXPECT_EQ(g_calls, std::vector<std::string>{"InitInstance handle=1"})
        << "no exit after a failed load";
    EXPECT_FALSE(AfxDllMain(nullptr, 1)) << "no start-up without a module handle";
}

TEST(ModuleMain, FindsTheModuleThisCodeIsIn) {
    // Looks up the module that holds this code; the test executable itself must be found.
    EXPECT_NE(AfxFindModuleInstance(), nullptr);
}

}  // namespace
