// Unhandled-exception filter writing a minidump. The filter runs on the crashing thread with the
// heap possibly broken, so the dump path allocates nothing: fixed buffers, no stdio.
#include "platform/crash_dump.h"

#include <windows.h>
#include <dbghelp.h>
#include <io.h>
#include <sddl.h>

#include <atomic>
#include <cstdint>
#include <mutex>

struct platform::CrashContext {
    EXCEPTION_POINTERS* pointers;
};

namespace platform {
namespace {

// How far a clashing dump name moves on, in milliseconds.
constexpr int kNameAttempts = 1000;
constexpr int64_t kTicksPerMs = 10000;

std::atomic<CrashFilter> gFilter{nullptr};
std::mutex gInstallMutex;
// Owner-only access for the dump, made once outside the crash; null when the system has none.
std::atomic<PSECURITY_DESCRIPTOR> gOwnerOnly{nullptr};

LONG WINAPI onUnhandledException(EXCEPTION_POINTERS* pointers) {
    CrashFilter filter = gFilter.load();
    if (!filter) return EXCEPTION_CONTINUE_SEARCH;
    CrashContext crash{pointers};
    return filter(&crash);
}

// Fixed-size wide text built without allocation.
template <size_t N>
class WideLine {
public:
    WideLine& add(const wchar_t* s) {
        while (*s) addChar(*s++);
        return *this;
    }
    WideLine& addDec(unsigned v, int width) {
        wchar_t digits[12];
        int n = 0;
        do {
            digits[n++] = static_cast<wchar_t>(L'0' + v % 10);
            v /= 10;
        } while (v != 0);
        while (n < width && n < 12) digits[n++] = L'0';
        while (n > 0) addChar(digits[--n]);
        return *this;
    }
    void addChar(wchar_t c) {
        if (len_ < N - 1) {
            buf_[len_++] = c;
            buf_[len_] = 0;
        }
    }
    const wchar_t* c_str() const { return buf_; }
    size_t size() const { return len_; }

private:
    wchar_t buf_[N] = {};
    size_t len_ = 0;
};

using NameLine = WideLine<64>;

// "dump_YYYYMMDD_HHMMSS_mmm.dmp" of a local FILETIME value.
bool dumpName(NameLine& line, uint64_t localFileTime) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(localFileTime & 0xFFFFFFFFu);
    ft.dwHighDateTime = static_cast<DWORD>(localFileTime >> 32);
    SYSTEMTIME t;
    if (!FileTimeToSystemTime(&ft, &t)) return false;
    line.add(L"dump_").addDec(t.wYear, 4).addDec(t.wMonth, 2).addDec(t.wDay, 2).add(L"_");
    line.addDec(t.wHour, 2).addDec(t.wMinute, 2).addDec(t.wSecond, 2).add(L"_");
    line.addDec(t.wMilliseconds, 3).add(L".dmp");
    return true;
}

uint64_t localNow() {
    FILETIME utc, local;
    GetSystemTimeAsFileTime(&utc);
    if (!FileTimeToLocalFileTime(&utc, &local)) local = utc;
    return (static_cast<uint64_t>(local.dwHighDateTime) << 32) | local.dwLowDateTime;
}

void writeStdout(const char* data, size_t size) {
    while (size > 0) {
        const int n = _write(1, data, static_cast<unsigned>(size));
        if (n <= 0) return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void prepareOwnerOnlyAccess() {
    if (gOwnerOnly.load()) return;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // Protected DACL with one entry: full access for the file's owner.
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1, &sd, nullptr))
        gOwnerOnly.store(sd);  // kept for the life of the process
}

}  // namespace

void installCrashFilter(CrashFilter filter) {
    std::lock_guard<std::mutex> lock(gInstallMutex);
    prepareOwnerOnlyAccess();
    gFilter.store(filter);
    // Whatever filter was there before is replaced, not chained.
    SetUnhandledExceptionFilter(&onUnhandledException);
}

void writeCrashDump(const CrashContext* crash) {
    const uint64_t now = localNow();
    SECURITY_ATTRIBUTES security{sizeof security, gOwnerOnly.load(), FALSE};
    NameLine name;
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        NameLine candidate;
        if (!dumpName(candidate, now + static_cast<uint64_t>(attempt) * kTicksPerMs)) break;
        // CREATE_NEW never opens what is there already, a link included.
        file = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, security.lpSecurityDescriptor ? &security : nullptr,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            name = candidate;
            break;
        }
        if (name.size() == 0) name = candidate;
        const DWORD err = GetLastError();
        if (err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) break;
    }
    if (file != INVALID_HANDLE_VALUE) {
        MINIDUMP_EXCEPTION_INFORMATION info;
        info.ThreadId = GetCurrentThreadId();
        info.ExceptionPointers = crash ? crash->pointers : nullptr;
        info.ClientPointers = FALSE;
        MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
                          crash && crash->pointers ? &info : nullptr, nullptr, nullptr);
        CloseHandle(file);
    }

    // The path as the current directory names it, or the bare name when it cannot be had.
    wchar_t cwd[MAX_PATH + 1];
    const DWORD got = GetCurrentDirectoryW(MAX_PATH + 1, cwd);
    WideLine<MAX_PATH + 128> path;
    if (got > 0 && got <= MAX_PATH) path.add(cwd).add(cwd[got - 1] == L'\\' ? L"" : L"\\");
    path.add(name.c_str());
    char text[(MAX_PATH + 128) * 3 + 64] = "Use my self collect dump file at ";
    const int prefix = static_cast<int>(sizeof "Use my self collect dump file at " - 1);
    const int n = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), static_cast<int>(path.size()), text + prefix,
                                      static_cast<int>(sizeof text) - prefix - 2, nullptr, nullptr);
    const int end = prefix + (n > 0 ? n : 0);
    text[end] = '\n';
    writeStdout(text, static_cast<size_t>(end) + 1);
}

}  // namespace platform
