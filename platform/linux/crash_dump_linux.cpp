// Signal-based stand-in for an unhandled-exception filter. Everything reached from the signal
// handler is async-signal-safe: no allocation, no stdio, no locks, no locale or time-zone code.
#include "platform/crash_dump.h"

#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

struct platform::CrashContext {
    int signal;
    const siginfo_t* info;
    void* ucontext;
};

namespace platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
// How far a clashing dump name moves on, in milliseconds.
constexpr int kNameAttempts = 1000;

std::mutex gInstallMutex;
bool gInstalled = false;
// Written only while our hook for that signal is not in place.
struct sigaction gPrevious[kSignalCount];
std::atomic<CrashFilter> gFilter{nullptr};
// Local time needs the zone rules, which a signal handler cannot consult; each install
// refreshes the offset.
std::atomic<long> gUtcOffsetSeconds{0};
// Thread writing the dump, 0 while none.
std::atomic<long> gDumpingThread{0};
alignas(16) char gAltStack[64 * 1024];

static_assert(std::atomic<long>::is_always_lock_free, "signal handler needs lock-free atomics");

long currentThreadId() { return static_cast<long>(syscall(SYS_gettid)); }

int signalIndex(int sig) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kSignals[i] == sig) return i;
    return -1;
}

// Fixed-size text built without allocation; small ones keep the alternate stack's use low.
template <size_t N>
class Line {
public:
    Line& add(const char* s) {
        while (*s && len_ < sizeof buf_ - 1) buf_[len_++] = *s++;
        buf_[len_] = 0;
        return *this;
    }
    Line& addDec(uint64_t v, int width = 1) {
        char digits[21];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n < width && n < 20) digits[n++] = '0';
        while (n > 0) addChar(digits[--n]);
        return *this;
    }
    Line& addSigned(long v) {
        if (v < 0) {
            addChar('-');
            return addDec(static_cast<uint64_t>(-(v + 1)) + 1);
        }
        return addDec(static_cast<uint64_t>(v));
    }
    Line& addHex(uintptr_t v) {
        add("0x");
        for (int shift = static_cast<int>(sizeof v * 8) - 4; shift >= 0; shift -= 4)
            addChar("0123456789abcdef"[(v >> shift) & 0xF]);
        return *this;
    }
    const char* c_str() const { return buf_; }
    size_t size() const { return len_; }

private:
    void addChar(char c) {
        if (len_ < sizeof buf_ - 1) {
            buf_[len_++] = c;
            buf_[len_] = 0;
        }
    }
    char buf_[N] = {};
    size_t len_ = 0;
};

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "?";
    }
}

// "YYYYMMDD_HHMMSS_mmm" of local milliseconds since 1970.
using NameLine = Line<64>;

void addTimeName(NameLine& line, int64_t localMs) {
    int64_t secs = localMs / 1000;
    int ms = static_cast<int>(localMs % 1000);
    if (ms < 0) {
        ms += 1000;
        --secs;
    }
    int64_t days = secs / 86400;
    int64_t rem = secs % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    // Civil date of a day count.
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    line.addDec(static_cast<uint64_t>(year), 4).addDec(month, 2).addDec(day, 2).add("_");
    line.addDec(rem / 3600, 2).addDec(rem / 60 % 60, 2).addDec(rem % 60, 2).add("_");
    line.addDec(static_cast<uint64_t>(ms), 3);
}

void dumpName(NameLine& line, int64_t localMs) {
    line.add("dump_");
    addTimeName(line, localMs);
    line.add(".dmp");
}

void writeReport(int fd, const CrashContext* crash) {
    Line<512> text;
    text.add("signal = ").addDec(static_cast<uint64_t>(crash->signal)).add(" (").add(signalName(crash->signal));
    text.add(")\n");
    if (crash->info) {
        text.add("code = ").addSigned(crash->info->si_code).add("\n");
        text.add("fault address = ").addHex(reinterpret_cast<uintptr_t>(crash->info->si_addr)).add("\n");
    }
    text.add("process id = ").addSigned(static_cast<long>(getpid())).add("\n");
    text.add("thread id = ").addSigned(currentThreadId()).add("\n");
    text.add("backtrace:\n");
    writeAll(fd, text.c_str(), text.size());
    void* frames[64];
    const int count = backtrace(frames, 64);
    backtrace_symbols_fd(frames, count, fd);
}

