/* What the host program shows of a device once it is open: the earbud pair's state, the device
 * information of each side and the battery. */
#ifndef DAZARU_EXAMPLE_DEVICE_REPORT_H
#define DAZARU_EXAMPLE_DEVICE_REPORT_H

#include <stdint.h>

#include "DazaruHidCoreLib.h"

/* Hand every result record of the API-result callback on. */
void device_report_on_result(const Result* result);
/* Asks, waits up to wait_ms for each answer and prints; 1 when every answer came in success. */
int device_report_print(uint16_t handle, long wait_ms);

#endif
