#pragma once

#include <type_traits>

namespace vcrm::script {

// Runs the compiler and the interpreter on a stack of their own, large enough
// for the nesting and recursion the language allows (kMaxCallDepth calls,
// statements and expressions as deep as the compiler accepts), whatever stack
// the host calls from. The stack is reserved once per thread and its pages
// are committed only as they are used; the work stays on the calling thread,
// so host objects are reached from the thread that owns them.
//
// The work runs to completion before the call returns; an exception it throws
// is thrown again on the caller's stack. A call made while already on the
// script stack (a host routine that runs another script) runs in place.
void runOnScriptStack(void (*work)(void*), void* context);

template <class Work>
void onScriptStack(Work&& work)
{
    using W = std::remove_reference_t<Work>;
    runOnScriptStack([](void* w) { (*static_cast<W*>(w))(); }, &work);
}

// The lowest stack address the interpreter may reach before it reports a
// stack overflow; what lies below is left for the host routines a script
// calls. `here` is an address on the current stack.
const char* scriptStackFloor(const char* here);

// Records how deep the current run went (pages below are given back after it).
void noteScriptStackUse(const char* here);

// Script calls nested deeper than this stop with a stack overflow.
inline constexpr int kMaxCallDepth = 20000;

} // namespace vcrm::script
