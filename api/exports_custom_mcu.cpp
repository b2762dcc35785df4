// Exports of the USB MCU update: programming a custom partition of the older start-up's device
// and the two USB MCU requests of a device.
#include <cstdint>
#include <memory>
#include <string>

#include "DazaruHidCoreLib.h"
#include "api/base_device.h"
#include "api/export_guard.h"
#include "api/local_device.h"
#include "api/sdk_manager.h"
#include "custom/custom_program_control.h"

namespace {

using exports::withDevice;

void queueUsbMcu(const char* name, uint16_t handle, ApiId apiId) {
    withDevice(name, handle, [&](DazaruBaseDevice& d) { d.queueApiRecord(apiId, ControlKind::RU9275, 0, 0, {}); });
}

}  // namespace

void programCustomPartition(const char* imagePath, uint32_t partitionAddress, uint8_t storageType, uint8_t routeType) {
    exports::withOlderDevice(__func__, [&](DazaruBaseDevice& device) {
        if (std::shared_ptr<DazaruCustomProgramControl> control = device.getCustomProgramControl())
            control->programCustomPartition(imagePath ? imagePath : "", partitionAddress, storageType, routeType);
    });
}

void GetUsbMcuDfuVersion(uint16_t handle) { queueUsbMcu(__func__, handle, ApiId::RU9275_GET_USB_MCU_VERSION); }

void SetUsbMcuDfuIapMode(uint16_t handle) { queueUsbMcu(__func__, handle, ApiId::RU9275_SET_USB_MCU_IAP_MODE); }
