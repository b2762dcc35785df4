#pragma once
#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/api_record.h"
#include "engine/common_control.h"

class DeviceState;

// Pulls a device's mini dumps and exception logs into files in the current directory, one per
// region, and asks a device to dump (API ids 105 and 106). The page reads hand their pages to
// a writer thread of the control's own, which reports each page and ends the START record
// once the last file is closed.
//
// Threads: the handlers run under the control's mutex; the writer takes that mutex to deliver
// and gives up waiting for it when it is told to stop, so a stop-and-join from a handler never
// waits for a writer that waits for the handler. The writer is never joined from its own
// thread: the next START may run there, from the callback of the previous START's end.
class DazaruLogDumpControl : public DazaruCommonControl {
public:
    DazaruLogDumpControl(uint16_t handle, IApiScheduleListener* listener, std::shared_ptr<AbstractHost> host);
    ~DazaruLogDumpControl() override;
    // Its frames are answers only: indications are left to the other controls.
    bool isNotifyFromDevice(const std::vector<uint8_t>& frame) override;
    bool execApi(ApiInfo info) override;
    // A failed or timed-out command ends the dump: the writer closes its files and ends.
    void stopOnFail() override;
    void destroy() override;

    bool DoStartDump(const ApiInfo& info);
    bool DoTriggerLogDump(const ApiInfo& info);
    // The address task's completion: the page reads of every region, and the writer.
    void startDumpWriter();

    // Whether a writer thread is alive, from its start to its last step.
    bool writerActive() const { return mWriterActive.load(); }

    std::atomic<bool> mIsRunning{false};
    std::thread mWriterThread;
    std::ofstream mMiniDumpFile;
    std::ofstream mExceptionLogFile;
    std::string mTimeStamp;
    std::atomic<uint32_t> mTotalPages{0};
    std::atomic<uint32_t> mWrittenPages{0};
    uint32_t mRegionWrittenPages = 0;

private:
    // The writer's body: one page a call while the dump runs; false once it has ended.
    bool LogToFile(DeviceState& device);
    // Writes one page record into the file of its type and region; false when that failed.
    bool writePage(const std::vector<uint8_t>& page);
    // Ends the current dump's writer: joined, or detached when it is this thread. Closes the files.
    void stopWriter();
    void closeFiles();
    // Delivers a record of this dump from the writer; false when the writer was told to stop
    // before it got the control's lock.
    bool deliverFromWriter(BaseMessage& record, ApiRecordId recordId);
    // Ends the START record.
    void endDump(int32_t status, const std::string& message);

    // Told to the writer by a stop: give up, deliver nothing more.
    std::atomic<bool> mWriterStop{false};
    std::atomic<bool> mWriterActive{false};
    // The START record the dump belongs to: its page reads are filed under it, its end ends it.
    ApiRecordId mStartRecord = kNoApiRecord;
    // The first file of the dump that could not be opened or written.
    std::string mFailedFile;
};
