#include "eq_commands.h"

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#define STATUS_SUCCESS 0
#define STATUS_NOTIFY 9
#define ALL_EQ_SETTINGS_RESULT 3001
#define SET_EQ_RESULT 3003
#define NO_PAYLOAD 0xFFFFFFFFu

const char* const dz_eq_command_names = "eq, eq=CATEGORY, eq-ldac=true|false";

static atomic_int g_awaited_type = -2;
static atomic_int g_done = 0;
static atomic_int g_status = -1;
static atomic_int g_value1 = 0;

static void pause_ms(unsigned ms) {
#ifdef _WIN32
    Sleep(ms);
#else
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
#endif
}

void dz_eq_on_result(const Result* result) {
    if (result->status == STATUS_NOTIFY) return;
    /* A time-out or an unserved record carries type -1: it ends the wait as well. */
    if (result->type != atomic_load(&g_awaited_type) && result->type != -1) return;
    atomic_store(&g_value1, (int)result->value1);
    atomic_store(&g_status, result->status);
    atomic_store(&g_done, 1);
}

/* Sends the request and waits for its result; 1 when it succeeded. */
static int await(int type, void (*request)(uint16_t, long), uint16_t handle, long arg, long wait_ms,
                 const char* command) {
    atomic_store(&g_done, 0);
    atomic_store(&g_awaited_type, type);
    request(handle, arg);
    for (long waited = 0; waited < wait_ms && !atomic_load(&g_done); waited += 10) pause_ms(10);
    atomic_store(&g_awaited_type, -2);
    if (!atomic_load(&g_done)) {
        fprintf(stderr, "%s: no result within %ld ms\n", command, wait_ms);
        return 0;
    }
    return atomic_load(&g_status) == STATUS_SUCCESS;
}

static void read_all(uint16_t handle, long unused) {
    (void)unused;
    GetAllEQSettingsEx(handle);
}

static void select_category(uint16_t handle, long category) {
    DzEqPayload payload;
    memset(&payload, 0, sizeof payload);
    payload.index = NO_PAYLOAD;
    SetEQSettingEx(handle, (int32_t)category, payload, 0);
}

static void print_entries(uint16_t handle, int count) {
    for (int i = 0; i < count; ++i) {
        DzEqSettingsResult entry;
        memset(&entry, 0, sizeof entry);
        if (GetEqSettingsBySeqNumEx(handle, (uint32_t)i, &entry) != 0) break;
        printf("eq %d: category %u, in use %u, bands %d", i, (unsigned)entry.category_id, (unsigned)entry.in_use,
               (int)entry.band_count);
        if (entry.category_id > 100) {
            for (int b = 0; b < entry.band_count && b < 10; ++b)
                printf("%s %.1f Hz %+.1f dB q %.2f", b ? ";" : ":", entry.bands[b].frequency, entry.bands[b].gain,
                       entry.bands[b].q);
        }
        printf("\n");
    }
    fflush(stdout);
}

int dz_run_eq_command(uint16_t handle, const char* command, long wait_ms) {
    if (!strcmp(command, "eq")) {
        if (!await(ALL_EQ_SETTINGS_RESULT, read_all, handle, 0, wait_ms, command)) return 0;
        print_entries(handle, atomic_load(&g_value1));
        return 1;
    }
    if (!strncmp(command, "eq=", 3)) {
        char* end = NULL;
        const long category = strtol(command + 3, &end, 0);
        if (end == command + 3 || *end) return -1;
        /* The selection needs the device's list of stored EQs. */
        if (!await(ALL_EQ_SETTINGS_RESULT, read_all, handle, 0, wait_ms, command)) return 0;
        return await(SET_EQ_RESULT, select_category, handle, category, wait_ms, command);
    }
    if (!strncmp(command, "eq-ldac=", 8)) {
        const char* value = command + 8;
        if (strcmp(value, "true") && strcmp(value, "false")) return -1;
        SetEQExtraParamEx(handle, "SUPPORT_LDAC", value);
        char stored[64];
        GetEQExtraParamEx(handle, "SUPPORT_LDAC", stored);
        printf("eq-ldac: %s\n", stored);
        fflush(stdout);
        return 1;
    }
    return -1;
}
