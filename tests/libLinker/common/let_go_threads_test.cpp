// A thread the library lets go still ends before the process does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "libLinker/common/timer_thread.h"

namespace {

const char kMarkerVariable[] = "DZ_LET_GO_MARKER";

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A timer stopped while its task runs is let go; the process then exits at once. The task
// finishes a while later, writing the marker file, which it can only do if the exit waited.
TEST(LetGoThreadsTest, TheProcessEndsOnlyAfterATimerLetGoInItsTaskHasEnded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test runs this body again in a new process of the test program; that one finds
    // the marker's name in its environment.
    const char* given = std::getenv(kMarkerVariable);
    const std::string marker = given ? given
                                     : ::testing::TempDir() + "dz_let_go_marker_" +
                                           std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    if (!given) {
        std::remove(marker.c_str());
        setenv(kMarkerVariable, marker.c_str(), 1);
    }
    EXPECT_EXIT(
        {
            const std::string path = std::getenv(kMarkerVariable);
            std::promise<void> inTask;
            TimerThread timer(0x0000);
            timer.setTask([&inTask, path] {
                inTask.set_value();
                // Long enough that an exit which does not wait comes first.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                std::ofstream(path) << "ended";
            });
            timer.startTimer(std::chrono::milliseconds(1));
            inTask.get_future().wait();
            timer.stopTimer();  // the task runs: its thread is let go
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile(marker), "ended");
    std::remove(marker.c_str());
    unsetenv(kMarkerVariable);
}

}  // namespace
