#include "firmware_update.h"

#include <stdatomic.h>
#include <stdio.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include "DazaruHidCoreLib.h"

#define TYPE_PROGRESS 0x2710
#define TYPE_VERIFIED 0x271B
#define TYPE_COMMIT_OK 0x271C
#define TYPE_COMMIT_FAIL 0x271D
#define TYPE_RECONNECT 0x2717
#define TYPE_CONNECTED 0x2718
#define STATUS_TIMEOUT 2
#define STATUS_FAIL 4

enum { RUNNING, VERIFIED, COMMITTED, FAILED };

/* How long the library may take from the commit to its result: the device reboots, and the
 * library waits for it up to 31 reconnect ticks of 5 s (or, on the device's own link, 15 s and
 * then 30 re-opens 3.5 s apart) and asks for the result 5 s after it is back. It ends every
 * wait with a report ("Commit ok", "Commit fail", "REBOOT_FAIL"); this only bounds it. */
#define RECONNECT_WINDOW_MS 180000L

static atomic_int g_phase;
static atomic_int g_percent = -1;
static atomic_llong g_last_report_ms;
static long long g_start_ms;
static long long g_image_bytes;

static long long now_ms(void) {
#ifdef _WIN32
    return (long long)GetTickCount64();
#else
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
#endif
}

static void sleep_ms(unsigned ms) {
#ifdef _WIN32
    Sleep(ms);
#else
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
#endif
}

static long long file_size(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return 0;
    long long size = 0;
    if (fseek(f, 0, SEEK_END) == 0) size = ftell(f);
    fclose(f);
    return size < 0 ? 0 : size;
}

/* One line, redrawn: the bar, the percentage, the rate and the time left. */
static void draw(int percent) {
    const long long elapsed = now_ms() - g_start_ms;
    const double seconds = elapsed > 0 ? elapsed / 1000.0 : 0.001;
    const double kb_per_s = g_image_bytes * (percent / 100.0) / 1000.0 / seconds;
    const long long left_s = percent > 0 ? (long long)(seconds * (100 - percent) / percent) : 0;
    char bar[41];
    for (int i = 0; i < 40; ++i) bar[i] = i < percent * 40 / 100 ? '#' : '.';
    bar[40] = '\0';
    printf("\rupdate [%s] %3d%%  %6.1f KB/s  %02lld:%02lld left", bar, percent, kb_per_s, left_s / 60, left_s % 60);
    fflush(stdout);
}

static void on_update(int status, int type, const char* message) {
    atomic_store(&g_last_report_ms, now_ms());
    if (type == TYPE_PROGRESS) {
        int percent = 0;
        if (message) sscanf(message, "%d", &percent);
        if (percent != atomic_exchange(&g_percent, percent)) draw(percent);
        return;
    }
    if (type == TYPE_VERIFIED) {
        atomic_store(&g_phase, VERIFIED);
    } else if (type == TYPE_COMMIT_OK) {
        atomic_store(&g_phase, COMMITTED);
    } else if (type == TYPE_COMMIT_FAIL || status == STATUS_TIMEOUT ||
               (status == STATUS_FAIL && type != TYPE_RECONNECT) ||
               (type == TYPE_RECONNECT && message && !strcmp(message, "REBOOT_FAIL"))) {
        printf("\nupdate failed: type=%d status=%d message=\"%s\"\n", type, status, message ? message : "");
        fflush(stdout);
        atomic_store(&g_phase, FAILED);
    } else if (type == TYPE_RECONNECT || type == TYPE_CONNECTED) {
        printf("%s\n", message ? message : "");
        fflush(stdout);
    }
}

/* Until the phase is reached or the update failed; quiet_ms bounds the time without any report
 * from the update, total_ms (when not 0) the whole wait. */
static int wait_phase(int wanted, long quiet_ms, long total_ms) {
    const long long start = now_ms();
    for (;;) {
        const int phase = atomic_load(&g_phase);
        if (phase == wanted || phase == FAILED) return phase == wanted;
        if (total_ms == 0 && now_ms() - atomic_load(&g_last_report_ms) > quiet_ms) {
            printf("\nno report from the update within %ld ms\n", quiet_ms);
            return 0;
        }
        if (total_ms != 0 && now_ms() - start > total_ms) {
            printf("\nno result of the commit within %ld ms\n", total_ms);
            return 0;
        }
        sleep_ms(20);
    }
}

int dz_run_firmware_update(uint16_t handle, const char* image, const char* partner_image, long wait_ms) {
    atomic_store(&g_phase, RUNNING);
    atomic_store(&g_percent, -1);
    g_image_bytes = file_size(image) + (partner_image ? file_size(partner_image) : 0);
    g_start_ms = now_ms();
    atomic_store(&g_last_report_ms, g_start_ms);
    RegisterUpdateResultCallbackEx(handle, on_update);
    SetPingTimerFlagEx(handle, 1);
    SetDfuAgentFilepathEx(handle, image);
    if (partner_image) SetDfuPartnerFilepathEx(handle, partner_image);
    StartDataTransferEx(handle);
    if (!wait_phase(VERIFIED, wait_ms, 0)) return 0;
    printf("\nimage verified, committing\n");
    fflush(stdout);
    ApplyNewFirmwareEx(handle, 50);
    /* Through the reboot and the reconnection, whose pauses are longer than an answer's wait. */
    const int ok = wait_phase(COMMITTED, 0, RECONNECT_WINDOW_MS + wait_ms);
    printf("%s\n", ok ? "commit ok" : "commit failed");
    return ok;
}
