/* The host program's raw commands: read or write one NV key, send a Vove frame of its own
 * (route 0), or read the host names of the LE and EDR links, and print the result's bytes.
 *
 *   nv-read=KEY          nv-write=KEY,HEX          custom=HEX          host-names
 *
 * KEY is a number (0xF50C), HEX the bytes as pairs of hex digits (0102, 055A02000A0D). The
 * results come in through dz_settings_on_result (settings_commands.h). */
#ifndef DAZARU_EXAMPLE_CUSTOM_COMMANDS_H
#define DAZARU_EXAMPLE_CUSTOM_COMMANDS_H

#include <stdint.h>

extern const char* const dz_custom_command_names;

/* Sends the command and waits up to wait_ms for its result, printing its bytes. 1 when it
 * succeeded, 0 when it failed or did not answer, -1 when the command is not understood. */
int dz_run_custom_command(uint16_t handle, const char* command, long wait_ms);

#endif
