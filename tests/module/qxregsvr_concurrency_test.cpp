// Many qxregsvr and qxregsvr -u processes at once on one registry file: every one succeeds, and
// each round ends in exactly the state the last writer asked for, never in a half registration.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "../registry/temp_registry.h"
#include "platform/registry/registry_store.h"

extern char** environ;

namespace {

const std::string kModule = QX_MODULE_PATH;

enum class Op { Register, Unregister };

pid_t Spawn(Op op) {
    std::vector<std::string> args = {QX_REGSVR_PATH, "-s"};
    if (op == Op::Unregister) args.push_back("-u");
    args.push_back(kModule);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

int ExitCode(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class QxRegSvrConcurrency : public TempRegistry {
  protected:
    void SetUp() override {
        TempRegistry::SetUp();
        m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(m_watch, 0);
        // The store commits a change by renaming its temporary file, named after the writer's
        // process, over the registry: the order of these renames is the order of the changes.
        ASSERT_GE(inotify_add_watch(m_watch, m_folder.c_str(), IN_MOVED_FROM), 0);
    }
    void TearDown() override {
        close(m_watch);
        TempRegistry::TearDown();
    }

    qx::RegistryTree Tree() const {
        qx::RegistryTree tree;
        EXPECT_TRUE(qx::RegistryStore(m_file).Read(&tree).ok());
        return tree;
    }
    void RunAlone(Op op) const { ASSERT_EQ(ExitCode(Spawn(op)), 0); }

    // The processes whose changes were committed since the last call, oldest first.
    std::vector<pid_t> Writers() const {
        std::vector<pid_t> writers;
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t n = 0;
        while ((n = read(m_watch, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                p += sizeof(inotify_event) + event->len;
                // "registry.<pid>.XXXXXX"
                const std::string name = event->len > 0 ? event->name : "";
                const size_t dot = name.find('.');
                const size_t end = name.find('.', dot + 1);
                if (name.rfind("registry.", 0) != 0 || end == std::string::npos) {
                    ADD_FAILURE() << "unexpected file renamed: " << name;
                    continue;
                }
                writers.push_back(std::stoi(name.substr(dot + 1, end - dot - 1)));
            }
        }
        return writers;
    }

    int m_watch = -1;
};

TEST_F(QxRegSvrConcurrency, EveryRoundEndsAsTheLastWriterAsked) {
    constexpr int kRounds = 8;
    constexpr int kEach = 5;  // registers and as many unregisters per round

    RunAlone(Op::Register);
    const qx::RegistryTree registered = Tree();
    RunAlone(Op::Unregister);
    const qx::RegistryTree unregistered = Tree();
    ASSERT_FALSE(registered == unregistered);

    for (int round = 0; round < kRounds; ++round) {
        const Op start = round % 2 == 0 ? Op::Register : Op::Unregister;
        RunAlone(start);
        Writers();

        // Everyone queues up behind the lock, then all are let go at once.
        const int lock = open((m_file + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(flock(lock, LOCK_EX), 0);
        std::map<pid_t, Op> ops;
        for (int i = 0; i < 2 * kEach; ++i) {
            const Op op = i % 2 == 0 ? Op::Register : Op::Unregister;
            const pid_t pid = Spawn(op);
            ASSERT_GT(pid, 0);
            ops[pid] = op;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        close(lock);

        for (const auto& [pid, op] : ops) {
            EXPECT_EQ(ExitCode(pid), 0)
                << "round " << round << ", " << (op == Op::Register ? "register" : "unregister");
        }
        const std::vector<pid_t> writers = Writers();
        Op last = start;
        if (!writers.empty()) {
            ASSERT_EQ(ops.count(writers.back()), 1u) << "round " << round;
            last = ops[writers.back()];
        }
        const qx::RegistryTree& expected = last == Op::Register ? registered : unregistered;
        EXPECT_TRUE(Tree() == expected)
            << "round " << round << ": the last writer "
            << (last == Op::Register ? "registered" : "unregistered") << ", the file holds\n"
            << FileText();
        EXPECT_EQ(StrayFiles(), 0) << "round " << round;
    }
}

}  // namespace
