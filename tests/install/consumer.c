/* A tool built against the installed library: its public header and one export that needs no
 * device. No device has these ids, so the handle look-up answers -256. */
#include <DazaruHidCoreLib.h>
#include <stdio.h>

int main(void) {
    const int32_t handle = GetDeviceHandleEx(0x5678u << 16 | 0x1234u);
    if (handle != -256) {
        fprintf(stderr, "GetDeviceHandleEx gave %d, expected -256\n", (int)handle);
        return 1;
    }
    printf("installed DazaruHidCoreLib linked and called\n");
    return 0;
}
