/* A simulated earbud pair on the simulated USB bus that stands in for hidapi: the agent earbud
 * on the USB link and the partner behind it answer the library's queries as real earbuds do.
 * For the host program's simulated build and the C tests; callable from C. */
#ifndef DAZARU_SIMULATED_EARBUD_PAIR_H
#define DAZARU_SIMULATED_EARBUD_PAIR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Plugs in a pair with these ids (more than one pair may be plugged in). */
void dz_sim_plug_earbud_pair(uint16_t vid, uint16_t pid);
/* Unplugs every simulated device. */
void dz_sim_unplug_all(void);
/* The images the plugged pairs take as verified in a firmware update (partner may be NULL). */
void dz_sim_accept_images(const char* agent_image, const char* partner_image);
/* The plugged pairs' earbuds are also the remote devices 0x01 (the agent) and 0x02 of the agent
 * as an LE Audio dongle; after a commit both restart and leave the dongle (which stays on the
 * bus) for one status query. */
void dz_sim_le_pair_behind_dongle(void);

#ifdef __cplusplus
}
#endif

#endif
