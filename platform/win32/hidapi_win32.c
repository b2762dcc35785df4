/* hidapi's Windows backend as the library links it, plus the one thing its interface does not
 * give: the OS handle of an open device, on which the report calls are made. Compiling the
 * backend in this unit lets the accessor use hidapi's own definition of the device. */
#include "windows/hid.c"

#include "platform/win32/hidapi_handle.h"

HANDLE dz_hidapi_os_handle(hid_device *dev)
{
	return dev ? dev->device_handle : INVALID_HANDLE_VALUE;
}
