#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "libLinker/host/host_listener.h"

class BaseVovePacket;
class DazaruBaseTask;
class DazaruCommonControl;

// Whether a control has already reported the frame now offered on this thread as one of its
// notices: the common control does not report it again as an indication nobody took.
bool isFrameReported(const std::vector<uint8_t>& frame);

// Reaches the control that made an action: through a weak pointer when the control is
// shared-owned (a frame then keeps it alive while it is handled), else by plain pointer.
class ControlRef {
public:
    explicit ControlRef(DazaruCommonControl* control);
    std::shared_ptr<DazaruCommonControl> get() const;

private:
    std::weak_ptr<DazaruCommonControl> mWeak;
    DazaruCommonControl* mRaw;
    bool mShared;
};

// Offered every received frame: matches it against the control's send window.
class HostDataListenerAction : public IHostDataListener {
public:
    HostDataListenerAction(uint16_t handle, DazaruCommonControl* control);
    bool onHostPacketReceived(const std::vector<uint8_t> frame) override;
    void onHostScheduleTimeout(ITxScheduledData* item) override;

private:
    bool handle(DazaruCommonControl& control, const std::vector<uint8_t>& frame);
    // The scan and firmware-update checks that come before the window: what handle returns
    // when one of them decides the frame, nothing when none does.
    std::optional<bool> screenFrame(DazaruCommonControl& control, const std::vector<uint8_t>& frame);
    // The first window packet that takes the frame as its answer, or nullptr.
    std::shared_ptr<BaseVovePacket> matchAnswer(const std::vector<std::shared_ptr<BaseVovePacket>>& window,
                                                const std::vector<uint8_t>& frame);
    // Files a successful answer with the current task and sends on; true when the task has
    // nothing left in flight or to send.
    bool takeAnswer(DazaruCommonControl& control, const std::shared_ptr<DazaruBaseTask>& current,
                    const std::shared_ptr<BaseVovePacket>& matched);
    // Ends a finished task: unlocks the Tx scheduler, reports the result, runs the next task.
    bool finishTask(DazaruCommonControl& control);
    void log(const std::string& text, int level = 2) const;

    ControlRef mControl;
    std::string mTag;
    uint32_t mHandle;
};

// Told of the connection's state events.
class HostStateListenerAction : public IHostStateListener {
public:
    HostStateListenerAction(uint16_t handle, DazaruCommonControl* control);
    void onHostConnected() override;
    void onHostDisconnected() override;
    void onHostWaitingConnectable() override;
    void onHostInitialized() override;
    void onHostError(int code) override;
    uint16_t getHandle() override;

private:
    bool isDoingCommit() const;
    void log(const std::string& text, int level = 2) const;

    ControlRef mControl;
    std::string mTag;
    uint32_t mHandle;
};
