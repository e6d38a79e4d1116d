// Reset entry: brings the core from reset to main. On the device, also the
// debugger console: the C runtime's putchar and _exit over semihosting.
#include <errno.h>
#include <stddef.h>
#include <stdlib.h>

#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"
#include "hw_access.h"

#pragma weak __mpu_init

namespace {
constexpr uint32_t kScbCpacr = 0xE000ED88u;
constexpr uint32_t kCpacrFullFpuAccess = 0x00F00000u;  // CP10 and CP11: full access

void enableFpu()
{
    HW_WR_REG32_RAW(kScbCpacr, HW_RD_REG32_RAW(kScbCpacr) | kCpacrFullFpuAccess);
    Cpu_dsb();
    Cpu_isb();
}
}  // namespace

#if defined(KIT_SIM)

// The program's own main, renamed by the simulation build.
extern "C" int kit_program_main(int argc, char **argv) __attribute__((weak));

// On the simulated core the reset has loaded the main stack pointer from
// word 0 of the vector table, and the host's loader has zeroed .bss and
// initialised data and constructors when the program started.
extern "C" void _c_int00(void)
{
    enableFpu();
    if (__mpu_init != nullptr) {
        __mpu_init();
    }
    if (kit_program_main != nullptr) {
        (void)kit_program_main(0, nullptr);
    }
    exit(1);
}

#else

extern "C" {
extern uint32_t __bss_start__[];
extern uint32_t __bss_end__[];
extern uint8_t __heap_start[];
extern uint8_t __heap_end[];
void __libc_init_array(void);
// The C library's file calls over semihosting, linked only into programs that
// use files on the host (fopen and the like).
void initialise_monitor_handles(void) __attribute__((weak));
int _system_pre_init(void);
[[noreturn]] void kit_boot_continue(void);
}
// The program's main, called with no arguments as the device's start-up does.
extern "C" int kit_main(int argc, char **argv) __asm__("main");

// The C runtime's start files are not linked: the constructor tables alone
// drive initialisation, so the legacy init and fini hooks are empty.
extern "C" void _init(void) {}
extern "C" void _fini(void) {}

extern "C" int _system_pre_init(void)
{
    uint8_t *start = reinterpret_cast<uint8_t *>(__bss_start__);
    uint8_t *stop = reinterpret_cast<uint8_t *>(__bss_end__);
    __builtin_memset(start, 0, static_cast<size_t>(stop - start));
    return 1;
}

extern "C" [[noreturn]] void kit_boot_continue(void)
{
    enableFpu();
    if (__mpu_init != nullptr) {
        __mpu_init();
    }
    if (_system_pre_init() != 0) {
        // The image is loaded into RAM as linked: data needs no copy; the
        // host files (semihosting, when linked) and constructors are set up here.
        if (initialise_monitor_handles != nullptr) {
            initialise_monitor_handles();
        }
        __libc_init_array();
    }
    (void)kit_main(0, nullptr);
    exit(1);
}

// --- the debugger console -----------------------------------------------------
//
// Semihosting: a breakpoint 0xAB that the debugger (or an emulator) serves.
// With no debugger attached the breakpoint escalates to a hard fault, whose
// handler skips it (faulthandlers.cpp): the call then fails and the output
// goes nowhere. Text is written a line at a time, as the C library's
// line-buffered console did; its stdio (buffers, heap, file table) is not
// linked for it.

namespace {

constexpr uint32_t kSysWrite0 = 0x04u;
constexpr uint32_t kSysExit = 0x18u;
constexpr uint32_t kSysExitExtended = 0x20u;
constexpr uint32_t kApplicationExit = 0x20026u;
constexpr uint32_t kRunTimeError = 0x20023u;

uint32_t semihost(uint32_t operation, const void *argument)
{
    register uint32_t r0 __asm__("r0") = operation;
    register const void *r1 __asm__("r1") = argument;
    __asm__ volatile("bkpt 0xAB" : "+r"(r0) : "r"(r1) : "memory");
    return r0;
}

char gConsoleLine[81];
uint32_t gConsoleFill = 0u;

void consoleFlush()
{
    if (gConsoleFill != 0u) {
        gConsoleLine[gConsoleFill] = '\0';
        (void)semihost(kSysWrite0, gConsoleLine);
        gConsoleFill = 0u;
    }
}

}  // namespace

extern "C" int putchar(int c)
{
    const char ch = static_cast<char>(c);
    if (ch != '\0') {  // the console call ends its text at a NUL
        gConsoleLine[gConsoleFill++] = ch;
    }
    if (ch == '\n' || gConsoleFill == sizeof gConsoleLine - 1u) {
        consoleFlush();
    }
    return static_cast<unsigned char>(c);
}

// The end of exit: the debugger is told the status (an extended exit with the
// code, else success or a run-time error); with none attached, the core stops here.
extern "C" [[noreturn]] void _exit(int status)
{
    consoleFlush();
    const uint32_t block[2] = {kApplicationExit, static_cast<uint32_t>(status)};
    (void)semihost(kSysExitExtended, block);
    (void)semihost(kSysExit, reinterpret_cast<const void *>(status == 0 ? kApplicationExit : kRunTimeError));
    for (;;) {
        Cpu_haltPoint(CPU_HALT_FAULT, "exit");
    }
}

// The C runtime's heap: the image's heap section, never beyond (buffers may
// follow it). Weak: the C library's host-file calls, when a program links
// them, bring their own.
extern "C" __attribute__((weak)) void *_sbrk(ptrdiff_t increment)
{
    static uint8_t *heapBreak = __heap_start;
    if ((increment >= 0 && increment > __heap_end - heapBreak) ||
        (increment < 0 && -increment > heapBreak - __heap_start)) {
        errno = ENOMEM;
        return reinterpret_cast<void *>(-1);
    }
    uint8_t *previous = heapBreak;
    heapBreak += increment;
    return previous;
}

extern "C" __attribute__((naked, noreturn)) void _c_int00(void)
{
    __asm volatile(
        "ldr r0, =__STACK_END\n"
        "msr msp, r0\n"
        "b kit_boot_continue\n");
}

#endif
