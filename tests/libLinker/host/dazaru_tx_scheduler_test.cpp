#include "libLinker/host/dazaru_tx_scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <thread>

#include "platform/time.h"
#include "tests/support/log_capture.h"

namespace {

constexpr uint16_t kHandle = 0x0100;

// Library waits: sleeps return at once; the lock timer's wait lasts whatever the test sets,
// so a test decides which armed timer can ever expire.
class TestClock : public platform::Clock {
public:
    int64_t monotonicTicks() override { return platform::systemClock().monotonicTicks(); }
    void sleepMs(int64_t) override {}
    std::chrono::nanoseconds realDuration(int64_t ms) override {
        return ms <= 0 ? std::chrono::nanoseconds(0) : std::chrono::nanoseconds(timerWaitNs.load());
    }
    std::atomic<int64_t> timerWaitNs{std::chrono::nanoseconds(std::chrono::hours(1)).count()};
    void expireQuickly() { timerWaitNs = std::chrono::nanoseconds(std::chrono::milliseconds(2)).count(); }
    void neverExpire() { timerWaitNs = std::chrono::nanoseconds(std::chrono::hours(1)).count(); }
};

class Offer : public ITxScheduledData {
public:
    Offer(std::string key, int priority, uint8_t tagByte) : key_(std::move(key)), priority_(priority), tag_(tagByte) {}
    std::vector<uint8_t> getData() override {
        ++dataCalls;
        if (empty) return {};
        return {tag_};
    }
    int getPriority() override { return priority_; }
    std::string getLockerKey() override { return key_; }
    void setPriority(int p) { priority_ = p; }
    std::atomic<int> dataCalls{0};
    bool empty = false;

private:
    std::string key_;
    std::atomic<int> priority_;
    uint8_t tag_;
};

class Listener : public ITxScheduleListener {
public:
    bool onScheduleUpdated(const std::vector<uint8_t> data) override {
        std::lock_guard<std::mutex> lock(mutex);
        sent.push_back(static_cast<char>(data.at(0)));
        return true;
    }
    void onScheduleTimeout(ITxScheduledData* item) override {
        {
            std::unique_lock<std::mutex> lock(mutex);
            timeouts.push_back(item);
            cv.notify_all();
        }
        if (onTimeout) onTimeout();
    }
    std::string sentText() {
        std::lock_guard<std::mutex> lock(mutex);
        return sent;
    }
    // Waits (bounded, only so a fault cannot hang the suite) for the n-th expiry report.
    bool waitTimeouts(size_t n) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(20), [&] { return timeouts.size() >= n; });
    }
    std::vector<ITxScheduledData*> timeoutItems() {
        std::lock_guard<std::mutex> lock(mutex);
        return timeouts;
    }
    std::function<void()> onTimeout;

private:
    std::mutex mutex;
    std::condition_variable cv;
    std::string sent;
    std::vector<ITxScheduledData*> timeouts;
};

class TxSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override { platform::setClock(&clock); }
    void TearDown() override {
        scheduler.reset();
        platform::setClock(nullptr);
    }
    void fresh() {
        scheduler.reset();
        listener = std::make_unique<Listener>();
        scheduler = std::make_unique<DazaruTxScheduler>(kHandle, listener.get());
    }
    std::string sent() { return listener->sentText(); }
    // Releases the current holder's lock; false when nothing holds it.
    bool releaseHolder() {
        ITxScheduledData* holder = scheduler->currentTxData();
        if (!holder) return false;
        scheduler->unlockScheduler(holder->getLockerKey());
        return true;
    }

    // Locks the scheduler with a blocker, queues many of each offer, then releases every lock
    // as soon as it is taken; returns the first n selections after the blocker.
    std::string selections(const std::vector<Offer*>& offers, int blockerPriority, size_t n) {
        fresh();
        Offer blocker("blocker", blockerPriority, '*');
        scheduler->scheduleData(&blocker);
        for (int i = 0; i < 40; ++i)
            for (Offer* o : offers) scheduler->scheduleData(o);
        while (sent().size() < n + 1 && releaseHolder()) {
        }
        scheduler->clear();
        return sent().substr(1, n);
    }

    TestClock clock;
    std::unique_ptr<Listener> listener = std::make_unique<Listener>();
    std::unique_ptr<DazaruTxScheduler> scheduler = std::make_unique<DazaruTxScheduler>(kHandle, listener.get());
};

}  // namespace

