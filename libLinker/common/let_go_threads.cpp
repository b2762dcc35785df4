#include "libLinker/common/let_go_threads.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <utility>
#include <vector>

namespace let_go_threads {

struct Token {
    bool ended = false;  // guarded by the registry's mutex
};

namespace {

constexpr auto kExitWait = std::chrono::seconds(5);

struct Adopted {
    std::thread thread;
    std::shared_ptr<Token> token;
};

// Never destroyed: it is used while the process exits.
struct Registry {
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<Adopted> threads;
    bool waitRegistered = false;
};

Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

void waitAtExit() {
    Registry& r = registry();
    std::vector<Adopted> threads;
    {
        std::unique_lock<std::mutex> lock(r.mutex);
        const auto deadline = std::chrono::steady_clock::now() + kExitWait;
        r.ended.wait_until(lock, deadline, [&] {
            for (const Adopted& a : r.threads)
                if (!a.token->ended) return false;
            return true;
        });
        threads = std::move(r.threads);
        r.threads.clear();
    }
    // Not joined: a thread's own exit may need a lock of the runtime that the exiting process
    // holds now. Its function has ended (or it is blocked for good); what is left is its
    // runtime's epilogue.
    for (Adopted& a : threads) a.thread.detach();
}

}  // namespace

std::shared_ptr<Token> makeToken() { return std::make_shared<Token>(); }

ThreadEnd::ThreadEnd(std::shared_ptr<Token> token) : mToken(std::move(token)) {}

ThreadEnd::~ThreadEnd() {
    if (!mToken) return;
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        mToken->ended = true;
    }
    r.ended.notify_all();
}

void adopt(std::thread&& thread, std::shared_ptr<Token> token) {
    if (!thread.joinable()) return;
    Registry& r = registry();
    bool registerWait = false;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // Threads that ended since are joined here, so the list stays short.
        for (auto it = r.threads.begin(); it != r.threads.end();) {
            if (it->token->ended && it->thread.get_id() != std::this_thread::get_id()) {
                it->thread.join();
                it = r.threads.erase(it);
            } else {
                ++it;
            }
        }
        r.threads.push_back(Adopted{std::move(thread), std::move(token)});
        registerWait = !r.waitRegistered;
        r.waitRegistered = true;
    }
    if (registerWait) std::atexit(&waitAtExit);
}

}  // namespace let_go_threads
