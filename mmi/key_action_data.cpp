#include "mmi/key_action_data.h"

namespace {
// The record's word of gesture id 1-10.
size_t wordOf(uint32_t gesture) { return gesture % 2 == 1 ? 1 + (gesture - 1) / 2 : 6 + (gesture - 2) / 2; }
}  // namespace

std::mutex& KeyActionData::storeMutex() { return KeyActionDataMap::getInstance().mutex(); }

KeyActionList KeyActionData::keyActionList() const {
    std::lock_guard<std::mutex> lock(storeMutex());
    return mKeyActionList;
}

KeyActionList KeyActionData::listToSet() const {
    std::lock_guard<std::mutex> lock(storeMutex());
    return mListToSet;
}

void KeyActionData::setKeyActionList(KeyActionList list) {
    std::lock_guard<std::mutex> lock(storeMutex());
    mKeyActionList = std::move(list);
}

void KeyActionData::setListToSet(KeyActionList list) {
    std::lock_guard<std::mutex> lock(storeMutex());
    mListToSet = std::move(list);
}

void KeyActionData::replaceAfterRead(KeyActionList list) {
    std::lock_guard<std::mutex> lock(storeMutex());
    mKeyActionList = std::move(list);
    mListToSet.clear();
}

void KeyActionData::keepListToSet() {
    std::lock_guard<std::mutex> lock(storeMutex());
    mKeyActionList = mListToSet;
}

KeyActionDataMap& KeyActionDataMap::getInstance() {
    static KeyActionDataMap instance;
    return instance;
}

KeyActionList gestureRecordToKeyActionList(const uint32_t (&record)[kGestureRecordWords]) {
    const int32_t selector = static_cast<int32_t>(record[0]);
    KeyActionList list;
    if (selector != kEvenGesturesOnly)
        for (uint32_t gesture = 1; gesture <= 9; gesture += 2) list.emplace_back(gesture, record[wordOf(gesture)]);
    if (selector != kOddGesturesOnly)
        for (uint32_t gesture = 2; gesture <= 10; gesture += 2) list.emplace_back(gesture, record[wordOf(gesture)]);
    return list;
}

std::string keyActionListToString(const KeyActionList& list) {
    if (list.empty()) return "NULL";
    std::string text = "<GestureID:ActionID> ";
    for (const KeyActionPair& pair : list)
        text += "<" + std::to_string(static_cast<int32_t>(pair.first)) + ":" +
                std::to_string(static_cast<int32_t>(pair.second)) + "> ";
    return text;
}

void fillGestureRecord(const KeyActionList& list, uint32_t (&record)[kGestureRecordWords]) {
    for (const KeyActionPair& pair : list)
        if (pair.first >= 1 && pair.first <= 10) record[wordOf(pair.first)] = pair.second;
    record[0] = kFilledSelector;
}