TEST_F(TxSchedulerTest, CreditsGiveTheWeightedSelectionPatterns) {
    Offer h("H", 0, 'H'), m("M", 1, 'M'), l("L", 2, 'L');
    struct Case {
        std::vector<Offer*> offers;
        std::string expected;
    };
    const Case cases[] = {
        {{&h, &m, &l}, "HHHHHHMHHHLHHMHHHHHH"},
        {{&h, &m}, "HHHHHHMHHHHHHMHHHHHH"},
        {{&h, &l}, "HHHHHHHHHHLHHHHHHHHH"},
        // High credit stays at 10 while High is empty, and Middle needs M >= H.
        {{&m, &l}, "LLLLLMLLLLLMLLLLLMLL"},
    };
    for (const auto& c : cases) EXPECT_EQ(selections(c.offers, 0, 20), c.expected);
}

TEST_F(TxSchedulerTest, ClearResetsCreditsSoSelectionStartsOver) {
    Offer h("H", 0, 'H'), m("M", 1, 'M'), l("L", 2, 'L');
    Offer blocker("blocker", 0, '*');
    scheduler->scheduleData(&blocker);
    for (int i = 0; i < 10; ++i) {
        scheduler->scheduleData(&h);
        scheduler->scheduleData(&m);
        scheduler->scheduleData(&l);
    }
    for (int i = 0; i < 6; ++i) releaseHolder();  // six High picks leave Middle credit 11 > High 10
    scheduler->clear();
    EXPECT_FALSE(scheduler->isLocked());
    // A lone High offer must go out at once (stale credits would starve it).
    Offer lone("lone", 0, 'X');
    scheduler->scheduleData(&lone);
    EXPECT_EQ(sent().back(), 'X');
    EXPECT_EQ(scheduler->currentTxData(), &lone);
}

TEST_F(TxSchedulerTest, HighOffersWaitForTheHolderToUnlockWithItsKey) {
    LogCapture capture(1);
    Offer a("KeyA", 0, 'A'), b("KeyB", 0, 'B'), c("KeyC", 0, 'C');
    scheduler->scheduleData(&a);
    scheduler->scheduleData(&b);
    scheduler->scheduleData(&c);
    EXPECT_EQ(sent(), "A");
    EXPECT_EQ(b.dataCalls, 0);

    scheduler->unlockScheduler("KeyB");  // wrong key: still locked
    EXPECT_EQ(sent(), "A");
    EXPECT_EQ(scheduler->currentTxData(), &a);

    scheduler->unlockScheduler("KeyA");
    EXPECT_EQ(sent(), "AB");
    EXPECT_TRUE(capture.contains("tag = DazaruTxScheduler(0x0100), step = mCurrentTxData.priority: High"));
    scheduler->unlockScheduler("KeyB");
    EXPECT_EQ(sent(), "ABC");
    scheduler->unlockScheduler("KeyC");
    EXPECT_FALSE(scheduler->isLocked());
    scheduler->unlockScheduler("KeyC");
    EXPECT_TRUE(capture.contains("tag = DazaruTxScheduler(0x0100), step = mCurrentTxData is null"));
}

TEST_F(TxSchedulerTest, HolderReofferingAtHighReleasesItsOwnLockButNotAtOtherPriorities) {
    // A holds the lock, B waits; A offers itself again at the given priority.
    const std::pair<int, std::string> cases[] = {{0, "AA"}, {1, "A"}, {2, "A"}};
    for (const auto& c : cases) {
        fresh();
        Offer a("KeyA", 0, 'A'), b("KeyB", 1, 'B');
        scheduler->scheduleData(&a);
        scheduler->scheduleData(&b);
        a.setPriority(c.first);
        scheduler->scheduleData(&a);
        EXPECT_EQ(sent(), c.second) << "re-offer at " << c.first;
        EXPECT_EQ(scheduler->currentTxData(), &a);
        scheduler->clear();
    }
}

TEST_F(TxSchedulerTest, LowOffersGoOutOneAfterAnotherWithoutLocking) {
    Offer a("A", 2, 'a'), b("B", 2, 'b'), c("C", 2, 'c');
    Offer blocker("blocker", 1, '*');
    scheduler->scheduleData(&blocker);
    scheduler->scheduleData(&a);
    scheduler->scheduleData(&b);
    scheduler->scheduleData(&c);
    EXPECT_EQ(sent(), "*");
    scheduler->unlockScheduler("blocker");
    EXPECT_EQ(sent(), "*abc");
    EXPECT_FALSE(scheduler->isLocked());
}

TEST_F(TxSchedulerTest, EmptyOffersAreDroppedAndNoneIsNeverQueued) {
    LogCapture capture(1);
    Offer none("N", 3, 'n');
    scheduler->scheduleData(&none);
    EXPECT_EQ(none.dataCalls, 0);
    Offer empty("E", 0, 'e');
    empty.empty = true;
    Offer next("X", 0, 'x');
    Offer blocker("blocker", 0, '*');
    scheduler->scheduleData(&blocker);
    scheduler->scheduleData(&empty);
    scheduler->scheduleData(&next);
    scheduler->unlockScheduler("blocker");
    EXPECT_EQ(sent(), "*x");
    EXPECT_EQ(empty.dataCalls, 1);
    EXPECT_TRUE(capture.contains("step = txData is null"));
    EXPECT_EQ(scheduler->currentTxData(), &next);
}

