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
    "touch, auto-play-pause, auto-power-off, sidetone, passthrough, voice-prompts, mix, mic-volume, "
    "smart-switch, environment-detection, environment-info, sealing, factory-reset, anc, audio-capability, gestures, "
    "busy-light,\n"
    "               report-rate, dpi (dpi=STAGE,DPI), battery (read only)";

struct setting {
    const char* name;
    int get_type;
    int set_type;
    int values; /* numbers a change takes */
    void (*get)(uint16_t handle);
    void (*set)(uint16_t handle, long a, long b); /* NULL: nothing to change */
    void (*show)(uint16_t handle);                /* prints what the read left on the device */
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
static void set_smart_switch(uint16_t h, long a, long b) { (void)b; SetSmartSwitchStatusEx(h, (int32_t)a); }
static void set_environment_detection(uint16_t h, long a, long b) {
    (void)b;
    SetEnvironmentDetectionStatusEx(h, (uint8_t)a);
}

static void set_busy_light(uint16_t h, long a, long b) { (void)b; SetBusyLightStatus(h, (uint8_t)a); }

static void show_environment_info(uint16_t h) {
    DzEnvironmentDetectionInfo info;
    memset(&info, 0, sizeof info);
    GetEnvironmentDetectionInfoResultEx(h, &info);
    printf("environment detection: byte %u, channel 0 %d, channel 1 %d, values %g and %g\n", (unsigned)info.ed_byte,
           (int)info.channel0_value, (int)info.channel1_value, info.ed_value1, info.ed_value2);
    fflush(stdout);
}

static void show_anc(uint16_t h) {
    DzAncSettings anc;
    memset(&anc, 0, sizeof anc);
    GetAncSettingsResultEx(h, &anc);
    printf("noise cancellation: mode %u, parameter %u, gain %g, passthrough gain %g\n", (unsigned)anc.word1,
           (unsigned)anc.word2, anc.gain1, anc.gain2);
    fflush(stdout);
}

static void show_audio_capability(uint16_t h) {
    printf("passthrough: hybrid %s, adaptive %s, hardware vivid %s\n", IsHybridPassthruSupported(h) ? "yes" : "no",
           IsAdaptivePassthruSupported(h) ? "yes" : "no", IsHwVividPassthruSupported(h) ? "yes" : "no");
    fflush(stdout);
}

static void show_gestures(uint16_t h) {
    DzGestureSettings g;
    memset(&g, 0, sizeof g);
    GetGestureStatusResultEx(h, &g);
    printf("gestures:");
    /* Words 1-5 hold gestures 1, 3, 5, 7, 9; words 6-10 gestures 2, 4, 6, 8, 10. */
    for (int gesture = 1; gesture <= 10; ++gesture) {
        const int word = gesture % 2 ? 1 + (gesture - 1) / 2 : 6 + (gesture - 2) / 2;
        printf(" %d=%u", gesture, (unsigned)g.words[word]);
    }
    printf("\n");
    fflush(stdout);
}

static const struct setting g_settings[] = {
    {"touch", 1500, 1501, 1, GetTouchStatusEx, set_touch, NULL},
    {"auto-play-pause", 1502, 1503, 1, GetAutoPlayPauseStatusEx, set_auto_play_pause, NULL},
    {"auto-power-off", 1504, 1505, 1, GetAutoPowerOffStatusEx, set_auto_power_off, NULL},
    {"sidetone", 1508, 1509, 2, GetSidetoneStateEx, set_sidetone, NULL},
    {"passthrough", 7000, 7001, 1, GetAdvancedPassthroughStatusEx, set_passthrough, NULL},
    {"voice-prompts", 1510, 1511, 1, GetVoicePromptsStatusEx, set_voice_prompts, NULL},
    {"mix", 6002, 6002, 1, GetGameChatMixRatioEx, set_mix, NULL},
    {"mic-volume", 6003, 6003, 1, GetGameMicVolumeEx, set_mic_volume, NULL},
    {"smart-switch", 1016, 1017, 1, GetSmartSwitchStatusEx, set_smart_switch, NULL},
    {"environment-detection", 7003, 7004, 1, GetEnvironmentDetectionStatusEx, set_environment_detection, NULL},
    {"environment-info", 7002, 0, 0, GetEnvironmentDetectionInfoEx, NULL, show_environment_info},
    {"sealing", 1010, 0, 0, GetSealingStatusEx, NULL, NULL},
    /* Not a read: resets both earbuds. */
    {"factory-reset", 5004, 0, 0, SetFactoryResetEx, NULL, NULL},
    {"anc", 1003, 0, 0, GetAncSettingsEx, NULL, show_anc},
    {"audio-capability", 9000, 0, 0, GetAudioFeatureCapability, NULL, show_audio_capability},
    {"gestures", 4001, 0, 0, GetGestureStatusEx, NULL, show_gestures},
    {"report-rate", 30004, 30003, 1, KBGetReportRate, set_report_rate, NULL},
    {"dpi", 30012, 30011, 2, MouseGetDPI, set_dpi, NULL},
    {"battery", 30022, 0, 0, MouseGetBattery, NULL, NULL},
    /* A UC set reports the default record, type -1. */
    {"busy-light", 20009, -1, 1, GetBusyLightStatus, set_busy_light, NULL},
};

/* The awaited record: its type, then whether it came, and the record itself (written before
 * done is set). */
static atomic_int g_awaited_type = -2;
static atomic_int g_done = 0;
static Result g_record;

static void pause_ms(unsigned ms) {
#ifdef _WIN32
    Sleep(ms);
#else
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
#endif
}

void dz_settings_on_result(const Result* result) {
    if (result->status == STATUS_NOTIFY || atomic_load(&g_done)) return;
    /* A time-out or an unserved record carries type -1: it ends the wait as well. */
    if (result->type != atomic_load(&g_awaited_type) && result->type != -1) return;
    g_record = *result;
    atomic_store(&g_done, 1);
}

void dz_await_result(int type) {
    atomic_store(&g_done, 0);
    atomic_store(&g_awaited_type, type);
}

int dz_wait_result(const char* command, long wait_ms, Result* out) {
    for (long waited = 0; waited < wait_ms && !atomic_load(&g_done); waited += 10) pause_ms(10);
    atomic_store(&g_awaited_type, -2);
    if (!atomic_load(&g_done)) {
        fprintf(stderr, "%s: no result within %ld ms\n", command, wait_ms);
        return 0;
    }
    if (out) *out = g_record;
    return 1;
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
    if (!s || (eq && !s->set)) return -1;
    long a = 0, b = 0;
    if (eq && !parse_values(eq + 1, &a, &b, s->values)) return -1;

    dz_await_result(eq ? s->set_type : s->get_type);
    if (eq)
        s->set(handle, a, b);
    else
        s->get(handle);
    Result result;
    if (!dz_wait_result(command, wait_ms, &result) || result.status != STATUS_SUCCESS) return 0;
    if (!eq && s->show) s->show(handle);
    return 1;
}
