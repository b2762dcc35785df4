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

void joinAtExit() {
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
    for (Adopted& a : threads) {
        bool ended;
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            ended = a.token->ended;
        }
        // One still blocked is left as it is rather than holding the exit for ever.
        if (ended && a.thread.get_id() != std::this_thread::get_id())
            a.thread.join();
        else
            a.thread.detach();
    }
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
    if (registerWait) std::atexit(&joinAtExit);
}

}  // namespace let_go_threads
