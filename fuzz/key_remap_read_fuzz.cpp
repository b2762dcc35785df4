// Feeds arbitrary key-remap answers to the read's answer check and to the parse back into the
// host's record. The answer is a heap block of its exact size, so any read past it is caught.
#include <cstdint>
#include <memory>
#include <vector>

#include "keyboard_mouse/key_remap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    constexpr uint16_t kHandle = 0x0100;
    const bool keyboard = data[0] & 1;
    const bool whole = data[0] & 2;  // the input is the whole answer, header included
    std::vector<uint8_t> frame{0x90};
    if (!whole) {
        const size_t length = size - 1 + 3;
        frame.insert(frame.end(), {0x05, 0x5B, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                                   static_cast<uint8_t>(keyboard ? 0xE3 : 0xC3), 0x30, 0x00});
    }
    frame.insert(frame.end(), data + 1, data + size);

    auto task = std::make_shared<RU9275GetKeyReMapTask>(kHandle, 5);
    task->mDeviceType = keyboard ? kKbmKeyboard : kKbmMouse;
    task->genTaskCmdList();
    if (task->mTaskCmdList.empty()) return 0;
    BaseVovePacket& cmd = *task->mTaskCmdList[0];
    cmd.mCmdRecipient = 12;
    if (cmd.respParser(frame)) task->setResults(cmd.mName, cmd.mResults);
    std::shared_ptr<BaseMessage> record = task->getResult();
    volatile unsigned sum = 0;
    for (char c : record->message) sum = sum + static_cast<unsigned char>(c);
    return 0;
}
