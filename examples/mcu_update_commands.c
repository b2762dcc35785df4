#include "mcu_update_commands.h"

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#define TYPE_PROGRESS 10000
#define TYPE_STATE_CHECK 10007
#define TYPE_COMMIT_OK 20000
#define TYPE_INTEGRITY_FAIL 20001
#define TYPE_REBOOT_FAIL 20002
#define TYPE_UPDATE_OK 20003
#define STATUS_SUCCESS 0
#define STATUS_NOTIFY 9
#define MAX_PATH_TEXT 1024

const char* const dz_mcu_command_names = "mcu-update=PATH,ADDRESS";

enum { IDLE, RUNNING, DONE, FAILED };
static atomic_int g_state = IDLE;
static atomic_int g_records = 0;

static void pause_ms(unsigned ms) {
#ifdef _WIN32
    Sleep(ms);
#else
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
#endif
}

void dz_mcu_on_result(const Result* r) {
    if (atomic_load(&g_state) != RUNNING) return;
    const int ends = r->type == TYPE_UPDATE_OK || r->type == TYPE_INTEGRITY_FAIL || r->type == TYPE_REBOOT_FAIL ||
                     (r->type == -1 && r->status != STATUS_SUCCESS && r->status != STATUS_NOTIFY);
    const int ours = ends || r->type == TYPE_PROGRESS || r->type == TYPE_STATE_CHECK || r->type == TYPE_COMMIT_OK ||
                     r->type == -1;
    if (!ours) return;
    atomic_fetch_add(&g_records, 1);
    if (r->type == TYPE_PROGRESS)
        printf("mcu-update: programmed %.*s%%\n", (int)sizeof r->message, r->message);
    else if (r->type == -1 && r->status == STATUS_SUCCESS)
        printf("mcu-update: image verified\n");
    else
        printf("mcu-update: %.*s\n", (int)sizeof r->message, r->message[0] ? r->message : "failed");
    fflush(stdout);
    if (ends) atomic_store(&g_state, r->type == TYPE_UPDATE_OK ? DONE : FAILED);
}

int dz_run_mcu_command(uint16_t vid, uint16_t pid, const char* command, long wait_ms) {
    const char* prefix = "mcu-update=";
    if (strncmp(command, prefix, strlen(prefix))) return -1;
    const char* args = command + strlen(prefix);
    const char* comma = strrchr(args, ',');
    if (!comma || comma == args || (size_t)(comma - args) >= MAX_PATH_TEXT) return -1;
    char path[MAX_PATH_TEXT];
    memcpy(path, args, (size_t)(comma - args));
    path[comma - args] = '\0';
    char* end = NULL;
    const unsigned long address = strtoul(comma + 1, &end, 0);
    if (end == comma + 1 || *end || address > 0xFFFFFFFFUL) return -1;

    if (initializeDazaruSDK(vid, pid) != 1) {
        fprintf(stderr, "mcu-update: the device did not open\n");
        return 0;
    }
    atomic_store(&g_state, RUNNING);
    programCustomPartition(path, (uint32_t)address, 0xFF, 0);
    int seen = -1;
    for (long quiet = 0; atomic_load(&g_state) == RUNNING && quiet < wait_ms; quiet += 10) {
        const int now = atomic_load(&g_records);
        if (now != seen) quiet = 0;
        seen = now;
        pause_ms(10);
    }
    const int state = atomic_exchange(&g_state, IDLE);
    if (state == RUNNING) fprintf(stderr, "mcu-update: nothing for %ld ms\n", wait_ms);
    return state == DONE;
}
