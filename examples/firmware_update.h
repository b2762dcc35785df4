/* The host program's firmware update: starts the update of the device (or, with a partner
 * image, of the earbud pair) from its image files, draws one progress line, commits once the
 * images are verified and waits for the commit's result. */
#ifndef DAZARU_EXAMPLE_FIRMWARE_UPDATE_H
#define DAZARU_EXAMPLE_FIRMWARE_UPDATE_H

#include <stdint.h>

/* partner_image may be NULL. 1 when the device reported the commit done, 0 otherwise; up to the
 * commit, at most wait_ms without any report from the update ends it; the commit's result is
 * waited for through the device's reboot and reconnection. */
int dz_run_firmware_update(uint16_t handle, const char* image, const char* partner_image, long wait_ms);

#endif
