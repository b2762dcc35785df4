// The crash filter that every initialisation installs as its first step.
#pragma once
#include "platform/crash_dump.h"

// Writes a dump of the crash and its path to standard output; returns 0 so the crash goes on.
long crashDumpFilter(const platform::CrashContext* crash);

// Installs crashDumpFilter as the process's crash filter; harmless to call again.
void installCrashDumpFilter();
