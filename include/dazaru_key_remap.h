/* Key-remap records of the keyboard/mouse chip: what a host hands over to assign a key and
 * what a key-remap read hands back in the result message. Packed, little-endian; their layout
 * is part of the library's binary interface. */
#ifndef DAZARU_KEY_REMAP_H
#define DAZARU_KEY_REMAP_H

#include <stdint.h>

#pragma pack(push, 1)

/* One timed key event of a macro, 5 bytes. */
typedef struct MarcoKeyEvent {
    uint8_t keycode;
    uint16_t pressstarttime;
    uint16_t keyinterveltime;
} MarcoKeyEvent;

/* A mouse key, 204 bytes. The fields after keytype belong to the key types named. */
typedef struct MouseKeyReMapInfo {
    uint8_t keyid;
    uint8_t keytype;
    uint16_t consumerkeycode;     /* 6 */
    uint8_t stdkeycode;           /* 6 */
    uint8_t combokeycode;         /* 6 */
    uint8_t marco_name[16];       /* 8: text padded with zero bytes, not always terminated */
    uint8_t marcoplaymode;        /* 8 */
    uint8_t marcorepeattime;      /* 8 */
    MarcoKeyEvent marcoevents[35]; /* 8 */
    uint8_t firekeyrepeattimes;   /* 9 */
    uint8_t firekeyrepeatinterval; /* 9 */
    uint8_t dpiAction;            /* 11 */
    uint16_t dpilockval;          /* 11 */
} MouseKeyReMapInfo;

/* A keyboard key, 174 bytes. */
typedef struct KBKeyReMapInfo {
    uint8_t keyid;
    uint8_t keytype;
    uint16_t consumerkeycode;     /* 2 */
    uint8_t stdkeycode;           /* 2 */
    uint8_t combokeycode;         /* 2 */
    uint8_t mouse;                /* 3: mouse-button code, 0 to 8 */
    uint8_t marco_name[16];       /* 4 */
    uint8_t marcoplaymode;        /* 4 */
    MarcoKeyEvent marcoevents[30]; /* 4 */
} KBKeyReMapInfo;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(MarcoKeyEvent) == 5, "MarcoKeyEvent is 5 bytes");
static_assert(sizeof(MouseKeyReMapInfo) == 204, "MouseKeyReMapInfo is 204 bytes");
static_assert(sizeof(KBKeyReMapInfo) == 174, "KBKeyReMapInfo is 174 bytes");
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(MarcoKeyEvent) == 5, "MarcoKeyEvent is 5 bytes");
_Static_assert(sizeof(MouseKeyReMapInfo) == 204, "MouseKeyReMapInfo is 204 bytes");
_Static_assert(sizeof(KBKeyReMapInfo) == 174, "KBKeyReMapInfo is 174 bytes");
#endif

#endif
