// The process's crash filter. It runs on the crashing thread in a restricted context (on
// Linux a signal handler on an alternate stack), so a filter may only use writeCrashDump.
#pragma once

namespace platform {

// The crash as the platform caught it.
struct CrashContext;

// Result 0 lets the system go on with the crash as it would without the filter.
using CrashFilter = long (*)(const CrashContext* crash);

// Makes filter the process's crash filter for crashes nothing else in the process handles.
// Linux: SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. A handler installed before is called
// first; the filter runs only when the signal would otherwise end the process, which then
// ends of that signal. Installing again swaps the filter and puts the hook back only where the
// signal was reset to its default; hooks are never stacked and never chain to themselves.
void installCrashFilter(CrashFilter filter);

// Writes what can be gathered about the crash into "dump_YYYYMMDD_HHMMSS_mmm.dmp" (local time)
// in the current directory and prints "Use my self collect dump file at <path>\n" to standard
// output. The file is created new, readable by its owner only, and no link is followed; a name
// already taken moves on to the next millisecond, and an existing file is never written.
void writeCrashDump(const CrashContext* crash);

}  // namespace platform
