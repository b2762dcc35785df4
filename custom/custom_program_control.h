#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/common_control.h"

class TimerThread;

// Updates a device's USB MCU from an image file: programs a custom partition, compares the
// digests, commits and polls the MCU's update state until it is done. Driven directly, not
// through API records; its records belong to none.
class DazaruCustomProgramControl : public DazaruCommonControl {
public:
    DazaruCustomProgramControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruCustomProgramControl() override;
    // Its frames are answers only: indications are left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
    // Also stops a pending wait between the state checks.
    void destroy() override;
    void stopOnFail() override;
    // The programming task's share of its commands, as a percentage of 99, once for each count.
    void notifyAppListenerProgress(int kind, std::shared_ptr<DazaruBaseTask> task, int completed, int total) override;

    // Starts one update; refused (type 20001, STATUS_CANCEL) without an image, with an empty one,
    // when the image would pass the top of the addresses, or while an earlier update has not ended.
    void programCustomPartition(const std::string& imagePath, uint32_t partitionAddress, uint8_t storageType,
                                uint8_t routeType);
    void commitMcuFw();
    void scheduleCheckMcuState();
    void runCheckMcuState();
    void checkMcuState(uint8_t state);

    // Whether an update has started and not ended.
    bool updateRunning() const;

    std::atomic<int32_t> mStateCheckLimit{20};
    std::atomic<bool> mIsMcuUpdateDone{false};
    // The byte the MCU takes as the go-ahead of a commit.
    std::atomic<uint8_t> mCommitConfirmation;
    // The waits after the commit's answer and after each state answer.
    static constexpr int kCommitWaitMs = 5000;
    static constexpr int kStateWaitMs = 3000;

private:
    void deliver(int32_t type, int32_t status, const std::string& message);
    void logStep(const std::string& text) const;
    // Runs step on this control after ms on the platform clock, unless the wait is stopped.
    void afterWait(int ms, void (DazaruCustomProgramControl::*step)());
    void stopWait();
    void stateCheckStep();

    mutable std::mutex mWaitMutex;
    std::unique_ptr<TimerThread> mWaitTimer;
    bool mWaitPending = false;
    uint64_t mWaitGeneration = 0;
    // "Commit Ok" waits for the first state check's notice.
    bool mCommitOkPending = false;
    // The count last reported and its task; under the task engine's lock, as the answer path calls.
    std::weak_ptr<DazaruBaseTask> mProgressTask;
    int mProgressCount = -1;
};
