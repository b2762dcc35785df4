/* The OS handle of a device opened with hidapi; INVALID_HANDLE_VALUE for none. Provided by the
 * hidapi backend the DLL links (hidapi_win32.c), and by the simulated one in tests. */
#ifndef DZ_PLATFORM_WIN32_HIDAPI_HANDLE_H
#define DZ_PLATFORM_WIN32_HIDAPI_HANDLE_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct hid_device_ hid_device;
HANDLE dz_hidapi_os_handle(hid_device *dev);

#ifdef __cplusplus
}
#endif

#endif
