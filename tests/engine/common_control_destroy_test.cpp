// Controls going away while frames keep arriving and their offers wait in the Tx scheduler.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/engine/control_test_support.h"

namespace ctltest {
namespace {

class ControlDestroyTest : public ControlSimFixture {};

TEST_F(ControlDestroyTest, DestroyedControlsAreNeverCalledAgain) {
    // The holder keeps the Tx scheduler locked with a High command that is not answered yet, so
    // the victims' offers queue up behind it.
    auto holder = std::make_shared<TestControl>(kHandle, &listener, host);
    holder->setHandle(kHandle, "DazaruHolderControl");
    holder->mControlKey = "HolderKey";
    holder->init();
    for (uint16_t id = 0x7A00; id < 0x7A10; ++id) sim::answerAtOnce(*dev, id);

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        dev->clearRecords();
        holder->addTask(std::make_shared<TestTask>(kHandle, "Hold", makePackets(kHandle, 0x7B00, 1), false));
        ASSERT_TRUE(waitCommands(1));
        ASSERT_TRUE(host->getTxScheduler().isLocked());

        control->SLINDING_WINDOW_COUNT = 4;
        control->addTask(std::make_shared<TestTask>(kHandle, "Victim", makePackets(kHandle, 0x7A00, 16)));
        EXPECT_EQ(windowNames().size(), 4u);  // offered, not sent: the holder has the link
        // Indications keep coming while the victim goes.
        for (int i = 0; i < 20; ++i)
            dev->queueFrame(0x00, sim::frame::vove(0x05, 0x5D, 0x1300, {static_cast<uint8_t>(i)}));
        std::this_thread::sleep_for(std::chrono::microseconds(300 * round));
        control->destroy();
        control.reset();

        // The holder lets go: the scheduler serves what is queued, and the victim's offers are gone.
        dev->answer(dev->commands()[0], 0, {});
        ASSERT_TRUE(eventually([&] { return !holder->getCurrentTask(); }));
        ASSERT_TRUE(eventually([&] { return !host->getTxScheduler().isLocked(); }));
        EXPECT_EQ(dev->commands().size(), 1u);  // nothing of the victim was sent
        EXPECT_EQ(host->getDataListenerMgr().listenerCount(), 1u);

        control = makeControl();
    }
    holder->destroy();
}

TEST_F(ControlDestroyTest, ReleasingTheLastReferenceWhileFramesAreHandled) {
    sim::answerAtOnce(*dev, 0x7C00);
    for (int round = 0; round < 20; ++round) {
        control->SLINDING_WINDOW_COUNT = 4;
        control->addTask(std::make_shared<TestTask>(kHandle, "Busy", makePackets(kHandle, 0x7C00, 1)));
        for (int i = 0; i < 10; ++i) dev->queueFrame(0x00, sim::frame::vove(0x05, 0x5D, 0x1301, {1, 2, 3}));
        std::this_thread::sleep_for(std::chrono::microseconds(100 * round));
        // No destroy first: the destructor alone must unregister and withdraw.
        control.reset();
        EXPECT_TRUE(eventually([&] { return host->getDataListenerMgr().listenerCount() == 0; }));
        control = makeControl();
    }
}

}  // namespace
}  // namespace ctltest
