// The test programs' main. GoogleTest on Windows gives each thread that touches its per-thread
// state (a SCOPED_TRACE, a failure) a watcher thread blocked until that thread ends; the main
// thread's watcher would still be blocked when the process exits, and wine now and then faults
// while it kills a thread blocked in a wait during the exit. So the tests run on a thread of
// their own, and main returns only once the other threads (the watchers among them) have ended.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>

#include <vector>
#endif

namespace {

#ifdef _WIN32
std::vector<HANDLE> otherThreads() {
    std::vector<HANDLE> threads;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return threads;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
        if (HANDLE h = OpenThread(SYNCHRONIZE, FALSE, entry.th32ThreadID)) threads.push_back(h);
        if (threads.size() == MAXIMUM_WAIT_OBJECTS) break;
    }
    CloseHandle(snapshot);
    return threads;
}

// Bounded: a thread blocked for good is reported, not waited for.
void waitForOtherThreads(DWORD boundMs) {
    const ULONGLONG end = GetTickCount64() + boundMs;
    for (;;) {
        std::vector<HANDLE> threads = otherThreads();
        if (threads.empty()) return;
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < end ? static_cast<DWORD>(end - now) : 0;
        const DWORD waited = WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, left);
        for (HANDLE h : threads) CloseHandle(h);
        if (waited == WAIT_TIMEOUT || waited == WAIT_FAILED) {
            std::fprintf(stderr, "%u thread(s) still running as the tests' process exits\n",
                         static_cast<unsigned>(threads.size()));
            return;
        }
    }
}
#endif

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int result = 1;
    std::thread runner([&result] { result = RUN_ALL_TESTS(); });
    runner.join();
#ifdef _WIN32
    waitForOtherThreads(10000);
#endif
    return result;
}
