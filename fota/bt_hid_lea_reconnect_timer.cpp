#include "fota/bt_hid_lea_reconnect_timer.h"

#include <chrono>
#include <string>
#include <utility>

#include "engine/codes.h"
#include "engine/fota_data.h"
#include "libLinker/common/timer_thread.h"

namespace {

constexpr uint32_t kReconnectPeriodMs = 5000;

uint32_t attemptsOf(uint16_t handle) {
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(handle);
    return fota ? fota->mCounterOfReconnect.load() : 0;
}

}  // namespace

OwnReconnectTimer::OwnReconnectTimer(uint16_t handle) : mHandle(handle) {}

OwnReconnectTimer::~OwnReconnectTimer() { stop(); }

void OwnReconnectTimer::start(std::function<void()> tick, uint32_t periodMs) {
    stop();
    auto timer = std::make_unique<TimerThread>(mHandle);
    timer->setTask(std::move(tick));
    timer->startTimer(std::chrono::milliseconds(periodMs));
    std::unique_ptr<TimerThread> replaced;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        replaced = std::exchange(mTimer, std::move(timer));
    }
    // Two starts at once: the one stored first gives way.
    if (replaced) replaced->stopTimer();
}

bool OwnReconnectTimer::stop() {
    std::unique_ptr<TimerThread> timer;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        timer = std::move(mTimer);
    }
    if (!timer) return false;
    // From the timer's own tick this only ends its loop once the tick returns.
    timer->stopTimer();
    return true;
}

OwnTimerFotaControl::OwnTimerFotaControl(uint16_t handle, IApiScheduleListener* listener,
                                         std::shared_ptr<AbstractHost> host, const char* className, const char* key)
    : DazaruFotaControl(handle, listener, std::move(host), className, key) {}

void OwnTimerFotaControl::StartReconnectTimerTask() {
    logStep("StartReconnectTimerTask()");
    ownReconnectTimer().start(*this, &OwnTimerFotaControl::checkReconnectCount, kReconnectPeriodMs);
}

void OwnTimerFotaControl::StopReconnectTimerTask() {
    logStep("StopReconnectTimerTask()");
    ownReconnectTimer().stop();
}

uint32_t OwnTimerFotaControl::countAttempt() {
    const std::shared_ptr<FotaData> fota = FotaDataMap::getInstance().getFotaData(mHandle);
    const uint32_t count = fota ? ++fota->mCounterOfReconnect : 0;
    logStep("CounterOfReconnect=" + std::to_string(count));
    return count;
}

void OwnTimerFotaControl::reportAttempt() {
    report(FotaResultType::Reconnect, EngineStatus::Notify, "Reconnect " + std::to_string(attemptsOf(mHandle)) + "...");
}
