// The key-remap handlers of the keyboard/mouse control: the writes pack the part of the host's
// record that the key type uses into the key data; the reads, the key count and the macro
// deletion queue their task.
#include <cstring>
#include <string>
#include <vector>

#include "engine/api_record.h"
#include "keyboard_mouse/key_remap.h"
#include "keyboard_mouse/ru9275_control.h"

namespace {

constexpr int32_t kMouseRemapType = 30009;
constexpr int32_t kKeyboardRemapType = 30039;

void logInput(const DazaruCommonControl& control, const std::string& label, const std::string& value) {
    logControlLine(control, ", input = " + label + value, 1);
}
void logInput(const DazaruCommonControl& control, const std::string& label, uint32_t value) {
    logInput(control, label, std::to_string(value));
}

void append(KbmBytes& data, const std::vector<uint8_t>& bytes) { data.insert(data.end(), bytes.begin(), bytes.end()); }

// The consumer, standard and combination key codes.
void packKeyCodes(DazaruCommonControl& control, uint16_t consumer, uint8_t standard, uint8_t combo, KbmBytes& data) {
    logInput(control, "consumerkeycode: ", consumer);
    logInput(control, "stdkeycode: ", standard);
    logInput(control, "combokeycode: ", combo);
    append(data, toLittleEndianBytes16(consumer));
    data.push_back(standard);
    data.push_back(combo);
}

// A macro: the 16 name bytes as stored, the play mode, the mouse's repeat time, then the events
// up to the first that ends the list by the kind's rule.
struct MacroRecord {
    const uint8_t* name;
    uint8_t playMode;
    const uint8_t* repeatTime;  // null on a keyboard
    const MarcoKeyEvent* events;
    size_t slots;
    bool keyboard;
};

void packMacro(DazaruCommonControl& control, const MacroRecord& m, KbmBytes& data) {
    std::string name;
    for (size_t i = 0; i < kMacroNameBlockSize; ++i) {
        data.push_back(m.name[i]);
        name += static_cast<char>(m.name[i]);
        logInput(control, "tmpuint16val[i]: ", std::string(1, static_cast<char>(m.name[i])));
    }
    logInput(control, "marco_name: ", name);
    logInput(control, "marcoplaymode: ", m.playMode);
    data.push_back(m.playMode);
    if (m.repeatTime) {
        logInput(control, "marcorepeattime: ", *m.repeatTime);
        data.push_back(*m.repeatTime);
    }
    for (size_t i = 0; i < m.slots; ++i) {
        const MarcoKeyEvent& e = m.events[i];
        const bool timesZero = e.pressstarttime == 0 && e.keyinterveltime == 0;
        if (timesZero && (!m.keyboard || e.keycode == 0)) {
            logInput(control, "marcopayload end", "");
            break;
        }
        logInput(control, "i: ", static_cast<uint32_t>(i));
        data.push_back(e.keycode);
        logInput(control, "keycode: ", e.keycode);
        const std::vector<uint8_t> press = toLittleEndianBytes16(e.pressstarttime);
        logInput(control, m.keyboard ? "keypressstarttimetime: " : "pressstarttime: ", e.pressstarttime);
        logInput(control, "tmpuint16val size: ", static_cast<uint32_t>(press.size()));
        append(data, press);
        const std::vector<uint8_t> interval = toLittleEndianBytes16(e.keyinterveltime);
        logInput(control, "keyinterveltime: ", e.keyinterveltime);
        logInput(control, "tmpuint16val size: ", static_cast<uint32_t>(interval.size()));
        append(data, interval);
    }
    logInput(control, "payload_data size: ", static_cast<uint32_t>(data.size()));
}

// A key-remap write of one kind: its handler's name, its lines and the record's type.
struct KeyWrite {
    const char* handler;
    const char* beginStep;
    const char* endStep;
    int32_t type;
    int32_t deviceType;
};
constexpr KeyWrite kMouseWrite = {"DoSetKeyReMap", ", step = DoSetKeyRemap-begin", ", step = DoSetKeyReMap-end",
                                  kMouseRemapType, kKbmMouse};
constexpr KeyWrite kKeyboardWrite = {"DoSetKBKeyReMap", ", step = DoSetKBKeyReMap-begin",
                                     ", step = DoSetKBKeyReMap-end", kKeyboardRemapType, kKbmKeyboard};

// The begin line, the host's record out of its block (refused without one), the key id and type.
template <class Record>
bool takeKeyRecord(DazaruCommonControl& control, const ApiInfo& info, const KeyWrite& w, Record& r, uint8_t& keyId,
                   uint8_t& keyType) {
    logControlLine(control, w.beginStep);
    keyId = apiParamToU8(info.param1);
    keyType = apiParamToU8(info.param2);
    if (!info.copyData(&r, sizeof r))
        return rejectRequest(control, w.handler, "key remap record is missing.", w.type,
                             std::string(w.handler) + ": key remap record is missing.");
    logInput(control, "keyid: ", keyId);
    logInput(control, "keytype: ", keyType);
    return true;
}

// A key type the handler has no key data for: a level-1 line of the message right after the
// tag, then the refusal.
bool refuseKeyType(DazaruCommonControl& control, const KeyWrite& w, uint8_t keyType) {
    const std::string warning = "not correct keytype " + std::to_string(keyType);
    const std::string message = std::string(w.handler) + ", warning = " + warning;
    logControlLine(control, message, 1);
    return rejectRequest(control, w.handler, warning, w.type, message);
}

bool queueKeyReMap(DazaruCommonControl& control, const KeyWrite& w, uint8_t keyId, uint8_t keyType, KbmBytes data) {
    auto task = reportingTask<RU9275SetKeyReMapTask>(control.mHandle, keyId, keyType, std::move(data));
    task->mDeviceType = w.deviceType;
    control.addTask(task);
    logControlLine(control, w.endStep);
    return true;
}

bool doSetKeyReMap(DazaruCommonControl& control, const ApiInfo& info) {
    MouseKeyReMapInfo r{};
    uint8_t keyId = 0;
    uint8_t keyType = 0;
    if (!takeKeyRecord(control, info, kMouseWrite, r, keyId, keyType)) return false;
    KbmBytes data;
    switch (keyType) {
    case 0: case 1: case 2: case 3: case 4: case 5: case 7: logInput(control, "null", ""); break;
    case 6: packKeyCodes(control, r.consumerkeycode, r.stdkeycode, r.combokeycode, data); break;
    case 8: {
        const uint8_t repeat = r.marcorepeattime;
        packMacro(control, {r.marco_name, r.marcoplaymode, &repeat, r.marcoevents, 35, false}, data);
        break;
    }
    case 9:
        logInput(control, "firekeyrepeattimes: ", r.firekeyrepeattimes);
        logInput(control, "firekeyrepeatinterval: ", r.firekeyrepeatinterval);
        data = {r.firekeyrepeattimes, r.firekeyrepeatinterval};
        break;
    case 11: {
        const uint16_t lock = r.dpilockval;
        logInput(control, "dpiAction: ", r.dpiAction);
        logInput(control, "dpilockval: ", lock);
        if (r.dpiAction == 2 && (lock < 50 || lock > 26000))
            return rejectRequest(control, "DoSetKeyReMap", "dpi lock value not correct", kMouseRemapType,
                                 "DoSetKeyReMap, warning = dpi lock value not correct");
        data.push_back(r.dpiAction);
        append(data, toLittleEndianBytes16(lock));
        break;
    }
    default: return refuseKeyType(control, kMouseWrite, keyType);
    }
    return queueKeyReMap(control, kMouseWrite, keyId, keyType, std::move(data));
}

bool doSetKBKeyReMap(DazaruCommonControl& control, const ApiInfo& info) {
    KBKeyReMapInfo r{};
    uint8_t keyId = 0;
    uint8_t keyType = 0;
    if (!takeKeyRecord(control, info, kKeyboardWrite, r, keyId, keyType)) return false;
    KbmBytes data;
    switch (keyType) {
    case 0: case 1: logInput(control, "null", ""); break;
    case 2: packKeyCodes(control, r.consumerkeycode, r.stdkeycode, r.combokeycode, data); break;
    case 3:
        logInput(control, "mouse : ", r.mouse);
        if (r.mouse > 8)
            return rejectRequest(control, kKeyboardWrite.handler, "keytype 3 format error.", kKeyboardRemapType,
                                 "DoSetKBKeyReMap, warning = keytype 3 format error.");
        data.push_back(r.mouse);
        break;
    case 4: packMacro(control, {r.marco_name, r.marcoplaymode, nullptr, r.marcoevents, 30, true}, data); break;
    default: return refuseKeyType(control, kKeyboardWrite, keyType);
    }
    return queueKeyReMap(control, kKeyboardWrite, keyId, keyType, std::move(data));
}

template <int32_t DeviceType>
bool doGetKeyReMap(DazaruCommonControl& control, const ApiInfo& info) {
    auto task = reportingTask<RU9275GetKeyReMapTask>(control.mHandle, apiParamToU8(info.param1));
    task->mDeviceType = DeviceType;
    control.addTask(task);
    return true;
}

bool doDeleteMarco(DazaruCommonControl& control, const ApiInfo& info) {
    uint8_t block[kMacroNameBlockSize] = {};
    if (!info.copyData(block, sizeof block))
        return rejectRequest(control, "DoDeleteMarco", "macro name is missing.", 30026,
                             "DoDeleteMarco: macro name is missing.");
    const size_t n = strnlen(reinterpret_cast<const char*>(block), sizeof block);
    return queueReportingTask<MouseDeleteMarcoTask>(control, KbmValues{}, KbmBytes(block, block + n));
}

}  // namespace

