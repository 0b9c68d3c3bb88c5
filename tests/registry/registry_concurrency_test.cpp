// Writers in several threads and several processes share one registry file; none may lose another's
// entries.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/registry/registry_store.h"
#include "platform/registry/winreg.h"
#include "temp_registry.h"

namespace qx {
namespace {

// Values per writer; ExpectAllEntries requires each writer's key to end with exactly this many.
constexpr int kWrites = 40;

// Spelled out instead of `"v" + std::to_string(i)`, which trips a false -Wrestrict in g++ 12.
std::string Numbered(const char* prefix, int n) {
    std::string text = prefix;
    text += std::to_string(n);
    return text;
}

using RegistryConcurrency = TempRegistry;

// Each writer adds its own key, one value at a time, through the Win32-style calls.
bool WriteEntries(int writer) {
    HKEY key = nullptr;
    // Writers never share a key (Writer0, Writer1, ...), so an entry can be lost only if one
    // writer's save replaces another's.
    const std::string name = Numbered("Writer", writer);
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    bool ok = true;
    // Stops at the first failing set; value v<i> holds the DWORD i.
    for (DWORD i = 0; i < kWrites && ok; ++i) {
        const std::string value = Numbered("v", static_cast<int>(i));
        ok = RegSetValueExA(key, value.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&i),
                            sizeof i) == ERROR_SUCCESS;
    }
    // The key is closed even after a failed set, and both must succeed.
    return RegCloseKey(key) == ERROR_SUCCESS && ok;
}

void ExpectAllEntries(const std::string& file, int writers) {
    RegistryTree tree;
    // Reads the file through RegistryStore, so what is checked is what reached the file.
    ASSERT_TRUE(RegistryStore(file).Read(&tree).ok());
    for (int w = 0; w < writers; ++w) {
        const RegistryKey* key = tree.Find(Numbered("HKEY_CLASSES_ROOT\\Writer", w));
        ASSERT_NE(key, nullptr) << "writer " << w;
        EXPECT_EQ(key->values().size(), static_cast<size_t>(kWrites)) << "writer " << w;
    }
}

TEST_F(RegistryConcurrency, TwoProcessesLoseNothing) {
    constexpr int kProcesses = 2;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        // The child leaves with _exit, so the forked copy of the test process runs no exit
        // handlers.
        if (child == 0) _exit(WriteEntries(p) ? 0 : 1);
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    ExpectAllEntries(m_file, kProcesses);
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(RegistryConcurrency, ThreadsLoseNothing) {
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    // char rather than bool: vector<bool> packs bits, and threads writing neighbouring bits would
    // race.
    std::vector<char> ok(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &ok] { ok[t] = WriteEntries(t); });
    }
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(ok[t]) << "thread " << t;
    ExpectAllEntries(m_file, kThreads);
}

}  // namespace
}  // namespace qx
