#include "mmi/key_action_data.h"

#include <algorithm>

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

KeyActionList mergeKeyActionLists(const KeyActionList& fresh, const KeyActionList& previous) {
    KeyActionList merged = fresh;
    for (const KeyActionPair& pair : previous) {
        const bool replaced = std::any_of(merged.begin(), merged.end(),
                                          [&pair](const KeyActionPair& p) { return p.first == pair.first; });
        if (!replaced) merged.push_back(pair);
    }
    return merged;
}

bool keyActionsOnAgentSide(const KeyActionList& list, uint8_t agentChannel) {
    const uint32_t foreignParity = agentChannel != 0 ? 1 : 0;
    return std::none_of(list.begin(), list.end(),
                        [foreignParity](const KeyActionPair& p) { return p.first % 2 == foreignParity; });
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
