// setenv/unsetenv, which some tests use to set TZ, are POSIX; the Windows C runtime spells them
// _putenv_s. Force-included into the Windows test programs only.
#pragma once
#ifdef __cplusplus
#include <cstdlib>
#else
#include <stdlib.h>
#endif

static inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && getenv(name)) return 0;
    return _putenv_s(name, value) == 0 ? 0 : -1;
}
static inline int unsetenv(const char* name) { return _putenv_s(name, "") == 0 ? 0 : -1; }
