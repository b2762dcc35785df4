/* The host program's dongle command: the device as an LE Audio dongle scans for remote devices,
 * connects the first one found and prints its remote-device list with the names.
 *
 *   dongle
 *
 * A scan report is taken to start, after its leading zero byte, with the found device's seven
 * address bytes. */
#ifndef DAZARU_EXAMPLE_DONGLE_COMMANDS_H
#define DAZARU_EXAMPLE_DONGLE_COMMANDS_H

#include <stdint.h>

#include "DazaruHidCoreLib.h"

extern const char* const dz_dongle_command_names;

/* Feed every result record here (from the API-result callback). */
void dz_dongle_on_result(const Result* result);

/* Runs the command, waiting up to wait_ms for each step. 1 when every step answered, 0 when one
 * failed or did not answer, -1 when the command is not understood. */
int dz_run_dongle_command(uint16_t handle, const char* command, long wait_ms);

/* Asks the dongle for its connected remote devices; 1 when the list holds the remote handle. */
int dz_dongle_find_remote(uint16_t handle, uint16_t remote, long wait_ms);

#endif
