#include "platform/peq_library.h"

#include <atomic>

#include "platform/peq_biquad.h"

namespace platform {

namespace {

std::mutex& designMutex() {
    static std::mutex mutex;
    return mutex;
}

BiquadPeqLibrary& ours() {
    static BiquadPeqLibrary library;
    return library;
}

std::atomic<PeqLibrary*> gInstalled{nullptr};

}  // namespace

PeqLibrary& peqLibrary() {
    PeqLibrary* installed = gInstalled.load();
    return installed != nullptr ? *installed : ours();
}

void setPeqLibrary(PeqLibrary* library) {
    std::lock_guard<std::mutex> lock(designMutex());
    gInstalled.store(library);
}

PeqLibrarySession::PeqLibrarySession() : lock_(designMutex()), library_(peqLibrary()) {}

}  // namespace platform
