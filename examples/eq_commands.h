/* The host program's EQ commands: list the device's stored EQs, select one, set the LDAC rates.
 *
 *   eq                  reads every stored EQ and prints each entry with its bands
 *   eq=CATEGORY         reads the EQs, then selects the stored EQ of that category
 *   eq-ldac=true|false  makes custom EQs for the LDAC rates too (or no longer) */
#ifndef DAZARU_EXAMPLE_EQ_COMMANDS_H
#define DAZARU_EXAMPLE_EQ_COMMANDS_H

#include <stdint.h>

#include "DazaruHidCoreLib.h"

extern const char* const dz_eq_command_names;

/* Feed every result record here (from the API-result callback). */
void dz_eq_on_result(const Result* result);

/* Runs the command, waiting up to wait_ms for each result. 1 when it succeeded, 0 when the
 * device refused, failed or did not answer, -1 when the command is not an EQ command. */
int dz_run_eq_command(uint16_t handle, const char* command, long wait_ms);

#endif
