#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api_handler.h"
#include "engine/common_control.h"

// LE Audio and dongle management: serves API ids 59-78 and 99-104 by queueing the dongle's
// tasks, and takes the dongle's scan reports, connection indications and stream-mode changes.
class DazaruLEAControl : public DazaruCommonControl {
public:
    DazaruLEAControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruLEAControl() override;

    // Connection states (0x2C92, 0x2CB1) and stream-mode changes (0x2206) of the frames whose
    // prefix is this control's handle's low byte: the list is updated and the host told.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
    // Scan reports (0x2C91, 0x2CB0) are always consumed; the host hears of them only while a scan
    // runs.
    bool isScanNotify(const std::vector<uint8_t>& frame) override;
    bool execApi(ApiInfo info) override;

    // The follow-ups of GET_DEV_LINK_TYPE, called with the dongle link type its read set. They run
    // on the receive thread under the control's mutex and only queue API records.
    void SetDevLinkTypeCallback(uint8_t linkType);
    void SetDevLinkTypeInfoListCallback(uint8_t linkType);

    // Set by LEA_SCAN_START, cleared by LEA_SCAN_STOP; read on the receive thread.
    std::atomic<bool> mScanning{false};

private:
    void deliverNotice(BaseMessage& record);
};

const std::vector<ApiHandlerRow>& leaApiHandlers();
