#include "custom/log_dump_control.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>

#include "custom/dump_info.h"
#include "custom/dump_tasks.h"
#include "engine/api_handler.h"
#include "engine/codes.h"
#include "engine/device_directory.h"
#include "engine/device_state.h"
#include "engine/hex_util.h"
#include "platform/time.h"

namespace {

constexpr int32_t kDumpProgress = 10017;
// The most pages one dump reads: 16 MiB. Each page is a task queued at once.
constexpr uint64_t kMaxDumpPages = 65536;
// How long the writer waits for a page before it looks at its flags again.
constexpr int64_t kWriterWaitMs = 30;

std::string stampOf(int64_t wallTicks) {
    const platform::LocalTime t = platform::toLocalTime(wallTicks);
    char text[32];
    std::snprintf(text, sizeof text, "%02d%02d%02d_%02d%02d%02d", t.year % 100, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// Fixed texts, a decimal byte and the stamp: nothing from outside names a path.
std::string dumpFileName(uint8_t dumpType, uint8_t region, const std::string& stamp) {
    const std::string n = std::to_string(region);
    return dumpType == kMiniDump ? "MiniDump" + n + "_" + stamp + ".minidumpraw"
                                 : "ExceptionLog_" + n + "_" + stamp + ".minilog";
}

BaseMessage dumpRecord(int32_t status, const std::string& message) {
    BaseMessage r;
    r.type = kDumpProgress;
    r.status = status;
    std::snprintf(r.message, sizeof r.message, "%s", message.c_str());
    return r;
}

std::string pagesText(uint32_t written, uint32_t total) {
    return std::to_string(written) + "/" + std::to_string(total);
}

DazaruLogDumpControl& logDump(DazaruCommonControl& c) { return static_cast<DazaruLogDumpControl&>(c); }

const std::vector<ApiHandlerRow>& logDumpApiHandlers() {
    static const std::vector<ApiHandlerRow> rows = {
        // The handlers write their one step line themselves.
        {ApiId::START_LOG_DUMP, "DoStartDump", nullptr,
         [](DazaruCommonControl& c, const ApiInfo& info) { return logDump(c).DoStartDump(info); }},
        {ApiId::TRIGGER_LOG_DUMP, "DoTriggerLogDump", nullptr,
         [](DazaruCommonControl& c, const ApiInfo& info) { return logDump(c).DoTriggerLogDump(info); }},
    };
    return rows;
}

}  // namespace

DazaruLogDumpControl::DazaruLogDumpControl(uint16_t handle, IApiScheduleListener* listener,
                                           std::shared_ptr<AbstractHost> host)
    : DazaruCommonControl(handle, listener, std::move(host)) {
    mControlKey = controlKey(ControlKind::LogDump);
    mTag = "DazaruLogDumpControl(" + uint16ToHex(handle, false) + ")";
}

DazaruLogDumpControl::~DazaruLogDumpControl() { stopWriter(); }

bool DazaruLogDumpControl::isNotifyFromDevice(const std::vector<uint8_t>&) { return false; }

bool DazaruLogDumpControl::execApi(ApiInfo info) {
    const std::vector<ApiHandlerRow>& rows = logDumpApiHandlers();
    const bool served = std::any_of(rows.begin(), rows.end(),
                                    [&](const ApiHandlerRow& row) { return apiIdValue(row.apiId) == info.apiId; });
    if (served) return runApiHandlers(*this, rows, info);
    // This control names an id it does not serve as a step, not a warning.
    log(", step = execApi");
    log(", step = unknown Api");
    return false;
}

void DazaruLogDumpControl::stopOnFail() {
    DazaruCommonControl::stopOnFail();
    // The dump's failure record ends START; the writer delivers nothing more.
    mWriterStop = true;
    mIsRunning = false;
    if (std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(mHandle)) device->mDumpPageQueue.wake();
}

void DazaruLogDumpControl::destroy() {
    stopWriter();
    DazaruCommonControl::destroy();
}

void DazaruLogDumpControl::stopWriter() {
    mWriterStop = true;
    mIsRunning = false;
    if (std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(mHandle)) device->mDumpPageQueue.wake();
    if (mWriterThread.joinable()) {
        // On its own thread the writer is inside its last delivery and ends after it.
        if (mWriterThread.get_id() == std::this_thread::get_id())
            mWriterThread.detach();
        else
            mWriterThread.join();
    }
    closeFiles();
}

bool DazaruLogDumpControl::DoStartDump(const ApiInfo& info) {
    log(", step = DoStartDump");
    stopWriter();
    mWriterStop = false;
    mTotalPages = 0;
    mWrittenPages = 0;
    mRegionWrittenPages = 0;
    mFailedFile.clear();
    mStartRecord = info.recordId;
    if (std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(mHandle)) {
        {
            std::lock_guard<std::mutex> lock(device->mDumpMutex);
            device->mDumpInfoList.clear();
            device->mDumpRegionList.clear();
        }
        device->mDumpPageQueue.clear();
    }
    mTimeStamp = stampOf(platform::wallClockTicks());
    addTask(std::make_shared<GetDumpRegionTask>(mHandle));
    auto addresses = std::make_shared<GetDumpAddressTask>(mHandle);
    std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
    addresses->mCompletionCallback = [weak] {
        if (std::shared_ptr<DazaruCommonControl> self = weak.lock()) logDump(*self).startDumpWriter();
    };
    addTask(addresses);
    return true;
}

bool DazaruLogDumpControl::DoTriggerLogDump(const ApiInfo&) {
    log(", step = DoTriggerLogDump");
    auto task = std::make_shared<TriggerLogDumpTask>(mHandle);
    task->mIsReportResult = true;
    addTask(task);
    return true;
}

void DazaruLogDumpControl::endDump(int32_t status, const std::string& message) {
    BaseMessage record = dumpRecord(status, message);
    updateResult(record, mStartRecord);
}

void DazaruLogDumpControl::startDumpWriter() {
    std::vector<DumpInfo> regions;
    if (std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(mHandle)) {
        std::lock_guard<std::mutex> lock(device->mDumpMutex);
        // A region without a page gets no read and no file; left in the list it would hold up
        // the count of the regions behind it.
        auto& list = device->mDumpInfoList;
        list.erase(std::remove_if(list.begin(), list.end(), [](const DumpInfo& d) { return d.pageCount == 0; }),
                   list.end());
        regions = list;
    }
    uint64_t total = 0;
    for (const DumpInfo& region : regions) total += region.pageCount;
    if (total > kMaxDumpPages) {
        log(", step = startDumpWriter, warning = dump of " + std::to_string(total) + " pages too large", 0);
        endDump(EngineStatus::Fail, "dump too large");
        return;
    }
    mTotalPages = static_cast<uint32_t>(total);
    mWrittenPages = 0;
    if (total == 0) {
        endDump(EngineStatus::Success, pagesText(0, 0));
        return;
    }
    mIsRunning = true;
    try {
        std::weak_ptr<DazaruCommonControl> weak = weak_from_this();
        const uint16_t handle = mHandle;
        mWriterActive = true;
        mWriterThread = std::thread([weak, handle] {
            if (std::shared_ptr<DazaruCommonControl> self = weak.lock()) logControlLine(*self, ", step = LogToFile");
            const std::shared_ptr<DeviceState> device = deviceDirectory().stateOf(handle);
            // One page a round; the control is held only for the round, so it may go meanwhile.
            while (device) {
                std::shared_ptr<DazaruCommonControl> self = weak.lock();
                if (!self || !logDump(*self).LogToFile(*device)) return;
            }
        });
    } catch (const std::exception& e) {
        mIsRunning = false;
        mWriterActive = false;
        log(", step = startDumpWriter, exception = " + std::string(e.what()), 0);
        endDump(EngineStatus::Fail, "start dump writer fail");
        return;
    }
    // The page reads belong to the START record: a failed one ends it.
    ApiRecordScope scope(*this, mStartRecord);
    for (const DumpInfo& region : regions)
        for (uint32_t page = 0; page < region.pageCount; ++page) {
            auto read = std::make_shared<ReadDumpDataTask>(mHandle);
            read->mAddress = region.startAddress + page * static_cast<uint32_t>(kDumpPageSize);
            read->mDumpType = static_cast<uint8_t>(region.dumpType);
            read->mRegion = static_cast<uint8_t>(region.region);
            addTask(read);
        }
}

bool DazaruLogDumpControl::deliverFromWriter(BaseMessage& record, ApiRecordId recordId) {
    {
        std::unique_lock<std::recursive_mutex> lock(taskMutex(), std::defer_lock);
        while (!lock.try_lock()) {
            if (mWriterStop) return false;
            platform::sleepMs(1);
        }
        if (mWriterStop) return false;
        // Delivered under the lock, but the API record it ends is completed only after: the next
        // record, of any control, must not start on this thread while this control's lock is held
        // (the receive thread takes the two controls' locks the other way round).
        updateResult(record, kNoApiRecord);
    }
    const bool ends = record.status == EngineStatus::Success || record.status == EngineStatus::Fail ||
                      record.status == EngineStatus::Cancel;
    if (ends && recordId != kNoApiRecord && mApiScheduleListener)
        mApiScheduleListener->onScheduleComplete(mControlKey, recordId);
    return true;
}

bool DazaruLogDumpControl::writePage(const std::vector<uint8_t>& page) {
    const uint8_t dumpType = page[kDumpPageSize];
    std::ofstream& stream = dumpType == kMiniDump ? mMiniDumpFile : mExceptionLogFile;
    const std::string name = dumpFileName(dumpType, page[kDumpPageSize + 1], mTimeStamp);
    if (!stream.is_open()) {
        // Its open failed already: the stream stays failed until its region ends.
        if (stream.fail()) return false;
        stream.open(name, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!stream.is_open()) {
            log(", step = LogToFile, warning = cannot open " + name, 0);
            stream.setstate(std::ios::failbit);
            return false;
        }
    }
    if (stream.fail()) return false;
    stream.write(reinterpret_cast<const char*>(page.data()), static_cast<std::streamsize>(kDumpPageSize));
    if (stream.good()) return true;
    log(", step = LogToFile, warning = cannot write " + name, 0);
    return false;
}

void DazaruLogDumpControl::closeFiles() {
    for (std::ofstream* stream : {&mMiniDumpFile, &mExceptionLogFile}) {
        if (stream->is_open()) stream->close();
        stream->clear();
    }
}

bool DazaruLogDumpControl::LogToFile(DeviceState& device) {
    if (!mIsRunning || mWriterStop) {
        closeFiles();
        mWriterActive = false;
        return false;
    }
    std::vector<uint8_t> page;
    const auto stop = [this] { return mWriterStop.load() || !mIsRunning.load(); };
    if (!device.mDumpPageQueue.waitAndPopFor(page, kWriterWaitMs, stop)) return true;
    if (page.size() != kDumpPageRecordSize) return true;
    ++mRegionWrittenPages;
    ++mWrittenPages;
    uint32_t regionPages = 0;
    {
        std::lock_guard<std::mutex> lock(device.mDumpMutex);
        if (!device.mDumpInfoList.empty()) regionPages = device.mDumpInfoList.front().pageCount;
    }
    bool done = false;
    const uint8_t dumpType = page[kDumpPageSize];
    if (dumpType == kMiniDump || dumpType == kExceptionLogDump) {
        const std::string name = dumpFileName(dumpType, page[kDumpPageSize + 1], mTimeStamp);
        if (!writePage(page) && mFailedFile.empty()) mFailedFile = name;
        if (mRegionWrittenPages == regionPages) {
            std::ofstream& stream = dumpType == kMiniDump ? mMiniDumpFile : mExceptionLogFile;
            if (stream.is_open()) {
                stream.close();
                if (stream.fail() && mFailedFile.empty()) mFailedFile = name;
            }
            stream.clear();
            mRegionWrittenPages = 0;
            std::lock_guard<std::mutex> lock(device.mDumpMutex);
            if (!device.mDumpInfoList.empty()) device.mDumpInfoList.erase(device.mDumpInfoList.begin());
            done = device.mDumpInfoList.empty();
        }
    }
    if (done) mIsRunning = false;
    BaseMessage progress = dumpRecord(EngineStatus::Notify, pagesText(mWrittenPages, mTotalPages));
    if (!deliverFromWriter(progress, kNoApiRecord)) {
        closeFiles();
        mWriterActive = false;
        return false;
    }
    if (!done) return true;
    mWriterActive = false;
    // The last delivery: the next START may run inside it, on this thread.
    BaseMessage end = mFailedFile.empty()
                          ? dumpRecord(EngineStatus::Success, pagesText(mWrittenPages, mTotalPages))
                          : dumpRecord(EngineStatus::Fail, "write dump file fail: " + mFailedFile);
    deliverFromWriter(end, mStartRecord);
    return false;
}
