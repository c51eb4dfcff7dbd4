// The interpreter lock released around native work and taken back, also on a thread that the
// interpreter ends because it is exiting.
#pragma once

#include <Python.h>

#include <cxxabi.h>

namespace tarnwick {

// Blocks the calling thread for good, with every signal blocked so that they go to threads that
// can handle them. The process ends it when it exits.
[[noreturn]] void park_thread() noexcept;

// f(), a call into the interpreter from native code. Once the interpreter finalizes, a thread
// other than the finalizing one that asks for the lock is ended: interpreters before 3.14 call
// pthread_exit, whose forced unwind would run our destructors without the lock and reach frames
// that must not throw (the C++ runtime then aborts the process). Such a thread is parked here
// instead, as newer interpreters park it themselves.
template <class F> decltype(auto) parked_when_ended(F &&f) {
    try {
        return f();
    } catch (abi::__forced_unwind &) {
        park_thread();
    }
}

// Makes the module's functions park a thread that the exiting interpreter ends while it runs
// Python code called from them (a generator being read, an item's __eq__): its forced unwind,
// a foreign exception, comes up to the function's call, whose exception translation would
// otherwise crash on it. Called at module start-up.
void park_threads_ended_in_calls();

// Takes the interpreter lock back for `state`, parking the thread when the interpreter ends it.
inline void take_interpreter_back(PyThreadState *state) noexcept {
    parked_when_ended([state] { PyEval_RestoreThread(state); });
}

// Holds the interpreter lock released for its lifetime; `Reacquired` takes it back for a short
// Python call inside that region.
class ReleasedInterpreter {
  public:
    ReleasedInterpreter() noexcept : state_(PyEval_SaveThread()) {}
    ~ReleasedInterpreter() { take_interpreter_back(state_); }
    ReleasedInterpreter(const ReleasedInterpreter &) = delete;
    ReleasedInterpreter &operator=(const ReleasedInterpreter &) = delete;

    class Reacquired {
      public:
        explicit Reacquired(ReleasedInterpreter &outer) noexcept : outer_(outer) {
            take_interpreter_back(outer_.state_);
        }
        ~Reacquired() { outer_.state_ = PyEval_SaveThread(); }
        Reacquired(const Reacquired &) = delete;
        Reacquired &operator=(const Reacquired &) = delete;

      private:
        ReleasedInterpreter &outer_;
    };

  private:
    PyThreadState *state_;
};

} // namespace tarnwick
