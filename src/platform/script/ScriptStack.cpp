#include "platform/script/ScriptStack.h"

#include <sys/mman.h>
#include <ucontext.h>

#include <cstddef>
#include <cstdint>
#include <exception>

#if defined(__SANITIZE_ADDRESS__)
#define VCRM_SCRIPT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VCRM_SCRIPT_ASAN 1
#endif
#endif
#ifdef VCRM_SCRIPT_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace vcrm::script {

namespace {

// Reserved address space, not memory: pages are committed as they are touched.
constexpr std::size_t kStackSize = std::size_t(256) << 20;
// Inaccessible pages at the low end, so that a miss of the checks faults
// instead of writing into whatever lies below.
constexpr std::size_t kGuardSize = std::size_t(64) << 10;
// Left free below the interpreter's floor for the host routines a script
// calls (dialogs, queries, the Stop window's event processing) and for the
// deepest statement and expression nesting between two checks.
constexpr std::ptrdiff_t kHostReserve = std::ptrdiff_t(16) << 20;
// Without a script stack: the stack the interpreter may use below its entry.
constexpr std::ptrdiff_t kFallbackUse = std::ptrdiff_t(2) << 20;
// After a deep run the pages below this much are given back to the system.
constexpr std::size_t kKeepCommitted = std::size_t(1) << 20;

struct ThreadStack
{
    char* mapping = nullptr;
    bool unavailable = false;
    bool active = false;

    ThreadStack() = default;
    ThreadStack(const ThreadStack&) = delete;
    ThreadStack& operator=(const ThreadStack&) = delete;
    ~ThreadStack();

    bool ensure()
    {
        if (mapping || unavailable)
            return mapping != nullptr;
        void* p = mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                       -1, 0);
        if (p == MAP_FAILED) {
            unavailable = true; // the interpreter keeps to the caller's stack
            return false;
        }
        mapping = static_cast<char*>(p);
        mprotect(mapping, kGuardSize, PROT_NONE);
        return true;
    }
    char* low() const { return mapping + kGuardSize; }
    char* high() const { return mapping + kStackSize; }
    bool contains(const char* p) const { return mapping && p >= low() && p < high(); }

    // Gives back the pages a deep run committed, keeping the top ones that
    // every run uses.
    void trim()
    {
        std::size_t length = std::size_t(high() - low()) - kKeepCommitted;
        madvise(low(), length, MADV_DONTNEED);
    }
};

thread_local ThreadStack t_stack;
thread_local const char* t_deepest = nullptr; // the lowest address a run reached
// Set once the thread's stack is gone. An engine destroyed later in the
// thread's exit (a static one, or one a plugin keeps) still frees its tree
// through runOnScriptStack and must then stay on the caller's stack. A flag
// of its own: stores to the dying ThreadStack itself may be dropped by the
// compiler, whose object's life ends with its destructor.
thread_local bool t_stackGone = false;

ThreadStack::~ThreadStack()
{
    t_stackGone = true;
    if (mapping)
        munmap(mapping, kStackSize);
}

struct Switch
{
    void (*work)(void*);
    void* context;
    std::exception_ptr error;
    void* callerSp = nullptr;
    void* scriptSp = nullptr;
#ifndef __x86_64__
    ucontext_t caller;
    ucontext_t callee;
#endif
#ifdef VCRM_SCRIPT_ASAN
    void* fakeStack = nullptr;
    const void* callerBottom = nullptr;
    std::size_t callerSize = 0;
#endif
};

// Runs the work on the script stack; no exception may leave that stack.
void runWork(Switch* s)
{
#ifdef VCRM_SCRIPT_ASAN
    __sanitizer_finish_switch_fiber(nullptr, &s->callerBottom, &s->callerSize);
#endif
    try {
        s->work(s->context);
    } catch (...) {
        s->error = std::current_exception();
    }
#ifdef VCRM_SCRIPT_ASAN
    __sanitizer_start_switch_fiber(nullptr, s->callerBottom, s->callerSize);
#endif
}

} // namespace

#ifdef __x86_64__

