/* A small host program: initialises the library for one device, prints every result record
 * and the log lines up to a chosen level, and closes again.
 *
 *   dazaru_host --vid 0x1234 --pid 0x5678 [--target N] [--type N] [--log-level N] [--wait-ms N]
 *               [--setting COMMAND]... [--update IMAGE [--partner IMAGE] [--remote HANDLE]]
 *   dazaru_host --image-info PATH
 *
 * --image-info prints what an image file holds (package, USB MCU and keyboard/mouse chip
 * image information) and ends: no device is opened, no ids are needed.
 *
 * Each --setting reads (touch) or changes (touch=0) one setting of the device once it is up;
 * settings_commands.h lists them, eq_commands.h the EQ commands (eq lists the stored EQs). A raw
 * NV read or write or a frame of one's own goes the same way (custom_commands.h) and prints the
 * result's bytes, and so does a log dump of the device into the current directory
 * (dump_commands.h). The dongle command (dongle_commands.h) scans through the device as an LE
 * Audio dongle, connects the first device found and lists the remote devices.
 * mcu-update=PATH,ADDRESS updates the device's USB MCU from an image
 * (mcu_update_commands.h), printing its progress and outcome.
 *
 * Except for the keyboard/mouse chip it then prints the device information and the battery.
 *
 * --update updates the device's firmware from IMAGE (an earbud pair, target 4, from IMAGE and
 * the partner's image): one progress line, the commit once the images are verified; the program
 * exits with the commit's result. With --remote the update is that of the remote device HANDLE
 * behind the device as an LE Audio dongle (an LE earbud pair with --partner), once the dongle
 * lists it.
 *
 * The simulated build (dazaru_host_sim) plugs a simulated earbud pair (with --target 12 a
 * simulated keyboard/mouse chip) in first and defaults to its ids; its --make-chip-image PATH
 * writes a chip image to try --image-info on. */
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include "DazaruHidCoreLib.h"
#include "custom_commands.h"
#include "dump_commands.h"
#include "device_report.h"
#include "dongle_commands.h"
#include "eq_commands.h"
#include "mcu_update_commands.h"
#include "firmware_update.h"
#include "settings_commands.h"

#ifdef DZ_SIMULATED_DEVICE
#include "examples/sim/simulated_earbud_pair.h"
#include "examples/sim/simulated_kbm_chip.h"
#define DEFAULT_VID 0x1234
#define DEFAULT_PID 0x5678
#else
#define DEFAULT_VID -1
#define DEFAULT_PID -1
#endif

#define PRODUCT_CATEGORY_RESULT 9001

static atomic_int g_log_level = 1;
static atomic_int g_category_seen = 0;
/* While an update runs its reports go to its own lines (firmware_update.c), not to the result lines. */
static atomic_int g_updating = 0;
/* Serialises the output of the callbacks, which run on the library's threads. */
static atomic_flag g_print_lock = ATOMIC_FLAG_INIT;

static void lock_output(void) {
    while (atomic_flag_test_and_set(&g_print_lock)) {
    }
}
static void unlock_output(void) { atomic_flag_clear(&g_print_lock); }

static void sleep_ms(unsigned ms) {
#ifdef _WIN32
    Sleep(ms);
#else
    struct timespec ts = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&ts, NULL);
#endif
}

static void on_log(int level, const char* text) {
    if (level > atomic_load(&g_log_level)) return;
    lock_output();
    printf("log %d: %s\n", level, text ? text : "");
    fflush(stdout);
    unlock_output();
}

/* A message is usually text; an indication's raw frame is not and goes out as hex bytes. */
static void print_message(const char* message, size_t size) {
    size_t n = strnlen(message, size);
    int printable = 1;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = (unsigned char)message[i];
        if (c < 0x20 || c > 0x7E) printable = 0;
    }
    if (printable) {
        printf("message=\"%.*s\"", (int)n, message);
        return;
    }
    printf("message=hex:");
    for (size_t i = 0; i < n; ++i) printf("%s%02X", i ? " " : "", (unsigned)(unsigned char)message[i]);
}

static void on_result(Result result) {
    if (atomic_load(&g_updating) && result.type >= 0x2710 && result.type <= 0x271F) return;
    lock_output();
    printf("result: type=%d status=%d value1=%g value2=%g ", (int)result.type, (int)result.status, result.value1,
           result.value2);
    print_message(result.message, sizeof result.message);
    printf("\n");
    fflush(stdout);
    unlock_output();
    if (result.type == PRODUCT_CATEGORY_RESULT) atomic_store(&g_category_seen, 1);
    device_report_on_result(&result);
    dz_settings_on_result(&result);
    dz_eq_on_result(&result);
    dz_dongle_on_result(&result);
    dz_mcu_on_result(&result);
}

