/* The host program's dump commands: pull the device's mini dumps and exception logs into files
 * in the current directory (log-dump: the progress comes as result lines, then the names of the
 * files written), or ask the device to make one (log-dump-trigger). The results come in through
 * dz_settings_on_result (settings_commands.h). */
#ifndef DAZARU_EXAMPLE_DUMP_COMMANDS_H
#define DAZARU_EXAMPLE_DUMP_COMMANDS_H

#include <stdint.h>

extern const char* const dz_dump_command_names;

/* 1 when the command succeeded, 0 when it failed or did not end within wait_ms, -1 when it is
 * not a dump command. */
int dz_run_dump_command(uint16_t handle, const char* command, long wait_ms);

#endif