TEST_F(TxSchedulerTest, RemovedOfferIsNeverCalledAgainAndAHolderGivesUpTheLock) {
    Offer a("KeyA", 0, 'A'), b("KeyB", 0, 'B'), c("KeyC", 1, 'C');
    scheduler->scheduleData(&a);
    scheduler->scheduleData(&b);
    scheduler->scheduleData(&b);
    scheduler->scheduleData(&c);
    scheduler->removeScheduledData(&b);
    EXPECT_EQ(sent(), "A");
    scheduler->removeScheduledData(&a);  // the holder goes away: the next offer is served
    EXPECT_EQ(sent(), "AC");
    EXPECT_EQ(b.dataCalls, 0);
    scheduler->removeScheduledData(nullptr);
}

TEST_F(TxSchedulerTest, ExpiryReportsTheHolderServesTheNextAndKeepsRepeating) {
    Offer a("KeyA", 0, 'A'), b("KeyB", 1, 'B');
    clock.expireQuickly();
    scheduler->scheduleData(&a);
    scheduler->scheduleData(&b);
    // A never unlocks: its lock expires, the expiry names it, and B is served.
    ASSERT_TRUE(listener->waitTimeouts(1));
    EXPECT_EQ(listener->timeoutItems()[0], &a);
    // B holds the next lock and never unlocks either; nothing is queued after it, so the
    // following expiry reports B and the one after that reports no item.
    ASSERT_TRUE(listener->waitTimeouts(3));
    const auto items = listener->timeoutItems();
    EXPECT_EQ(items[1], &b);
    EXPECT_EQ(items[2], nullptr);
    EXPECT_EQ(sent(), "AB");
    EXPECT_FALSE(scheduler->isLocked());
    scheduler->clear();
}

TEST_F(TxSchedulerTest, WrongKeyKeepsTheLockAndItsTimerRunning) {
    Offer a("KeyA", 0, 'A'), b("KeyB", 0, 'B');
    clock.expireQuickly();
    scheduler->scheduleData(&a);
    scheduler->scheduleData(&b);
    scheduler->unlockScheduler("other");
    ASSERT_TRUE(listener->waitTimeouts(1));
    EXPECT_EQ(listener->timeoutItems()[0], &a);
    scheduler->clear();  // before the offers go away
}

// An unlock (by a thread that holds, say, its control's lock) while the expiry is blocked on
// that same lock must neither wait for the expiry nor be undone by it.
TEST_F(TxSchedulerTest, StoppingTheLockTimerNeverWaitsForABlockedExpiry) {
    Offer a("KeyA", 0, 'A'), b("KeyB", 0, 'B'), c("KeyC", 0, 'C');
    std::mutex controlMutex;
    std::promise<void> expiryStarted;
    std::atomic<bool> first{true};
    listener->onTimeout = [&] {
        if (!first.exchange(false)) return;
        expiryStarted.set_value();
        std::lock_guard<std::mutex> lock(controlMutex);
    };
    clock.expireQuickly();
    std::unique_lock<std::mutex> control(controlMutex);
    scheduler->scheduleData(&a);
    scheduler->scheduleData(&b);
    scheduler->scheduleData(&c);
    ASSERT_EQ(expiryStarted.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    clock.neverExpire();
    auto unlock = std::async(std::launch::async, [&] { scheduler->unlockScheduler("KeyA"); });
    ASSERT_EQ(unlock.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(sent(), "AB");
    control.unlock();
    EXPECT_EQ(scheduler->currentTxData(), &b);
    // The scheduler's end waits for the expiry it let go: by then that expiry has left B's
    // lock alone and served nothing (C would have gone out).
    scheduler.reset();
    EXPECT_EQ(sent(), "AB");
}

TEST_F(TxSchedulerTest, ConcurrentOffersUnlocksAndExpiriesAreSafe) {
    clock.expireQuickly();
    std::vector<std::unique_ptr<Offer>> offers;
    for (int i = 0; i < 6; ++i)
        offers.push_back(std::make_unique<Offer>("K" + std::to_string(i), i % 3, static_cast<uint8_t>('a' + i)));
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                Offer& o = *offers[(t * 2 + i) % offers.size()];
                scheduler->scheduleData(&o);
                scheduler->unlockScheduler(o.getLockerKey());
            }
        });
    }
    for (auto& th : threads) th.join();
    scheduler->clear();
    EXPECT_FALSE(scheduler->isLocked());
}
