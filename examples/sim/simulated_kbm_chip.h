/* A simulated keyboard/mouse chip on the simulated USB bus: its settings, battery and the
 * report rate answer as the chip does, on the chip's routing byte. For the host program's
 * simulated build; callable from C. */
#ifndef DAZARU_SIMULATED_KBM_CHIP_H
#define DAZARU_SIMULATED_KBM_CHIP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Plugs in a chip with these ids. */
void dz_sim_plug_kbm_chip(uint16_t vid, uint16_t pid);
/* Writes a chip firmware image (two areas with their identification texts) to path; 1 when
 * written. */
int dz_sim_write_chip_image(const char* path);

#ifdef __cplusplus
}
#endif

#endif
