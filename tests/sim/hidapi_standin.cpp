// hidapi's C interface, backed by the simulated bus (see sim_device.h). Compiled against the
// installed <hidapi.h> so that the signatures are the ones the library was built with.
#include <hidapi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

#include "platform/hid.h"
#include "tests/sim/sim_device.h"

// The body of hidapi's opaque handle. It shares ownership of the device, so a handle stays usable
// after the bus drops its own reference. The generation is taken at opening and goes along with
// each report written or read; info stays null until first asked for.
struct hid_device_ {
    std::shared_ptr<sim::SimDevice> device;
    size_t index = 0;
    uint64_t generation = 0;
    hid_device_info* info = nullptr;
};

namespace {

wchar_t* wideCopy(const std::wstring& s) {
    // The zeroed extra element is the terminator. Memory must come from the C allocator because
    // hid_free_enumeration releases it with free.
    auto* p = static_cast<wchar_t*>(std::calloc(s.size() + 1, sizeof(wchar_t)));
    if (p) std::wmemcpy(p, s.data(), s.size());
    return p;
}

hid_device_info* makeInfo(const sim::SimDevice& d, const sim::SimInterface& i) {
    // Zeroed memory leaves next null, so a single entry is already a complete list, both for
    // hid_enumerate to link and for hid_close to free.
    auto* e = static_cast<hid_device_info*>(std::calloc(1, sizeof(hid_device_info)));
    e->path = strdup(i.path.c_str());
    e->vendor_id = d.vid();
    e->product_id = d.pid();
    e->serial_number = i.hasSerial ? wideCopy(i.serial) : nullptr;
    e->manufacturer_string = wideCopy(L"Sim");
    e->product_string = wideCopy(L"SimDevice");
    e->usage_page = i.usagePage;
    e->usage = i.usage;
    e->interface_number = i.interfaceNumber;
    e->bus_type = HID_API_BUS_USB;
    return e;
}

bool simDescriptorReader(const char* path, std::vector<uint8_t>& descriptor) {
    if (!path) return false;
    for (const auto& d : sim::devices())
        if (d->findPath(path) >= 0) return d->descriptor(path, descriptor);
    return false;
}

// Report lengths are asked of the platform layer; make it describe the simulated interfaces.
const bool kReaderInstalled = [] {
    // Done by a namespace-scope initialiser, so the reader is set without a call from the test.
    platform::setHidDescriptorReader(&simDescriptorReader);
    return true;
}();

// hidapi dereferences the handle unchecked; a null one is a fault of the caller, so stop loudly.
void requireDevice(hid_device* dev, const char* function) {
    if (dev) return;
    std::fprintf(stderr, "hidapi stand-in: %s called with a null device\n", function);
    std::abort();
}

int copyString(const std::wstring& s, wchar_t* out, size_t maxlen) {
    if (!out || maxlen == 0) return -1;
    // The length counts wide characters and includes the terminator: "SimDevice" into 4 gives
    // "Sim" and still returns 0. The test above keeps maxlen - 1 from wrapping at 0.
    const size_t n = std::min(s.size(), maxlen - 1);
    std::wmemcpy(out, s.data(), n);
    out[n] = L'\0';
    return 0;
}

}  // namespace

namespace sim {
void installDescriptorReader() { platform::setHidDescriptorReader(&simDescriptorReader); }
const char* standInName() {
    (void)kReaderInstalled;
    return "dazaru-sim-hidapi";
}
}  // namespace sim