// Whether the signal would end the process if the filter were not there. A handler that was
// installed before gets the signal first; it has handled it unless it handed it back to the
// default action.
bool wouldEndProcess(int index, int sig, siginfo_t* info, void* ucontext) {
    const struct sigaction& previous = gPrevious[index];
    // Faults raised by the kernel come back (or kill) even when ignored; abort() ends the
    // process once every handler has returned.
    const bool kernelFault = info != nullptr && info->si_code > 0;
    const bool ownAbort =
        sig == SIGABRT && info != nullptr && info->si_code == SI_TKILL && info->si_pid == getpid();
    if (previous.sa_handler == SIG_DFL) return true;
    if (previous.sa_handler == SIG_IGN) return kernelFault || ownAbort;

    sigset_t saved;
    pthread_sigmask(SIG_BLOCK, &previous.sa_mask, &saved);
    if (previous.sa_flags & SA_SIGINFO)
        previous.sa_sigaction(sig, info, ucontext);
    else
        previous.sa_handler(sig);
    pthread_sigmask(SIG_SETMASK, &saved, nullptr);

    if (ownAbort) return true;
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return false;
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    return kernelFault || sigismember(&pending, sig) == 1;
}

void onCrashSignal(int sig, siginfo_t* info, void* ucontext) {
    const int savedErrno = errno;
    const int index = signalIndex(sig);
    if (index < 0 || !wouldEndProcess(index, sig, info, ucontext)) {
        errno = savedErrno;
        return;
    }
    const long self = currentThreadId();
    long expected = 0;
    if (gDumpingThread.compare_exchange_strong(expected, self)) {
        if (CrashFilter filter = gFilter.load()) {
            CrashContext crash{sig, info, ucontext};
            filter(&crash);
        }
    } else if (expected != self) {
        // Another thread is writing its dump and then ends the process; give it time.
        const timespec pause{0, 10 * 1000 * 1000};
        for (int i = 0; i < 500; ++i) nanosleep(&pause, nullptr);
    }
    // Let the crash go on as the system would: the default action of the same signal.
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);  // delivered as soon as the handler returns
    errno = savedErrno;
}

bool isOurHook(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) != 0 && action.sa_sigaction == &onCrashSignal;
}

void refreshUtcOffset() {
    tzset();
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) != nullptr) gUtcOffsetSeconds.store(local.tm_gmtoff);
}

void installAltStackIfNone() {
    stack_t current;
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
    stack_t stack;
    std::memset(&stack, 0, sizeof stack);
    stack.ss_sp = gAltStack;
    stack.ss_size = sizeof gAltStack;
    sigaltstack(&stack, nullptr);
}

}  // namespace

void installCrashFilter(CrashFilter filter) {
    std::lock_guard<std::mutex> lock(gInstallMutex);
    gFilter.store(filter);
    refreshUtcOffset();
    if (!gInstalled) {
        // The first backtrace loads the unwinder, which must not happen inside the handler.
        void* frames[2];
        backtrace(frames, 2);
        // A stack overflow leaves no room for the handler on the thread's own stack.
        installAltStackIfNone();
    }
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction current;
        if (sigaction(kSignals[i], nullptr, &current) != 0 || isOurHook(current)) continue;
        // A handler set up after ours was put there on purpose and may chain to ours.
        if (gInstalled && current.sa_handler != SIG_DFL) continue;
        gPrevious[i] = current;
        struct sigaction hook;
        std::memset(&hook, 0, sizeof hook);
        hook.sa_sigaction = &onCrashSignal;
        hook.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&hook.sa_mask);
        sigaction(kSignals[i], &hook, nullptr);
    }
    gInstalled = true;
}

void writeCrashDump(const CrashContext* crash) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t localMs = static_cast<int64_t>(now.tv_sec + gUtcOffsetSeconds.load()) * 1000 +
                            now.tv_nsec / 1000000;

    NameLine name;
    dumpName(name, localMs);
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        NameLine candidate;
        dumpName(candidate, localMs + attempt);
        fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            name = candidate;
            break;
        }
        if (errno != EEXIST) break;
    }
    if (fd >= 0) {
        if (crash) writeReport(fd, crash);
        close(fd);
    }

    // The path as the current directory names it, or the bare name when it cannot be had.
    char cwd[4096];
    const long got = syscall(SYS_getcwd, cwd, sizeof cwd);
    Line<sizeof cwd + 128> message;
    message.add("Use my self collect dump file at ");
    if (got > 1 && cwd[0] == '/') message.add(cwd).add(cwd[got - 2] == '/' ? "" : "/");
    message.add(name.c_str()).add("\n");
    writeAll(STDOUT_FILENO, message.c_str(), message.size());
}

}  // namespace platform
