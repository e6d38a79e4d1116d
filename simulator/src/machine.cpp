#include "sim/machine.h"

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <sys/personality.h>
#include <ucontext.h>
#include <unistd.h>

#include "sim/models.h"
#include "sim/report.h"

// Bounds of the loaded executable, from the host linker.
extern "C" char __executable_start[];
extern "C" char etext[];
extern "C" char end[];

namespace sim {

namespace {

constexpr size_t kPage = 4096;

uint8_t *map_fixed(uint32_t addr, size_t size, int prot, int flags, int fd, const char *what)
{
    void *p = mmap(reinterpret_cast<void *>(static_cast<uintptr_t>(addr)), size, prot,
                   flags | MAP_FIXED_NOREPLACE, fd, 0);
    if (p == MAP_FAILED || p != reinterpret_cast<void *>(static_cast<uintptr_t>(addr))) {
        fail(Outcome::kUsage, "cannot map %s at 0x%08" PRIX32 " (%s)", what, addr, std::strerror(errno));
    }
    return static_cast<uint8_t *>(p);
}

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a load first reads its shadow byte, and for device
// addresses that byte lies in the shadow gap: the fault names the shadow
// address. The accessed address is the register that maps onto it.
constexpr uintptr_t kShadowOffset = 0x7FFF8000u;
uintptr_t accessed_address(uintptr_t fault, const void *uc)
{
    if (fault < kShadowOffset || fault >= kShadowOffset + (uintptr_t{1} << 29)) {
        return fault;
    }
    const auto *context = static_cast<const ucontext_t *>(uc);
    for (greg_t r : context->uc_mcontext.gregs) {
        uintptr_t v = static_cast<uintptr_t>(r);
        if (v <= 0xFFFFFFFFu && (v >> 3) + kShadowOffset == fault) {
            return v;
        }
    }
    return (fault - kShadowOffset) << 3;
}
#else
uintptr_t accessed_address(uintptr_t fault, const void *) { return fault; }
#endif

// A direct dereference of a register address (or any other address the
// simulator does not back with memory) lands here.
void on_segv(int, siginfo_t *info, void *uc)
{
    uintptr_t addr = accessed_address(reinterpret_cast<uintptr_t>(info->si_addr), uc);
    char text[256];
    int n;
    if (addr <= 0xFFFFFFFFu) {
        const uint32_t a = static_cast<uint32_t>(addr);
        if (a >= kStackAreaBase && a < kStackAreaEnd) {
            n = std::snprintf(text, sizeof text, "sim: stack overflow of the simulated core (guard page at 0x%08" PRIX32 ")\n", a);
            (void)!write(STDERR_FILENO, text, static_cast<size_t>(n));
            _exit(static_cast<int>(Outcome::kFault));
        } else {
            n = std::snprintf(text, sizeof text,
                              "sim: direct access to address 0x%08" PRIX32 " (%s): device registers are reached only through the register-access helpers\n",
                              a, Machine::instance().bus().describe(a).c_str());
        }
        (void)!write(STDERR_FILENO, text, static_cast<size_t>(n));
        _exit(static_cast<int>(Outcome::kDirectAccess));
    }
    n = std::snprintf(text, sizeof text, "sim: segmentation fault at host address %p\n", info->si_addr);
    (void)!write(STDERR_FILENO, text, static_cast<size_t>(n));
    _exit(static_cast<int>(Outcome::kFault));
}

void install_fault_reporting()
{
    static uint8_t alt_stack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = alt_stack;
    ss.ss_size = sizeof alt_stack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_sigaction = on_segv;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGSEGV, &sa, nullptr);
    sigaction(SIGBUS, &sa, nullptr);
}

}  // namespace

// The device's memories sit at fixed addresses below 4 GiB, where the host's
// address-space randomisation may otherwise place the program break (it is
// randomised over a whole gigabyte after the image). A simulation process
// therefore runs without randomisation: it starts itself again once with it
// turned off, before anything else runs. This also keeps host addresses the
// same from run to run.
__attribute__((constructor(101))) void run_without_address_randomisation(int, char **argv, char **envp)
{
    const int persona = personality(0xFFFFFFFF);
    if (persona == -1 || (persona & ADDR_NO_RANDOMIZE) != 0 || argv == nullptr) {
        return;
    }
    if (personality(static_cast<unsigned long>(persona) | ADDR_NO_RANDOMIZE) == -1) {
        return;
    }
    execve("/proc/self/exe", argv, envp);
    // If the new image cannot start, run on: fixed mappings report any clash.
}

