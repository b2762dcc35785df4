#include "mmi/mmi_control.h"

// Handlers of the module settings and the other setting requests.
const std::vector<MmiApiEntry>& mmiSettingsHandlers() {
    static const std::vector<MmiApiEntry> entries = {};
    return entries;
}