// A switch of stacks without the system calls of swapcontext (which saves
// and restores the signal mask): every host call of a script goes through
// here, so it must cost no more than a function call. Saves the registers
// the calling convention preserves on the current stack, stores the stack
// pointer in *save and resumes the stack at `load`.
extern "C" void vcrm_script_switch(void** save, void* load);
extern "C" [[noreturn]] void vcrm_script_entry(Switch* s);
extern "C" void vcrm_script_start();

asm(R"(
    .text
    .p2align 4
    .globl vcrm_script_switch
    .hidden vcrm_script_switch
    .type vcrm_script_switch, @function
vcrm_script_switch:
    .cfi_startproc
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .cfi_endproc
    .size vcrm_script_switch, .-vcrm_script_switch

    .p2align 4
    .globl vcrm_script_start
    .hidden vcrm_script_start
    .type vcrm_script_start, @function
vcrm_script_start:
    .cfi_startproc
    .cfi_undefined rip
    movq %r12, %rdi
    call vcrm_script_entry
    ud2
    .cfi_endproc
    .size vcrm_script_start, .-vcrm_script_start
)");

extern "C" void vcrm_script_entry(Switch* s)
{
    runWork(s);
    vcrm_script_switch(&s->scriptSp, s->callerSp);
    __builtin_unreachable();
}

namespace {

void switchAndRun(Switch& s, ThreadStack& t)
{
    // The frame vcrm_script_switch resumes: control words, r15..r12 (r12
    // carries the switch), rbx, rbp, then vcrm_script_start as the return
    // address; it starts 16-byte aligned, as a call would leave it.
    auto* frame = reinterpret_cast<std::uintptr_t*>(t.high()) - 10;
    unsigned mxcsr = 0;
    unsigned short fpuControl = 0;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(fpuControl));
    frame[0] = std::uintptr_t(mxcsr) | (std::uintptr_t(fpuControl) << 32);
    for (int i = 1; i <= 6; ++i)
        frame[i] = 0;
    frame[4] = reinterpret_cast<std::uintptr_t>(&s);
    frame[7] = reinterpret_cast<std::uintptr_t>(&vcrm_script_start);
    frame[8] = frame[9] = 0;
    vcrm_script_switch(&s.callerSp, frame);
}

} // namespace

#else

namespace {

void entry(unsigned low, unsigned high)
{
    runWork(reinterpret_cast<Switch*>((std::uintptr_t(high) << 32) | std::uintptr_t(low)));
    // returning resumes the caller through uc_link
}

void switchAndRun(Switch& s, ThreadStack& t)
{
    if (getcontext(&s.callee) != 0) {
        s.work(s.context);
        return;
    }
    s.callee.uc_stack.ss_sp = t.low();
    s.callee.uc_stack.ss_size = std::size_t(t.high() - t.low());
    s.callee.uc_link = &s.caller;
    const auto address = std::uintptr_t(&s);
    makecontext(&s.callee, reinterpret_cast<void (*)()>(entry), 2, unsigned(address & 0xffffffffU),
                unsigned(address >> 32));
    swapcontext(&s.caller, &s.callee);
}

} // namespace

#endif

void runOnScriptStack(void (*work)(void*), void* context)
{
    if (t_stackGone) {
        work(context);
        return;
    }
    ThreadStack& t = t_stack;
    if (t.active || !t.ensure()) {
        work(context);
        return;
    }
    Switch s{work, context, nullptr};
    t.active = true;
    t_deepest = t.high();
#ifdef VCRM_SCRIPT_ASAN
    __sanitizer_start_switch_fiber(&s.fakeStack, t.low(), std::size_t(t.high() - t.low()));
#endif
    switchAndRun(s, t);
#ifdef VCRM_SCRIPT_ASAN
    __sanitizer_finish_switch_fiber(s.fakeStack, nullptr, nullptr);
#endif
    t.active = false;
    if (t_deepest < t.high() - std::ptrdiff_t(kKeepCommitted))
        t.trim();
    if (s.error)
        std::rethrow_exception(s.error);
}

const char* scriptStackFloor(const char* here)
{
    const ThreadStack& t = t_stack;
    if (t.active && t.contains(here))
        return t.low() + kHostReserve;
    return here - kFallbackUse;
}

void noteScriptStackUse(const char* here)
{
    if (here < t_deepest)
        t_deepest = here;
}

} // namespace vcrm::script