Machine &Machine::instance()
{
    // Never destroyed: firmware may run until the process exits.
    static Machine *machine = new Machine();
    return *machine;
}

Machine::Machine() : systick_(scs_)
{
    map_memories();
    bus_.map_device(kScsBase, kScsSize, scs_);
    bus_.map_device(kSysTickBase, kSysTickSize, systick_);
    bus_.set_interrupt_sink(&scs_);
    bus_.signal("system.reset_request").watch(on_reset_request, this);
    install_models(*this);
    install_fault_reporting();
    reset();
}

void Machine::map_memories()
{
    // Local RAM and its bus alias share one store.
    int fd = memfd_create("local-ram", 0);
    if (fd < 0 || ftruncate(fd, kLocalRamSize) != 0) {
        fail(Outcome::kUsage, "cannot create the local RAM store (%s)", std::strerror(errno));
    }
    uint8_t *ram = map_fixed(kLocalRamBase, kLocalRamSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, "local RAM");
    uint8_t *alias = map_fixed(kLocalRamAliasBase, kLocalRamSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, "local RAM alias");
    close(fd);
    // Bus masters (DMA) see local RAM only at its bus window.
    bus_.map_memory(kLocalRamBase, kLocalRamSize, ram, "local RAM", Bus::View::kCpuOnly);
    bus_.map_memory(kLocalRamAliasBase, kLocalRamSize, alias, "local RAM (bus alias)");

    // The firmware image itself (code, constants, data, bss) is memory too,
    // so bus masters reach firmware globals.
    uintptr_t start = reinterpret_cast<uintptr_t>(__executable_start) & ~(kPage - 1);
    uintptr_t stop = (reinterpret_cast<uintptr_t>(end) + kPage - 1) & ~(kPage - 1);
    if (stop > 0xFFFFFFFFu) {
        fail(Outcome::kUsage, "the firmware image does not lie below 4 GiB (link it with the simulation build's flags)");
    }
    bus_.map_memory(static_cast<uint32_t>(start), static_cast<uint32_t>(stop - start),
                    reinterpret_cast<uint8_t *>(start), "firmware image");
}

uint8_t *Machine::map_stack(uint32_t top, uint32_t size, const char *name)
{
    if (top > kStackAreaEnd || top - size - kPage < kStackAreaBase || (top % kPage) != 0 || (size % kPage) != 0) {
        fail(Outcome::kModelError, "stack %s at 0x%08" PRIX32 " lies outside the stack area", name, top);
    }
    uint8_t *guard = map_fixed(top - size - static_cast<uint32_t>(kPage), size + kPage, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, name);
    mprotect(guard, kPage, PROT_NONE);
    uint8_t *base = guard + kPage;
    bus_.map_memory(top - size, size, base, name);
    return base;
}

uint8_t *Machine::map_device_memory(uint32_t base, uint32_t size, const char *name)
{
    if ((base % kPage) != 0 || (size % kPage) != 0) {
        fail(Outcome::kModelError, "%s: memory at 0x%08" PRIX32 " is not page aligned", name, base);
    }
    uint8_t *host = map_fixed(base, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, name);
    bus_.map_memory(base, size, host, name);
    return host;
}

bool Machine::is_code(uint32_t addr) const
{
    return addr >= reinterpret_cast<uintptr_t>(__executable_start) && addr < reinterpret_cast<uintptr_t>(etext);
}

void Machine::on_reset_request(void *self, uint64_t value)
{
    Machine *m = static_cast<Machine *>(self);
    if (value == 0) {
        return;
    }
    if (m->reset_handler_ == nullptr) {
        fail(Outcome::kModelError, "the program reset the device, which this run cannot follow");
    }
    m->reset_handler_("reset request");
}

void Machine::reset()
{
    bus_.scheduler().reset();
    bus_.reset_devices();
}

}  // namespace sim
