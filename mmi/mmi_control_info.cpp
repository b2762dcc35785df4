#include "mmi/mmi_control.h"

// Handlers of the device-information, device-name, battery and MMI-state requests.
const std::vector<MmiApiEntry>& mmiInformationHandlers() {
    static const std::vector<MmiApiEntry> entries = {};
    return entries;
}
