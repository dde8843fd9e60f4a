// The coroutine library types the timed tasks use, under one name whichever C++ library the
// build has: the standard <coroutine>, or the experimental header of a library that predates it
// (the browser build's). The compiler finds the promise machinery in either namespace by itself.
#pragma once

#if __has_include(<coroutine>)
#include <coroutine>

namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace engine::coro
#else
#include <experimental/coroutine>

// The compiler warns at every coroutine that it found the experimental traits; in this build
// that is the only place they can come from, so the warning is turned off for the files that
// use tasks.
#if defined(__clang__)
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif

namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace engine::coro
#endif
