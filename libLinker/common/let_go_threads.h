#pragma once
#include <memory>
#include <thread>

// Threads the library lets go instead of joining: a stop from inside the thread itself, or one
// that must not wait for a task blocked on a lock the stopper holds. Such a thread runs on a
// little after it was let go, and the process must not end meanwhile: once main returns the
// static objects are destroyed, and on Windows the threads left are then killed wherever they
// are, possibly holding the heap's lock, which faults or hangs the exit. The first thread let go
// makes the process's exit wait until every one of them has ended; the wait is bounded, so a
// thread blocked for good cannot hold the exit up.
namespace let_go_threads {

// Shared by a thread and its owner: whether the thread's function has ended.
struct Token;
std::shared_ptr<Token> makeToken();

// Constructed first in the thread's function and destroyed last in it, after everything the
// function held has been released: marks the function's end.
class ThreadEnd {
public:
    explicit ThreadEnd(std::shared_ptr<Token> token);
    ~ThreadEnd();
    ThreadEnd(const ThreadEnd&) = delete;
    ThreadEnd& operator=(const ThreadEnd&) = delete;

private:
    std::shared_ptr<Token> mToken;
};

// Takes the thread over in place of detaching it; the thread's function holds a ThreadEnd on
// the token.
void adopt(std::thread&& thread, std::shared_ptr<Token> token);

}  // namespace let_go_threads