static void print_image_info(const char* path) {
    PackageInfo package;
    const int32_t kind = getDfuBinPackageInfo(path, &package);
    printf("image %s: package kind=%d text20=\"%s\" category=\"%s\" text13=\"%s\"\n", path, (int)kind,
           package.text20, package.product_category, package.text13);
    char text[1024] = {0};
    const int32_t mcu = GetUsbMcuBinInfoEx(path, text);
    printf("image %s: usb-mcu result=%d text=\"%s\"\n", path, (int)mcu, mcu == 0 ? text : "");
    ChipImageInfo chip;
    memset(&chip, 0, sizeof chip);
    const int32_t r = GetDfuDeviceBinInfoEx(path, &chip);
    printf("image %s: chip result=%d first=\"%s\" second=\"%s\"\n", path, (int)r, r == 0 ? chip.first_text : "",
           r == 0 ? chip.second_text : "");
    fflush(stdout);
}

static void usage(const char* program) {
    fprintf(stderr,
            "usage: %s --vid ID --pid ID [--target N] [--type N] [--log-level N] [--wait-ms N]\n"
            "          [--setting COMMAND]... [--update IMAGE [--partner IMAGE] [--remote HANDLE]]\n"
            "       %s --image-info PATH\n"
            "  --target     target device (default 0; 12 = keyboard/mouse chip)\n"
            "  --type       connected-device type (default 0: the device on the USB link)\n"
            "  --log-level  print log lines up to this level: -1 none, 0 errors, 1 inputs, 2 steps (default 1)\n"
            "  --wait-ms    how long to wait for each answer (default 3000)\n"
            "  --setting    NAME reads a setting, NAME=VALUE changes it (sidetone=ONOFF,LEVEL);\n"
            "               names: %s;\n"
            "               the EQ: %s;\n"
            "               or a raw command: %s (KEY a number, HEX pairs of hex digits);\n"
            "               or a dump into the current directory: %s;\n"
            "               or, through a dongle: %s;\n"
            "               or the USB MCU's update from an image: %s\n"
            "  --remote     the update's device: this remote device of the device as an LE Audio dongle\n"
            "  --image-info what the image file holds, read without a device\n",
            program, program, dz_setting_names, dz_eq_command_names, dz_custom_command_names,
            dz_dump_command_names, dz_dongle_command_names, dz_mcu_command_names);
}

static int parse_number(const char* text, long* out) {
    char* end = NULL;
    long value = strtol(text, &end, 0);
    if (!text[0] || *end) return 0;
    *out = value;
    return 1;
}

int main(int argc, char** argv) {
    long vid = DEFAULT_VID, pid = DEFAULT_PID, target = 0, type = 0, level = 1, wait_ms = 3000, remote = -1;
    const char* settings[32];
    int setting_count = 0;
    const char* update_image = NULL;
    const char* partner_image = NULL;
    const char* image_info = NULL;
    const char* make_chip_image = NULL;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--update") || !strcmp(argv[i], "--partner") ||
            !strcmp(argv[i], "--image-info") || !strcmp(argv[i], "--make-chip-image")) {
            if (i + 1 >= argc) {
                usage(argv[0]);
                return 2;
            }
            if (!strcmp(argv[i], "--update"))
                update_image = argv[++i];
            else if (!strcmp(argv[i], "--partner"))
                partner_image = argv[++i];
            else if (!strcmp(argv[i], "--image-info"))
                image_info = argv[++i];
            else
                make_chip_image = argv[++i];
            continue;
        }
        if (!strcmp(argv[i], "--setting")) {
            if (i + 1 >= argc || setting_count == (int)(sizeof settings / sizeof settings[0])) {
                usage(argv[0]);
                return 2;
            }
            settings[setting_count++] = argv[++i];
            continue;
        }
        long* slot = NULL;
        if (!strcmp(argv[i], "--vid")) slot = &vid;
        else if (!strcmp(argv[i], "--pid")) slot = &pid;
        else if (!strcmp(argv[i], "--target")) slot = &target;
        else if (!strcmp(argv[i], "--type")) slot = &type;
        else if (!strcmp(argv[i], "--log-level")) slot = &level;
        else if (!strcmp(argv[i], "--wait-ms")) slot = &wait_ms;
        else if (!strcmp(argv[i], "--remote")) slot = &remote;
        if (!slot || i + 1 >= argc || !parse_number(argv[i + 1], slot)) {
            usage(argv[0]);
            return 2;
        }
        ++i;
    }
    /* The image information reads a file: no device is opened for it. */
    if (image_info && (update_image || setting_count > 0 || remote >= 0)) {
        usage(argv[0]);
        return 2;
    }
    if (!image_info && (vid < 0 || vid > 0xFFFF || pid < 0 || pid > 0xFFFF || target < 0 || type < 0 ||
                        wait_ms < 0 || remote > 0xFFFF || (remote >= 0 && !update_image))) {
        usage(argv[0]);
        return 2;
    }
    atomic_store(&g_log_level, (int)level);

