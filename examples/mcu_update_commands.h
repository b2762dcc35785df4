/* The host program's USB MCU update: mcu-update=PATH,ADDRESS programs the image file into the
 * custom partition at ADDRESS, checks it, commits it to the device's USB MCU and waits until the
 * MCU reports it done; progress and stage results come as lines. It acts through the older
 * start-up (initializeDazaruSDK) on the device of the ids. */
#ifndef DAZARU_EXAMPLE_MCU_UPDATE_COMMANDS_H
#define DAZARU_EXAMPLE_MCU_UPDATE_COMMANDS_H

#include <stdint.h>

#include "DazaruHidCoreLib.h"

extern const char* const dz_mcu_command_names;

/* Feed every result record here (from the API-result callback). */
void dz_mcu_on_result(const Result* result);

/* 1 when the MCU reported the update done, 0 when the update failed or nothing came for
 * wait_ms, -1 when it is not an MCU command. The update itself waits seconds between its
 * state checks, so wait_ms counts from the last record. */
int dz_run_mcu_command(uint16_t vid, uint16_t pid, const char* command, long wait_ms);

#endif
