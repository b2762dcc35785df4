#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mmi/handle_records.h"

// What the library knows of a device's gestures, per device handle: the key actions last read
// from or written to the device, and the ones the next gesture write sends.

// (gesture id 1-10, action id), gesture id first. Odd gestures belong to the earbud on channel 0,
// even ones to the earbud on channel 1.
using KeyActionPair = std::pair<uint32_t, uint32_t>;
using KeyActionList = std::vector<KeyActionPair>;

// The action a read reports for a gesture whose entries match none.
constexpr uint32_t kUnknownKeyAction = 0xD1;

// The host's 44-byte gesture record: a side selector, then the actions of gestures 1, 3, 5, 7,
// 9, 2, 4, 6, 8 and 10.
constexpr size_t kGestureRecordWords = 11;
constexpr int32_t kOddGesturesOnly = 253;
constexpr int32_t kEvenGesturesOnly = 254;
constexpr uint32_t kFilledSelector = 255;

// Every access to the lists takes the store's one lock; it is a leaf (nothing is called under it).
class KeyActionData {
public:
    KeyActionList keyActionList() const;
    KeyActionList listToSet() const;
    void setKeyActionList(KeyActionList list);
    void setListToSet(KeyActionList list);
    // A read's outcome: the pairs it decoded, and nothing left to set.
    void replaceAfterRead(KeyActionList list);
    // A write's outcome: what it wrote is now the device's.
    void keepListToSet();

    const std::string mName = "KeyActionData";

private:
    static std::mutex& storeMutex();

    KeyActionList mKeyActionList;
    KeyActionList mListToSet;
};

class KeyActionDataMap {
public:
    static KeyActionDataMap& getInstance();
    // The record of the handle, empty on first use; empty pointer for 0xFFFFFFFF.
    std::shared_ptr<KeyActionData> getKeyActionData(uint32_t handle) { return mRecords.find(handle); }
    std::mutex& mutex() const { return mRecords.mutex(); }

    const std::string mName = "KeyActionDataMap";

    KeyActionDataMap(const KeyActionDataMap&) = delete;
    KeyActionDataMap& operator=(const KeyActionDataMap&) = delete;

private:
    KeyActionDataMap() = default;
    HandleRecords<KeyActionData> mRecords;
};

// The pairs of a gesture record: odd gestures unless the selector is 254, then even ones unless
// it is 253; the actions as they stand.
KeyActionList gestureRecordToKeyActionList(const uint32_t (&record)[kGestureRecordWords]);
// "<GestureID:ActionID> <1:2> <2:209> ", or "NULL" for an empty list.
std::string keyActionListToString(const KeyActionList& list);
// Writes each pair of gesture 1-10 into its word (a later pair wins), then 255 into the
// selector; the other words keep what they held.
void fillGestureRecord(const KeyActionList& list, uint32_t (&record)[kGestureRecordWords]);