const std::vector<ApiHandlerRow>& keyRemapHandlers() {
    // clang-format off
    static const std::vector<ApiHandlerRow> rows = {
        {ApiId::RU9275_GET_KEYCOUNT, "DoGetKeyCount", "step",
         [](DazaruCommonControl& c, const ApiInfo&) { return queueReportingTask<RU9275GetKeyCountTask>(c); }},
        {ApiId::RU9275_SET_KEYREMAP, "DoSetKeyReMap", nullptr, &doSetKeyReMap},
        {ApiId::RU9275_GET_KEYREMAP, "DoGetKeyReMap", "step", &doGetKeyReMap<kKbmMouse>},
        {ApiId::MOUSE_DELETE_MARCO, "DoDeleteMarco", "step", &doDeleteMarco},
        {ApiId::UNNAMED_142, "DoSetKBKeyReMap", nullptr, &doSetKBKeyReMap},
        {ApiId::UNNAMED_143, "DoGetKBKeyReMap", "step", &doGetKeyReMap<kKbmKeyboard>},
        {ApiId::UNNAMED_144, "DoGetKBKeyReMapID", "step",
         [](DazaruCommonControl& c, const ApiInfo&) { return queueReportingTask<KBGetKeyReMapIDTask>(c); }},
    };
    // clang-format on
    return rows;
}
