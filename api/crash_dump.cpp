#include "api/crash_dump.h"

long crashDumpFilter(const platform::CrashContext* crash) {
    platform::writeCrashDump(crash);
    return 0;
}

void installCrashDumpFilter() { platform::installCrashFilter(&crashDumpFilter); }
