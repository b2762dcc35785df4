// Every crash happens in a death-test child that first moves into a directory of its own and
// sends its standard output to a file there; the parent then inspects that directory.
#include "api/crash_dump.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

// AddressSanitizer and ThreadSanitizer keep their own handlers for SIGSEGV, SIGBUS and SIGFPE;
// ours calls them first, as it must, and they end the process with their report. Those
// crashes are therefore checked in plain builds only.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DZ_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DZ_SANITIZED 1
#endif
#endif
#ifndef DZ_SANITIZED
#define DZ_SANITIZED 0
#endif

namespace {

const char kDirEnv[] = "DZ_CRASH_TEST_DIR";
const char kMessage[] = "Use my self collect dump file at ";

// The base directory: made by the parent, inherited by the death-test child (which runs the
// test again from its start) through the environment.
class BaseDir {
public:
    static const std::string& get() {
        static BaseDir dir;
        return dir.path_;
    }
    ~BaseDir() {
        if (owned_) rmdir(path_.c_str());
    }

private:
    BaseDir() {
        if (const char* inherited = std::getenv(kDirEnv)) {
            path_ = inherited;
            return;
        }
        char tmpl[] = "/tmp/dz_crash_XXXXXX";
        char* made = mkdtemp(tmpl);
        EXPECT_NE(made, nullptr);
        char real[PATH_MAX];
        path_ = realpath(made, real) ? real : made;
        setenv(kDirEnv, path_.c_str(), 1);
        owned_ = true;
    }
    std::string path_;
    bool owned_ = false;
};

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// "dump_YYYYMMDD_HHMMSS_mmm.dmp" for local milliseconds since 1970.
std::string dumpNameAt(int64_t epochMs) {
    time_t secs = static_cast<time_t>(epochMs / 1000);
    struct tm t;
    localtime_r(&secs, &t);
    char buf[64];
    snprintf(buf, sizeof buf, "dump_%04d%02d%02d_%02d%02d%02d_%03d.dmp", t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(epochMs % 1000));
    return buf;
}

int64_t nowMs() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class CrashDumpTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        dir_ = BaseDir::get() + "/" + name;
        mkdir(dir_.c_str(), 0700);
        clearDir();
    }
    void TearDown() override {
        clearDir();
        rmdir(dir_.c_str());
    }
    void clearDir() {
        for (const std::string& n : listDir(dir_)) unlink((dir_ + "/" + n).c_str());
    }

    // Child side: a directory of its own, standard output into a file there.
    static void enterChild(const std::string& dir) {
        std::fflush(stdout);  // what the test runner printed stays out of the file
        if (chdir(dir.c_str()) != 0) _exit(90);
        int fd = open("stdout.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(91);
        close(fd);
    }

    std::vector<std::string> dumps() const {
        static const std::regex pattern(R"(dump_\d{8}_\d{6}_\d{3}\.dmp)");
        std::vector<std::string> found;
        for (const std::string& n : listDir(dir_))
            if (std::regex_match(n, pattern)) found.push_back(n);
        return found;
    }
    std::string childStdout() const { return readFile(dir_ + "/stdout.txt"); }

    // The single dump left by the child: named by the crash time, owner-only, announced.
    std::string expectOneDump(int sig, int64_t startMs) const {
        std::vector<std::string> found = dumps();
        EXPECT_EQ(found.size(), 1u);
        if (found.size() != 1) return "";
        const std::string name = found[0];
        EXPECT_GE(name, dumpNameAt(startMs));
        EXPECT_LE(name, dumpNameAt(nowMs()));
        struct stat st;
        EXPECT_EQ(lstat((dir_ + "/" + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        const std::string dump = readFile(dir_ + "/" + name);
        EXPECT_NE(dump.find("signal = " + std::to_string(sig) + " ("), std::string::npos) << dump;
        EXPECT_NE(dump.find("thread id = "), std::string::npos);
        EXPECT_NE(dump.find("backtrace:\n"), std::string::npos);
        EXPECT_NE(childStdout().find(std::string(kMessage) + dir_ + "/" + name + "\n"), std::string::npos)
            << childStdout();
        return name;
    }

    std::string dir_;
};

volatile int gDepth = 0;

__attribute__((noinline)) int overflowStack(int n) {
    volatile char frame[512];
    frame[n % sizeof frame] = static_cast<char>(n);
    gDepth = n;
    return gDepth >= 0 ? overflowStack(n + 1) + frame[0] : 0;
}

void abortNow() { abort(); }
void raiseIll() { raise(SIGILL); }
void raiseFpe() { raise(SIGFPE); }
void raiseBus() { raise(SIGBUS); }
void raiseSegv() { raise(SIGSEGV); }
void writeNull() { *static_cast<volatile int*>(nullptr) = 1; }
void overflow() { overflowStack(0); }

void writeMarker(int) {
    const char text[] = "previous handler\n";
    ssize_t ignored = write(STDOUT_FILENO, text, sizeof text - 1);
    (void)ignored;
}

std::atomic<int> gHandledCount{0};
void countAndReturn(int, siginfo_t*, void*) { gHandledCount.fetch_add(1); }

}  // namespace

TEST_F(CrashDumpTest, CrashLeavesDumpAndEndsOfTheSameSignal) {
    struct Case {
        const char* name;
        int sig;
        void (*crash)();
        bool skipped;
    };
    const Case cases[] = {
        {"abort", SIGABRT, abortNow, false},
        {"raise SIGILL", SIGILL, raiseIll, false},
        {"raise SIGFPE", SIGFPE, raiseFpe, DZ_SANITIZED},
        {"raise SIGBUS", SIGBUS, raiseBus, DZ_SANITIZED},
        {"raise SIGSEGV", SIGSEGV, raiseSegv, DZ_SANITIZED},
        {"null write", SIGSEGV, writeNull, DZ_SANITIZED},
        {"stack overflow", SIGSEGV, overflow, DZ_SANITIZED},  // needs the alternate stack
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.skipped) continue;
        clearDir();
        const int64_t start = nowMs();
        EXPECT_EXIT(
            {
                enterChild(dir_);
                umask(0);  // owner-only must not depend on the umask
                installCrashDumpFilter();
                c.crash();
                _exit(0);
            },
            ::testing::KilledBySignal(c.sig), "");
        expectOneDump(c.sig, start);
        EXPECT_EQ(childStdout().rfind(kMessage, 0), 0u);
    }
}

TEST_F(CrashDumpTest, PreviousHandlerRunsFirstAndInstallingAgainChangesNothing) {
    const int64_t start = nowMs();
    EXPECT_EXIT(
        {
            enterChild(dir_);
            signal(SIGABRT, writeMarker);
            installCrashDumpFilter();
            installCrashDumpFilter();
            installCrashDumpFilter();
            abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    const std::string name = expectOneDump(SIGABRT, start);
    // Called once, before the dump; the filter announced one dump and did not chain to itself.
    EXPECT_EQ(childStdout(), std::string("previous handler\n") + kMessage + dir_ + "/" + name + "\n");
}

TEST_F(CrashDumpTest, SignalsHandledOnPurposeLeaveNoDump) {
    EXPECT_EXIT(
        {
            enterChild(dir_);
            struct sigaction handled;
            std::memset(&handled, 0, sizeof handled);
            handled.sa_sigaction = countAndReturn;
            handled.sa_flags = SA_SIGINFO;
            sigaction(SIGILL, &handled, nullptr);
            signal(SIGFPE, SIG_IGN);
            installCrashDumpFilter();
            installCrashDumpFilter();
            raise(SIGILL);
            raise(SIGILL);
            raise(SIGFPE);  // ignored before the filter came, ignored still
            _exit(gHandledCount.load() == 2 ? 42 : 1);
        },
        ::testing::ExitedWithCode(42), "");
    EXPECT_TRUE(dumps().empty());
    EXPECT_EQ(childStdout(), "");
}

TEST_F(CrashDumpTest, TakenNamesAreNeitherFollowedNorOverwritten) {
    const int64_t start = nowMs();
    EXPECT_EXIT(
        {
            enterChild(dir_);
            int fd = open("victim", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || write(fd, "victim", 6) != 6) _exit(92);
            close(fd);
            // Links planted under every name of the next 300 ms, the crash's among them.
            const int64_t from = nowMs();
            for (int64_t ms = from; ms < from + 300; ++ms) {
                if (symlink("victim", dumpNameAt(ms).c_str()) != 0) _exit(93);
            }
            installCrashDumpFilter();
            abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EQ(readFile(dir_ + "/victim"), "victim");

    std::vector<std::string> regular;
    std::vector<std::string> links;
    for (const std::string& n : dumps()) {
        struct stat st;
        ASSERT_EQ(lstat((dir_ + "/" + n).c_str(), &st), 0);
        (S_ISLNK(st.st_mode) ? links : regular).push_back(n);
    }
    EXPECT_EQ(links.size(), 300u);
    ASSERT_EQ(regular.size(), 1u);
    // The dump moved on past the taken names; the message names the file it wrote.
    EXPECT_GE(regular[0], dumpNameAt(start));
    for (const std::string& link : links) EXPECT_GT(regular[0], link);
    EXPECT_EQ(childStdout(), std::string(kMessage) + dir_ + "/" + regular[0] + "\n");
    struct stat st;
    ASSERT_EQ(stat((dir_ + "/" + regular[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}
