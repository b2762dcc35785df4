/* The host program's setting commands: read or change one setting of the device, or start one
 * of its actions, and wait for its result.
 *
 *   touch | touch=0|1                 auto-play-pause | auto-play-pause=0|1
 *   auto-power-off | auto-power-off=MINUTES (0 off, at most 1092)
 *   sidetone | sidetone=ONOFF,LEVEL   passthrough | passthrough=0|1
 *   voice-prompts | voice-prompts=LANGUAGE
 *   mix | mix=RATIO                   game/chat mix ratio
 *   mic-volume | mic-volume=VOLUME    game microphone volume
 *   smart-switch | smart-switch=1|2   environment-detection | environment-detection=0|1
 *   environment-info (reads and prints the detection information)
 *   sealing (measures)                factory-reset (resets the device, both earbuds of a pair)
 *   anc (reads and prints the noise-cancellation setting)
 *   audio-capability (reads and prints the passthrough kinds supported)
 *   gestures (reads and prints the action of each gesture)
 *   busy-light | busy-light=STATUS
 *   report-rate | report-rate=RATE    dpi | dpi=STAGE,DPI        battery (the mouse's, read only)
 *                                     keyboard/mouse chip (--target 12) */
#ifndef DAZARU_EXAMPLE_SETTINGS_COMMANDS_H
#define DAZARU_EXAMPLE_SETTINGS_COMMANDS_H

#include <stdint.h>

#include "DazaruHidCoreLib.h"

/* The names the commands take, for the usage text. */
extern const char* const dz_setting_names;

/* Feed every result record here (from the API-result callback). */
void dz_settings_on_result(const Result* result);

/* One result at a time: dz_await_result names the type awaited (a record of type -1, a time-out
 * or an unserved request, ends the wait too) before the request goes out; dz_wait_result then
 * waits up to wait_ms for it and copies it to out. 0 (with a line naming command) when none came. */
void dz_await_result(int type);
int dz_wait_result(const char* command, long wait_ms, Result* out);

/* Sends the command and waits up to wait_ms for its result. 1 when the device answered it
 * with success, 0 when it refused, failed or did not answer, -1 when the command is not
 * understood. */
int dz_run_setting_command(uint16_t handle, const char* command, long wait_ms);

#endif
