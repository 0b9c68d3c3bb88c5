/*
 * Tests RegistryStore, which reads a registry file into a RegistryTree and changes it through
 * Update: Update reads the tree, runs a callback on it and writes the result back only when the
 * callback returns ERROR_SUCCESS. Each TEST_F gets a fresh folder from TempRegistry, where m_file
 * is the registry path and StrayFiles counts anything besides the file and its lock. The file may
 * be missing, empty, corrupt, a directory, a FIFO, a device or a symbolic link. Each failure is
 * checked for its status code and message, and for leaving the earlier bytes and no temporary file
 * behind. The last test checks how DefaultRegistryPath picks its path from the environment.
 */
#include "platform/registry/registry_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "temp_registry.h"

namespace qx {
namespace {

using RegistryStoreTest = TempRegistry;

// Wraps one Update that creates the key path, with any missing parents, and sets one value on it.
// Only the status code is returned, so tests can compare it with ERROR_SUCCESS or an error.
LONG AddValue(const RegistryStore& store, const std::string& key, const std::string& name,
              RegistryValue value) {
    return store
        .Update([&](RegistryTree& tree) {
            tree.Create(key)->SetValue(name, value);
            return ERROR_SUCCESS;
        })
        .code;
}

// A missing file reads as an empty tree rather than as an error. The two separate Updates then
// show that the second one read back and kept the first value instead of writing only its own
// change.
TEST_F(RegistryStoreTest, MissingFileReadsEmptyAndUpdatesRoundTrip) {
    const RegistryStore store(m_file);
    RegistryTree tree;
    ASSERT_TRUE(store.Read(&tree).ok());
    EXPECT_TRUE(tree == RegistryTree());

    ASSERT_EQ(AddValue(store, "HKEY_CLASSES_ROOT\\A", "n", RegistryValue::Dword(7)), ERROR_SUCCESS);
    ASSERT_EQ(AddValue(store, "HKEY_CLASSES_ROOT\\B", "", RegistryValue::String("s")),
              ERROR_SUCCESS);
    RegistryTree back;
    ASSERT_TRUE(store.Read(&back).ok());
    EXPECT_EQ(back.Find("HKEY_CLASSES_ROOT\\A")->FindValue("n")->number, 7u);
    EXPECT_EQ(back.Find("HKEY_CLASSES_ROOT\\B")->FindValue("")->text, "s");
    // Each Update must have renamed or removed its temporary file, so only the registry file and
    // its lock remain.
    EXPECT_EQ(StrayFiles(), 0);
}

// A file that exists but holds zero bytes counts as an empty registry, not as text that lacks its
// header line, so an Update on it succeeds.
TEST_F(RegistryStoreTest, ZeroLengthFileIsEmptyRegistry) {
    WriteFileText("");
    EXPECT_EQ(AddValue(RegistryStore(m_file), "HKEY_CLASSES_ROOT\\A", "", RegistryValue::Dword(1)),
              ERROR_SUCCESS);
}

TEST_F(RegistryStoreTest, FailedChangeWritesNothing) {
    const RegistryStore store(m_file);
    ASSERT_EQ(AddValue(store, "HKEY_CLASSES_ROOT\\A", "", RegistryValue::Dword(1)), ERROR_SUCCESS);
    const std::string before = FileText();
    // The callback deletes the key in its in-memory tree but returns a failure code. Update passes
    // that code through as the status and must not write the changed tree.
    const RegistryStatus status = store.Update([](RegistryTree& tree) {
        tree.DeleteTree("HKEY_CLASSES_ROOT\\A");
        return ERROR_FILE_NOT_FOUND;
    });
    EXPECT_EQ(status.code, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FileText(), before);
}

TEST_F(RegistryStoreTest, CorruptFileIsRefusedAndLeftUntouched) {
    // The third line is neither a key header nor a value line, so parsing stops there.
    const std::string corrupt = "qxfilter registry 1\n[HKEY_CLASSES_ROOT\\A]\nnot a value line\n";
    WriteFileText(corrupt);
    const RegistryStore store(m_file);
    RegistryTree tree;
    const RegistryStatus read = store.Read(&tree);
    EXPECT_EQ(read.code, ERROR_BADDB);
    // The message must name both the file path and the line, so a user can find the bad spot.
    EXPECT_NE(read.message.find(m_file), std::string::npos) << read.message;
    EXPECT_NE(read.message.find("line 3"), std::string::npos) << read.message;

    bool ran = false;
    // Update must refuse before it runs the callback, so no change is applied to a partial tree
    // and then written over the damaged file.
    const RegistryStatus update = store.Update([&](RegistryTree&) {
        ran = true;
        return ERROR_SUCCESS;
    });
    EXPECT_EQ(update.code, ERROR_BADDB);
    EXPECT_FALSE(ran);
    EXPECT_EQ(FileText(), corrupt);
    EXPECT_EQ(StrayFiles(), 0);
}

TEST_F(RegistryStoreTest, UnreadableFileIsRefused) {
    std::filesystem::create_directory(m_file);  // a folder where the file should be
    const RegistryStatus status =
        RegistryStore(m_file).Update([](RegistryTree&) { return ERROR_SUCCESS; });
    // Reading a directory fails with ERROR_CANTREAD, and the directory stays where it is instead
    // of being replaced by a new file.
    EXPECT_EQ(status.code, ERROR_CANTREAD) << status.message;
    EXPECT_TRUE(std::filesystem::is_directory(m_file));
}

// The write failure is forced in a forked child, so the file-size limit set there never touches
// the test process itself.
TEST_F(RegistryStoreTest, FailedWriteLeavesThePreviousFile) {
    const RegistryStore store(m_file);
    ASSERT_EQ(AddValue(store, "HKEY_CLASSES_ROOT\\A", "", RegistryValue::String("old")),
              ERROR_SUCCESS);
    const std::string before = FileText();

    // The child may write at most 1 KiB into any file; the new contents are larger.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action kills the process. Ignoring
        // it turns the oversized write into a failing write call that Update has to report.
        signal(SIGXFSZ, SIG_IGN);
        // 1024 bytes is less than the 4096-byte string the change adds, so writing the new
        // contents must fail partway.
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        const RegistryStatus status = store.Update([](RegistryTree& tree) {
            tree.Create("HKEY_CLASSES_ROOT\\A")
                ->SetValue("", RegistryValue::String(std::string(4096, 'x')));
            return ERROR_SUCCESS;
        });
        // The child can report only through its exit status: 0 means Update returned
        // ERROR_CANTWRITE with a message saying the old contents survived. _exit skips the atexit
        // handlers and static destructors the child inherited from the test process.
        _exit(status.code == ERROR_CANTWRITE &&
                      status.message.find("previous contents are unchanged") != std::string::npos
                  ? 0
                  : 1);
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(child, &wstatus, 0), child);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "the write did not fail as ERROR_CANTWRITE";
    // The registry file must keep its earlier bytes, and the temporary file written beside it must
    // have been removed.
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(StrayFiles(), 0) << "the temporary file was left behind";
}

// Runs `body` in a child process that a hang cannot keep alive: it fails after `seconds`.
template <typename Body>
bool RunsToCompletion(Body body, unsigned seconds = 20) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        // SIGALRM arrives after the given number of seconds and by default ends the child.
        // WIFEXITED is then false, so the helper returns false instead of the test hanging.
        alarm(seconds);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    // Success needs a normal exit with status 0. Death by any signal, the alarm included, counts
    // as failure.
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Opening a FIFO for reading blocks until a writer appears, and /dev/zero never ends. The store
// must turn both away as not regular files, and each path runs in a child bounded by
// RunsToCompletion.
TEST_F(RegistryStoreTest, FifoOrDeviceIsRefusedWithoutBlocking) {
    ASSERT_EQ(mkfifo(m_file.c_str(), 0644), 0);
    for (const std::string& path : {m_file, std::string("/dev/zero")}) {
        EXPECT_TRUE(RunsToCompletion([&] {
            const RegistryStore store(path);
            RegistryTree tree;
            const RegistryStatus read = store.Read(&tree);
            const RegistryStatus update = store.Update([](RegistryTree&) { return ERROR_SUCCESS; });
            return read.code == ERROR_CANTREAD && update.code == ERROR_CANTREAD &&
                   read.message.find("not a regular file") != std::string::npos;
        })) << path;
    }
    struct stat st {};
    // lstat looks at the path itself and not at what it names, so this catches an Update that
    // renamed a regular file over the FIFO.
    ASSERT_EQ(lstat(m_file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "the FIFO was replaced";
}

// Through a symbolic link the file it names is changed (atomically, beside itself), and the link
// stays a link.
TEST_F(RegistryStoreTest, SymlinkIsFollowedToItsTarget) {
    const std::filesystem::path real = m_folder / "real";
    std::filesystem::create_directory(real);
    const std::filesystem::path target = real / "registry.txt";
    // The link is relative to its own folder and points nowhere until the first Update creates the
    // target.
    std::filesystem::create_symlink("real/registry.txt", m_file);  // relative, dangling at first

    const RegistryStore viaLink(m_file);
    ASSERT_EQ(AddValue(viaLink, "HKEY_CLASSES_ROOT\\A", "", RegistryValue::String("one")),
              ERROR_SUCCESS);
    ASSERT_EQ(AddValue(viaLink, "HKEY_CLASSES_ROOT\\B", "", RegistryValue::String("two")),
              ERROR_SUCCESS);
    // The delete in this third Update only succeeds if the earlier writes made through the link
    // can be read back through it.
    ASSERT_TRUE(viaLink
                    .Update([](RegistryTree& tree) {
                        return tree.DeleteTree("HKEY_CLASSES_ROOT\\A") ? ERROR_SUCCESS
                                                                      : ERROR_FILE_NOT_FOUND;
                    })
                    .ok());

    EXPECT_TRUE(std::filesystem::is_symlink(m_file));
    RegistryTree tree;
    ASSERT_TRUE(RegistryStore(target.string()).Read(&tree).ok());
    EXPECT_EQ(tree.Find("HKEY_CLASSES_ROOT\\A"), nullptr);
    ASSERT_NE(tree.Find("HKEY_CLASSES_ROOT\\B"), nullptr);
    // The lock and any temporary file live beside the target, shared with writers that name it.
    EXPECT_TRUE(std::filesystem::exists(target.string() + ".lock"));
    // The one entry counted is the "real" directory. Anything else in m_folder would be a
    // temporary or lock file placed beside the link instead of beside the target.
    EXPECT_EQ(StrayFiles(), 1) << "only the folder of the target";
    int inReal = 0;
    for (const auto& entry : std::filesystem::directory_iterator(real)) {
        // Every entry of the target's folder other than the lock is counted, so only registry.txt
        // itself may remain.
        inReal += entry.path().filename() != "registry.txt.lock";
    }
    EXPECT_EQ(inReal, 1) << "a temporary file was left beside the target";

    // A loop of links is refused, not followed forever.
    std::filesystem::remove(m_file);
    // The link named registry now points at its own name, so resolving it loops. The open fails
    // with ERROR_CANTOPEN instead.
    std::filesystem::create_symlink("registry", m_file);
    EXPECT_EQ(AddValue(viaLink, "HKEY_CLASSES_ROOT\\A", "", RegistryValue::Dword(1)),
              ERROR_CANTOPEN);
}

// QX_REGISTRY wins when it is set and not empty. Otherwise XDG_CONFIG_HOME is used only when it is
// absolute, then HOME plus .config, and with none of them the path is empty.
TEST(RegistryPath, ComesFromTheEnvironment) {
    struct Case {
        const char* qx;
        const char* xdg;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/r/file", "/x", "/h", "/r/file"},
        {nullptr, "/x", "/h", "/x/qxfilter/registry"},
        {"", "/x", "/h", "/x/qxfilter/registry"},
        {nullptr, "relative", "/h", "/h/.config/qxfilter/registry"},
        {nullptr, nullptr, "/h", "/h/.config/qxfilter/registry"},
        {nullptr, nullptr, nullptr, ""},
    };
    const auto set = [](const char* name, const char* value) {
        if (value == nullptr) {
            unsetenv(name);
        } else {
            setenv(name, value, 1);
        }
    };
    // The real values of the three variables are saved first and restored afterwards, because
    // setenv and unsetenv change the environment of the whole process that later tests share.
    struct Saved {
        const char* name;
        bool present;
        std::string value;
    } saved[] = {{"QX_REGISTRY", false, {}}, {"XDG_CONFIG_HOME", false, {}}, {"HOME", false, {}}};
    for (Saved& s : saved) {
        const char* value = std::getenv(s.name);
        s.present = value != nullptr;
        if (value != nullptr) s.value = value;
    }
    for (const Case& c : cases) {
        set("QX_REGISTRY", c.qx);
        set("XDG_CONFIG_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(DefaultRegistryPath(), c.expected);
    }
    for (const Saved& s : saved) set(s.name, s.present ? s.value.c_str() : nullptr);
    // An empty path, as DefaultRegistryPath returns when no variable is set, cannot be opened, so
    // Update fails with ERROR_CANTOPEN and writes nothing.
    EXPECT_EQ(RegistryStore("").Update([](RegistryTree&) { return ERROR_SUCCESS; }).code,
              ERROR_CANTOPEN);
}

}  // namespace
}  // namespace qx
