#include "settings_commands.h"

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

const char* const dz_setting_names =
    "touch, auto-play-pause, auto-power-off, sidetone, passthrough, voice-prompts, mix, mic-volume,\n"
    "               report-rate, dpi (dpi=STAGE,DPI), battery (read only)";

struct setting {
    const char* name;
    int get_type;
    int set_type;
    int values; /* numbers a change takes */
    void (*get)(uint16_t handle);
    void (*set)(uint16_t handle, long a, long b);
};

static void set_touch(uint16_t h, long a, long b) { (void)b; SetTouchStatusEx(h, (uint8_t)a); }
static void set_auto_play_pause(uint16_t h, long a, long b) { (void)b; SetAutoPlayPauseStatusEx(h, (uint8_t)a); }
static void set_auto_power_off(uint16_t h, long a, long b) { (void)b; SetAutoPowerOffStatusEx(h, (int32_t)a); }
static void set_sidetone(uint16_t h, long a, long b) { SetSidetoneStateEx(h, (uint8_t)a, (int32_t)b); }
static void set_passthrough(uint16_t h, long a, long b) { (void)b; SetAdvancedPassthroughStatusEx(h, (uint8_t)a); }
static void set_voice_prompts(uint16_t h, long a, long b) { (void)b; SetVoicePromptsStatusEx(h, (uint8_t)a); }
static void set_mix(uint16_t h, long a, long b) { (void)b; SetGameChatMixRatioEx(h, (uint32_t)a); }
static void set_mic_volume(uint16_t h, long a, long b) { (void)b; SetGameMicVolumeEx(h, (uint8_t)a); }
static void set_report_rate(uint16_t h, long a, long b) { (void)b; KBSetReportRate(h, (uint16_t)a); }
static void set_dpi(uint16_t h, long a, long b) { MouseSetDPI(h, (uint8_t)a, (uint16_t)b); }

static const struct setting g_settings[] = {
    {"touch", 1500, 1501, 1, GetTouchStatusEx, set_touch},
    {"auto-play-pause", 1502, 1503, 1, GetAutoPlayPauseStatusEx, set_auto_play_pause},
    {"auto-power-off", 1504, 1505, 1, GetAutoPowerOffStatusEx, set_auto_power_off},
    {"sidetone", 1508, 1509, 2, GetSidetoneStateEx, set_sidetone},
    {"passthrough", 7000, 7001, 1, GetAdvancedPassthroughStatusEx, set_passthrough},
    {"voice-prompts", 1510, 1511, 1, GetVoicePromptsStatusEx, set_voice_prompts},
    {"mix", 6002, 6002, 1, GetGameChatMixRatioEx, set_mix},
    {"mic-volume", 6003, 6003, 1, GetGameMicVolumeEx, set_mic_volume},
    {"report-rate", 30004, 30003, 1, KBGetReportRate, set_report_rate},
    {"dpi", 30012, 30011, 2, MouseGetDPI, set_dpi},
    {"battery", 30022, 0, 0, MouseGetBattery, NULL},
};

/* The awaited record: its type, then whether it came and how. */
static atomic_int g_awaited_type = -2;
static atomic_int g_done = 0;
static atomic_int g_status = -1;

static void pause_ms(unsigned ms) {
#ifdef _WIN32
    Sleep(ms);
#else
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
#endif
}

void dz_settings_on_result(const Result* result) {
    if (result->status == STATUS_NOTIFY) return;
    /* A time-out or an unserved record carries type -1: it ends the wait as well. */
    if (result->type != atomic_load(&g_awaited_type) && result->type != -1) return;
    atomic_store(&g_status, result->status);
    atomic_store(&g_done, 1);
}

static int parse_values(const char* text, long* a, long* b, int wanted) {
    char* end = NULL;
    *a = strtol(text, &end, 0);
    if (end == text) return 0;
    if (wanted == 2) {
        if (*end != ',') return 0;
        const char* second = end + 1;
        *b = strtol(second, &end, 0);
        if (end == second) return 0;
    }
    return *end == '\0';
}

int dz_run_setting_command(uint16_t handle, const char* command, long wait_ms) {
    const char* eq = strchr(command, '=');
    size_t name_length = eq ? (size_t)(eq - command) : strlen(command);
    const struct setting* s = NULL;
    for (size_t i = 0; i < sizeof g_settings / sizeof g_settings[0]; ++i)
        if (strlen(g_settings[i].name) == name_length && !strncmp(g_settings[i].name, command, name_length))
            s = &g_settings[i];
    if (!s) return -1;
    long a = 0, b = 0;
    if (eq && (!s->set || !parse_values(eq + 1, &a, &b, s->values))) return -1;

    atomic_store(&g_done, 0);
    atomic_store(&g_awaited_type, eq ? s->set_type : s->get_type);
    if (eq)
        s->set(handle, a, b);
    else
        s->get(handle);
    for (long waited = 0; waited < wait_ms && !atomic_load(&g_done); waited += 10) pause_ms(10);
    atomic_store(&g_awaited_type, -2);
    if (!atomic_load(&g_done)) {
        fprintf(stderr, "%s: no result within %ld ms\n", command, wait_ms);
        return 0;
    }
    return atomic_load(&g_status) == STATUS_SUCCESS;
}