#ifdef DZ_SIMULATED_DEVICE
    if (make_chip_image && !dz_sim_write_chip_image(make_chip_image)) {
        fprintf(stderr, "cannot write %s\n", make_chip_image);
        return 1;
    }
#else
    if (make_chip_image) {
        usage(argv[0]);
        return 2;
    }
#endif
    if (image_info) {
        print_image_info(image_info);
        return 0;
    }

#ifdef DZ_SIMULATED_DEVICE
    if (target == 12) {
        dz_sim_plug_kbm_chip((uint16_t)vid, (uint16_t)pid);
        printf("simulated keyboard/mouse chip plugged in as %04lx:%04lx\n", vid, pid);
    } else {
        dz_sim_plug_earbud_pair((uint16_t)vid, (uint16_t)pid);
        if (update_image) dz_sim_accept_images(update_image, partner_image);
        if (remote >= 0) dz_sim_le_pair_behind_dongle();
        printf("simulated earbud pair plugged in as %04lx:%04lx\n", vid, pid);
    }
#endif

    InitParams params;
    memset(&params, 0, sizeof params);
    params.vid = (uint16_t)vid;
    params.pid = (uint16_t)pid;
    params.connectedDeviceType = (uint32_t)type;
    params.targetDevice = (uint32_t)target;
    params.logCallback = on_log;
    params.apiResultCallback = on_result;

    int32_t handle = InitializeDazaruSDKEx(params);
    lock_output();
    printf("InitializeDazaruSDKEx: %d", (int)handle);
    if (handle >= 0) printf(" (handle 0x%04X)", (unsigned)handle);
    printf("\n");
    fflush(stdout);
    unlock_output();

    int ok = handle >= 0;
    if (ok && target != 12) {
        /* The start-up asks the device for its product category; wait for the answer. */
        for (long waited = 0; waited < wait_ms && !atomic_load(&g_category_seen); waited += 10) sleep_ms(10);
        if (!atomic_load(&g_category_seen)) {
            fprintf(stderr, "no product category within %ld ms\n", wait_ms);
            ok = 0;
        }
        /* Then what a user wants to see first: the device information and the battery. */
        if (ok) ok = device_report_print((uint16_t)handle, wait_ms);
    }

    for (int i = 0; ok && i < setting_count; ++i) {
        int done = dz_run_setting_command((uint16_t)handle, settings[i], wait_ms);
        if (done < 0) done = dz_run_eq_command((uint16_t)handle, settings[i], wait_ms);
        if (done < 0) done = dz_run_custom_command((uint16_t)handle, settings[i], wait_ms);
        if (done < 0) done = dz_run_dump_command((uint16_t)handle, settings[i], wait_ms);
        if (done < 0) done = dz_run_dongle_command((uint16_t)handle, settings[i], wait_ms);
        if (done < 0) done = dz_run_mcu_command((uint16_t)vid, (uint16_t)pid, settings[i], wait_ms);
        if (done < 0) {
            fprintf(stderr, "unknown setting command: %s\n", settings[i]);
            usage(argv[0]);
        }
        if (done != 1) ok = 0;
    }

    uint16_t update_handle = (uint16_t)handle;
    if (ok && update_image && remote >= 0) {
        /* Over LE Audio through the dongle: the remote device as the dongle reports it, then
         * updated as a device (or an earbud pair) behind it. */
        SetConnectiontMode((uint16_t)handle, 4);
        ok = dz_dongle_find_remote((uint16_t)handle, (uint16_t)remote, wait_ms);
        update_handle = (uint16_t)remote;
        if (ok) SetTargetDeviceEx(update_handle, partner_image ? 5 : 1);
    }
    if (ok && update_image) {
        atomic_store(&g_updating, 1);
        ok = dz_run_firmware_update(update_handle, update_image, partner_image, wait_ms);
        atomic_store(&g_updating, 0);
    }

    CloseDazaruSDKEx();
    printf("closed\n");
#ifdef DZ_SIMULATED_DEVICE
    dz_sim_unplug_all();
#endif
    return ok ? 0 : 1;
}
