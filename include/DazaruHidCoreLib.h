/* DazaruHidCoreLib: the exported C interface.
 *
 * Every function here is a plain C function. Requests return at once; their outcome reaches
 * the host application through the callbacks it registers. Usable from C and C++. */
#ifndef DAZARU_HID_CORE_LIB_H
#define DAZARU_HID_CORE_LIB_H

#include <stdint.h>

#include "dazaru_result.h"

#ifdef __cplusplus
#define DZ_EXTERN_C extern "C"
#else
#define DZ_EXTERN_C
#endif

/* Exported from the shared library; on Windows the .def file of the build lists each one. */
#define DZ_API DZ_EXTERN_C __attribute__((visibility("default")))

/* ---- Callbacks ---- */

/* One log line of a device: level 0 errors and warnings, 1 inputs, 2 steps. */
typedef void (*DzLogCallback)(int level, const char* text);
/* Every result record of an API request, passed by value. */
typedef void (*DzApiResultCallback)(Result result);
/* Firmware-update progress and status. */
typedef void (*DzUpdateResultCallback)(int status, int type, const char* message);

/* ---- Start-up, shut-down, handles and callbacks ---- */

/* ---- Device information and settings requests ---- */

/* ---- Result fetching and stored state ---- */

#endif /* DAZARU_HID_CORE_LIB_H */