extern "C" {

int HID_API_EXPORT HID_API_CALL hid_init(void) { return 0; }
int HID_API_EXPORT HID_API_CALL hid_exit(void) { return 0; }

struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_enumerate(unsigned short vendor_id, unsigned short product_id) {
    hid_device_info* head = nullptr;
    // Points at the link to fill next, so entries keep bus and interface order and the first needs
    // no special case. With no match, head stays null.
    hid_device_info** tail = &head;
    for (const auto& d : sim::devices()) {
        if (vendor_id && d->vid() != vendor_id) continue;
        if (product_id && d->pid() != product_id) continue;
        // Asked only after the id filters, so an enumeration for other ids does not reach it.
        if (!d->listed()) continue;
        for (size_t i = 0; i < d->interfaceCount(); ++i) {
            *tail = makeInfo(*d, d->interface(i));
            tail = &(*tail)->next;
        }
    }
    return head;
}

void HID_API_EXPORT HID_API_CALL hid_free_enumeration(struct hid_device_info* devs) {
    while (devs) {
        // Read before the entry is freed, since next lies inside it.
        hid_device_info* next = devs->next;
        std::free(devs->path);
        std::free(devs->serial_number);
        std::free(devs->manufacturer_string);
        std::free(devs->product_string);
        std::free(devs);
        devs = next;
    }
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open_path(const char* path) {
    if (!path) return nullptr;
    for (const auto& d : sim::devices()) {
        const int index = d->findPath(path);
        if (index < 0) continue;
        // The first device with the path decides: if it will not open, the search ends with
        // ENODEV, while a path found on no device gives ENOENT.
        if (!d->openInterface(static_cast<size_t>(index))) {
            errno = ENODEV;
            return nullptr;
        }
        auto* h = new hid_device_;
        h->device = d;
        h->index = static_cast<size_t>(index);
        h->generation = d->generation();
        return h;
    }
    errno = ENOENT;
    return nullptr;
}

HID_API_EXPORT hid_device* HID_API_CALL hid_open(unsigned short vendor_id, unsigned short product_id,
                                                 const wchar_t* serial_number) {
    hid_device_info* list = hid_enumerate(vendor_id, product_id);
    std::string path;
    for (hid_device_info* e = list; e; e = e->next) {
        if (serial_number && (!e->serial_number || std::wcscmp(serial_number, e->serial_number) != 0)) continue;
        // Copied into a string because the entry's own path is freed with the list before the
        // open. The first match wins, and a null serial_number accepts each entry.
        path = e->path;
        break;
    }
    hid_free_enumeration(list);
    return path.empty() ? nullptr : hid_open_path(path.c_str());
}

int HID_API_EXPORT HID_API_CALL hid_write(hid_device* dev, const unsigned char* data, size_t length) {
    requireDevice(dev, "hid_write");
    if (!data) return -1;
    return dev->device->writeReport(dev->index, dev->generation, data, length);
}

int HID_API_EXPORT HID_API_CALL hid_get_input_report(hid_device* dev, unsigned char* data, size_t length) {
    requireDevice(dev, "hid_get_input_report");
    if (!data) return -1;
    return dev->device->getInputReport(dev->index, dev->generation, data, length);
}

// Interrupt-in reports are not part of the simulated link: the library polls with GET_REPORT.
int HID_API_EXPORT HID_API_CALL hid_read_timeout(hid_device* dev, unsigned char* data, size_t length, int milliseconds) {
    // Zero is hidapi's result for no report. It comes at once, without waiting out the
    // milliseconds, so a loop that relies on the wait would spin.
    return 0;
}
int HID_API_EXPORT HID_API_CALL hid_read(hid_device* dev, unsigned char* data, size_t length) { return 0; }
int HID_API_EXPORT HID_API_CALL hid_set_nonblocking(hid_device* dev, int nonblock) { return 0; }
int HID_API_EXPORT HID_API_CALL hid_send_feature_report(hid_device* dev, const unsigned char* data, size_t length) {
    return -1;
}
int HID_API_EXPORT HID_API_CALL hid_get_feature_report(hid_device* dev, unsigned char* data, size_t length) {
    return -1;
}

// Unlike the report calls, accepts null. The interface is closed while the handle still holds its
// device; deleting the handle then drops that share.
void HID_API_EXPORT HID_API_CALL hid_close(hid_device* dev) {
    if (!dev) return;
    dev->device->closeInterface(dev->index);
    hid_free_enumeration(dev->info);
    delete dev;
}

int HID_API_EXPORT_CALL hid_get_manufacturer_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    return copyString(L"Sim", string, maxlen);
}
int HID_API_EXPORT_CALL hid_get_product_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    return copyString(L"SimDevice", string, maxlen);
}
int HID_API_EXPORT_CALL hid_get_serial_number_string(hid_device* dev, wchar_t* string, size_t maxlen) {
    requireDevice(dev, "hid_get_serial_number_string");
    const sim::SimInterface i = dev->device->interface(dev->index);
    // No serial is an error here, matching the null serial_number in the enumeration; an empty
    // serial that is present gives an empty string.
    if (!i.hasSerial) return -1;
    return copyString(i.serial, string, maxlen);
}
struct hid_device_info HID_API_EXPORT* HID_API_CALL hid_get_device_info(hid_device* dev) {
    if (!dev) return nullptr;
    // Built once and kept by the handle, which frees it in hid_close: the caller must not free it
    // or use it after closing.
    if (!dev->info) dev->info = makeInfo(*dev->device, dev->device->interface(dev->index));
    return dev->info;
}
int HID_API_EXPORT_CALL hid_get_indexed_string(hid_device* dev, int string_index, wchar_t* string, size_t maxlen) {
    return -1;
}
// The text is fixed, so a failure shows only in return values, and in errno when hid_open_path
// finds or opens nothing.
HID_API_EXPORT const wchar_t* HID_API_CALL hid_error(hid_device* dev) { return L"Success"; }

HID_API_EXPORT const struct hid_api_version* HID_API_CALL hid_version(void) {
    // Static, so the returned pointer stays valid; the numbers are those of the header compiled
    // against.
    static const hid_api_version v{HID_API_VERSION_MAJOR, HID_API_VERSION_MINOR, HID_API_VERSION_PATCH};
    return &v;
}
HID_API_EXPORT const char* HID_API_CALL hid_version_str(void) { return "dazaru-sim-hidapi"; }

}  // extern "C"
