// The screens' coroutines: a screen reads as one straight procedure, and each
// of its waits is a co_await that hands control back to the host's loop, which
// pumps the platform and resumes the screen (flow/program.h). A task starts
// when it is awaited; its frame goes with the Task that holds it, so that
// destroying the outermost task ends every screen inside it.
//
// Tasks pass control through the host's loop, never by resuming one another
// on the stack: a task that starts another, or ends, leaves the next one to
// run in the Suspension, and the loop (RunSteps) resumes it. That keeps the
// stack one coroutine deep without tail calls, which Clang 14's wasm lacks.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <type_traits>
#include <utility>

// GCC and newer Clangs have <coroutine>; Clang 14's libc++ (Debian 12's
// emscripten) only the experimental one.
#if __has_include(<coroutine>)
#include <coroutine>
namespace br::co {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace br::co
#else
#include <experimental/coroutine>
namespace br::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace br::co
#endif

namespace br {

// What the screens wait for when they hand control back.
struct Suspension {
  enum class Kind : uint8_t {
    Pump,         // one pump of the platform, with the ms still to wait
    HiScoreLock,  // the best list's lock, which the page grants later
    Run,          // no wait: `resume` runs next (a task started or ended)
    Ended,        // the outermost task has ended
  };
  Kind kind = Kind::Pump;
  int32_t ms_left = 0;
  co::coroutine_handle<> resume;  // the innermost screen, suspended
};

template <typename T = void>
class Task;

namespace task_detail {

struct PromiseBase {
  co::coroutine_handle<> continuation;
  Suspension* suspension = nullptr;  // shared by every task of one host
  std::exception_ptr error;

  co::suspend_always initial_suspend() noexcept { return {}; }
  struct FinalAwait {
    bool await_ready() noexcept { return false; }
    template <typename P>
    void await_suspend(co::coroutine_handle<P> h) noexcept {
      PromiseBase& p = h.promise();
      if (p.continuation)
        *p.suspension = {Suspension::Kind::Run, 0, p.continuation};
      else
        *p.suspension = {Suspension::Kind::Ended, 0, {}};
    }
    void await_resume() noexcept {}
  };
  FinalAwait final_suspend() noexcept { return {}; }
  // A fault deep inside (a journal that stops) goes up through the awaiting
  // tasks to the host as an exception, after each frame has ended.
  void unhandled_exception() noexcept { error = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase {
  T value{};
  Task<T> get_return_object() noexcept;
  void return_value(T v) noexcept { value = std::move(v); }
};

template <>
struct Promise<void> : PromiseBase {
  Task<void> get_return_object() noexcept;
  void return_void() noexcept {}
};

}  // namespace task_detail

template <typename T>
class [[nodiscard]] Task {
 public:
  using promise_type = task_detail::Promise<T>;
  using Handle = co::coroutine_handle<promise_type>;

  Task() = default;  // holds no coroutine
  explicit Task(Handle h) : h_(h) {}
  Task(Task&& other) noexcept : h_(std::exchange(other.h_, {})) {}
  Task& operator=(Task&& other) noexcept {
    if (this != &other) {
      if (h_) h_.destroy();
      h_ = std::exchange(other.h_, {});
    }
    return *this;
  }
  Task(const Task&) = delete;
  Task& operator=(const Task&) = delete;
  ~Task() {
    if (h_) h_.destroy();
  }

  // Awaited by another task: runs in its place, then resumes it.
  bool await_ready() const noexcept { return false; }
  template <typename P>
  void await_suspend(co::coroutine_handle<P> parent) noexcept {
    h_.promise().continuation = parent;
    h_.promise().suspension = parent.promise().suspension;
    *h_.promise().suspension = {Suspension::Kind::Run, 0, h_};
  }
  T await_resume() {
    if (h_.promise().error) std::rethrow_exception(h_.promise().error);
    if constexpr (!std::is_void_v<T>) return std::move(h_.promise().value);
  }

  // The outermost task, run by the host: `suspension` tells it where the
  // screens stand whenever they hand control back.
  void StartAt(Suspension& suspension) {
    h_.promise().suspension = &suspension;
    suspension = {Suspension::Kind::Run, 0, h_};
  }
  bool Done() const { return h_.done(); }
  // After Done: the fault that ended it, if any.
  void RethrowError() const {
    if (h_.promise().error) std::rethrow_exception(h_.promise().error);
  }

 private:
  Handle h_{};
};

namespace task_detail {
template <typename T>
Task<T> Promise<T>::get_return_object() noexcept {
  return Task<T>(co::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Task<void> Promise<void>::get_return_object() noexcept {
  return Task<void>(co::coroutine_handle<Promise<void>>::from_promise(*this));
}
}  // namespace task_detail

// co_await Suspend{kind, ms_left}: hands control to the host, which resumes
// the screen once it has pumped (or the lock is held).
struct Suspend {
  Suspension::Kind kind;
  int32_t ms_left = 0;

  bool await_ready() const noexcept { return false; }
  template <typename P>
  void await_suspend(co::coroutine_handle<P> h) const noexcept {
    *h.promise().suspension = {kind, ms_left, h};
  }
  void await_resume() const noexcept {}
};

// Resumes the tasks from `waiting` until they wait for the host (a pump, the
// lock): true; or until the outermost one has ended: false, or the fault
// that ended it, thrown.
template <typename T>
bool RunSteps(Task<T>& outermost, Suspension& waiting) {
  do {
    co::coroutine_handle<> next = waiting.resume;
    waiting = {Suspension::Kind::Ended, 0, {}};
    next.resume();
  } while (waiting.kind == Suspension::Kind::Run);
  if (waiting.kind != Suspension::Kind::Ended) return true;
  outermost.RethrowError();
  return false;
}

}  // namespace br
