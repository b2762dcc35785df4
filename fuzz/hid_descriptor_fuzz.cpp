// Arbitrary report descriptors into the report-length parser.
#include <cstddef>
#include <cstdint>

#include "platform/hid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::HidReportLengths lengths{0, 0};
    if (platform::hidReportLengthsFromDescriptor(data, size, lengths)) {
        // A length of 16385 passes and 16386 traps, which the fuzzer reports as a crash; after a
        // false return neither length is checked.
        if (lengths.input > 16385 || lengths.output > 16385) __builtin_trap();
    }
    return 0;
}
