#include "keyboard_mouse/key_remap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>

#include "engine/codes.h"
#include "engine/name_tables.h"
#include "libLinker/common/log_sink_registry.h"

namespace {

// Offsets of the answer data (after the status byte) and of the records they fill.
constexpr size_t kEventSize = sizeof(MarcoKeyEvent);
constexpr size_t kMouseMacroEvents = 20;    // answer: name 2-17, play mode 18, repeat time 19
constexpr size_t kKeyboardMacroEvents = 19;  // answer: name 2-17, play mode 18
constexpr size_t kMouseEventSlots = 35;
constexpr size_t kKeyboardEventSlots = 30;

// Copies the answer bytes [from, from + n) that are present to the record at `to`; the bytes
// that are not present keep the record's value.
void fill(uint8_t* record, size_t to, const std::vector<uint8_t>& data, size_t from, size_t n) {
    if (from >= data.size()) return;
    std::memcpy(record + to, data.data() + from, std::min(n, data.size() - from));
}

// The events whose start lies inside the data, at most `slots`, copied to the record.
size_t fillEvents(uint8_t* record, size_t to, const std::vector<uint8_t>& data, size_t from, size_t slots,
                  const std::function<void(size_t)>& afterEach) {
    if (data.size() <= from) return 0;
    size_t n = 0;
    while (n < slots && from + kEventSize * n < data.size()) {
        fill(record, to + kEventSize * n, data, from + kEventSize * n, kEventSize);
        if (afterEach) afterEach(n);
        ++n;
    }
    return n;
}

}  // namespace

std::vector<uint8_t> toLittleEndianBytes16(uint16_t value) {
    return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
}

// ---- the write ----

RU9275SetKeyReMapTask::RU9275SetKeyReMapTask(uint16_t handle, uint8_t keyId, uint8_t keyType, KbmBytes keyData)
    : KbmTask(handle, kbm_rows::kSetKeyReMapTask, KbmValues{keyId, keyType, 0}, std::move(keyData)) {}

std::shared_ptr<KbmCmd> RU9275SetKeyReMapTask::makeCmd() const {
    return std::make_shared<Vove9275SetKeyReMap>(static_cast<uint16_t>(mHandle), mValues, mBytes);
}

std::string RU9275SetKeyReMapTask::genLine() const { return " genTaskCmdList()" + deviceTypeName(mDeviceType); }

// ---- the read ----

RU9275GetKeyReMapTask::RU9275GetKeyReMapTask(uint16_t handle, uint8_t selector)
    : KbmTask(handle, kbm_rows::kGetKeyReMapTask, KbmValues{selector, 0, 0}) {}

std::shared_ptr<KbmCmd> RU9275GetKeyReMapTask::makeCmd() const {
    return std::make_shared<Vove9275GetKeyReMap>(static_cast<uint16_t>(mHandle), mValues);
}

std::shared_ptr<BaseMessage> RU9275GetKeyReMapTask::getResult() {
    auto record = std::make_shared<BaseMessage>();
    record->status = EngineStatus::Success;
    static const std::vector<uint8_t> kNone;
    const std::vector<uint8_t>* kept = keptData();
    const std::vector<uint8_t>& data = kept ? *kept : kNone;
    logLine(" getResult_hex_str=" + toHexString(data));
    const uint8_t keyType = data.size() > 1 ? data[1] : 0;
    size_t events = 0;
    if (isKeyboard()) {
        logLine(" getResults(keyboard)");
        record->type = mRow.keyboardResultType;
        KBKeyReMapInfo info{};
        info.marcoplaymode = 10;
        uint8_t* raw = reinterpret_cast<uint8_t*>(&info);
        fill(raw, offsetof(KBKeyReMapInfo, keyid), data, 0, 2);
        logLine("(keyboard) getResult_keyid=" + std::to_string(info.keyid));
        logLine("(keyboard) getResult_keytype =" + std::to_string(info.keytype));
        if (keyType == 2) {
            fill(raw, offsetof(KBKeyReMapInfo, consumerkeycode), data, 2, 4);
        } else if (keyType == 3) {
            fill(raw, offsetof(KBKeyReMapInfo, mouse), data, 2, 1);
        } else if (keyType == 4) {
            logLine("(keyboard) keyidtype_tt=4");
            fill(raw, offsetof(KBKeyReMapInfo, marco_name), data, 2, sizeof info.marco_name);
            LogSinkRegistry::log(static_cast<uint16_t>(mHandle), 2,
                                 "ResultParameters[key]->raw.size()=" + std::to_string(data.size()));
            fill(raw, offsetof(KBKeyReMapInfo, marcoplaymode), data, 18, 1);
            events = fillEvents(raw, offsetof(KBKeyReMapInfo, marcoevents), data, kKeyboardMacroEvents,
                                kKeyboardEventSlots,
                                [this](size_t i) { logLine("(keyboard) loop=" + std::to_string(i)); });
            logLine("(keyboard) keycnt=" + std::to_string(events));
        }
        std::memcpy(record->message, &info, sizeof info);
    } else {
        logLine(" getResults(mouse)");
        record->type = mResultType;
        MouseKeyReMapInfo info{};
        info.marcoplaymode = 10;
        info.marcorepeattime = 1;
        uint8_t* raw = reinterpret_cast<uint8_t*>(&info);
        fill(raw, offsetof(MouseKeyReMapInfo, keyid), data, 0, 2);
        logLine(" getResult_keyid=" + std::to_string(info.keyid));
        logLine(" getResult_keytype =" + std::to_string(info.keytype));
        if (keyType == 6) {
            fill(raw, offsetof(MouseKeyReMapInfo, consumerkeycode), data, 2, 4);
        } else if (keyType == 9) {
            fill(raw, offsetof(MouseKeyReMapInfo, firekeyrepeattimes), data, 2, 2);
        } else if (keyType == 11) {
            fill(raw, offsetof(MouseKeyReMapInfo, dpiAction), data, 2, 3);
        } else if (keyType == 8) {
            logLine(" keyidtype=8");
            fill(raw, offsetof(MouseKeyReMapInfo, marco_name), data, 2, sizeof info.marco_name);
            fill(raw, offsetof(MouseKeyReMapInfo, marcoplaymode), data, 18, 2);
            events = fillEvents(raw, offsetof(MouseKeyReMapInfo, marcoevents), data, kMouseMacroEvents,
                                kMouseEventSlots, nullptr);
        }
        std::memcpy(record->message, &info, sizeof info);
    }
    record->value1 = static_cast<double>(events);
    complete();
    return record;
}
