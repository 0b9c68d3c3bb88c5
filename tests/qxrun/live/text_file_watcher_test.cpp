// --text-file's watcher: the text a file holds after a change in place, a replacement by rename,
// a removal and a file too large; and the pacing of --realtime.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <thread>

#include "tests/qxrun/stream_fixture.h"
#include "tools/qxrun/live/realtime_pacer.h"
#include "tools/qxrun/live/text_file_watcher.h"

namespace qxrun::testing {
namespace {

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Waits (at most a few seconds) until the watcher's text of file 0 is `want`.
bool Becomes(const TextFileWatcher& w, const std::string& want) {
    for (int i = 0; i < 500; ++i) {
        if (w.Latest(0).text == want) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST(TextFileOption, ParsesIndexAndPath) {
    TextFileOption s;
    EXPECT_EQ(ParseTextFileOption("2=/tmp/caption.txt", &s), "");
    EXPECT_EQ(s.index, 2);
    EXPECT_EQ(s.path, "/tmp/caption.txt");
    EXPECT_EQ(ParseTextFileOption("0=a=b", &s), "");
    EXPECT_EQ(s.path, "a=b");
    for (const char* bad : {"", "2", "=x", "2=", "x=path", "99999999999=p"})
        EXPECT_NE(ParseTextFileOption(bad, &s), "") << bad;
}

TEST(TextFileWatcher, FollowsChangesInPlaceAndByRename) {
    TempDir dir;
    const std::string path = dir.File("caption.txt");
    Write(path, "first\n");
    std::mutex logLock;
    std::string log;
    std::string error;
    auto w = TextFileWatcher::Start(
        {{2, path}},
        [&](const std::string& note) {
            std::lock_guard lock(logLock);
            log += note + "\n";
        },
        &error);
    ASSERT_TRUE(w) << error;
    EXPECT_EQ(w->Latest(0).text, "first");  // read at the start; the line end dropped
    const uint64_t v1 = w->Latest(0).version;

    Write(path, "second");
    ASSERT_TRUE(Becomes(*w, "second"));
    EXPECT_GT(w->Latest(0).version, v1);

    // Written beside, renamed over: the new file is followed, twice.
    for (const char* text : {"third", "fourth"}) {
        Write(dir.File("tmp"), text);
        ASSERT_EQ(std::rename(dir.File("tmp").c_str(), path.c_str()), 0);
        ASSERT_TRUE(Becomes(*w, text));
    }

    // Removed: the text stays; made again: followed.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    Write(dir.File("other.txt"), "not this one");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(w->Latest(0).text, "fourth");
    Write(path, "fifth");
    ASSERT_TRUE(Becomes(*w, "fifth"));

    // Too large (put in place by rename, so no truncated moment is read): the last text stays,
    // with a note.
    Write(dir.File("tmp"), std::string(kMaxTextFileBytes + 1, 'x'));
    ASSERT_EQ(std::rename(dir.File("tmp").c_str(), path.c_str()), 0);
    for (int i = 0; i < 500; ++i) {
        {
            std::lock_guard lock(logLock);
            if (log.find("larger than") != std::string::npos) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(w->Latest(0).text, "fifth");
    std::lock_guard lock(logLock);
    EXPECT_NE(log.find("larger than"), std::string::npos) << log;
}

TEST(TextFileWatcher, RefusesAFolderThatCannotBeWatched) {
    std::string error;
    EXPECT_FALSE(TextFileWatcher::Start(
        {{2, "/no/such/folder/caption.txt"}}, [](const std::string&) {}, &error));
    EXPECT_NE(error.find("cannot watch"), std::string::npos) << error;
}

// Frames are handed on no earlier than their time; a wake descriptor ends a wait at once.
TEST(RealtimePacer, HoldsEachFrameUntilItsTime) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    RealtimePacer pacer(Rational{200, 1}, {fds[0]});
    const auto start = std::chrono::steady_clock::now();
    for (int64_t i = 0; i < 6; ++i) {
        ASSERT_TRUE(pacer.WaitForFrame(i));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5 * i));
    }
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    EXPECT_FALSE(pacer.WaitForFrame(1000));  // 5 s ahead: woken instead
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace
}  // namespace qxrun::testing
