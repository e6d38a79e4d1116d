// The device's bus: the one interface between the simulated core and the
// peripheral models.
//
// Models are reached only through it: register reads and writes of an address
// and width, interrupt lines, DMA events, signals between models and virtual
// time. Models reach memory (DMA included) only through it too, and know
// nothing of how the CPU is provided.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/time.h"

namespace sim {

class Bus;

// Who issued a bus access.
enum class Initiator : uint8_t { kCpu, kDma, kDebug };

// A register block served by a model.
class Device {
public:
    explicit Device(const char *name) : name_(name) {}
    virtual ~Device() = default;
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;

    const char *name() const { return name_; }
    // size is 1, 2 or 4; offset is relative to the base the device was mapped at.
    virtual uint32_t read(uint32_t offset, uint32_t size) = 0;
    virtual void write(uint32_t offset, uint32_t size, uint32_t value) = 0;
    // How long a CPU read of the register at `offset` keeps returning the
    // value it returns now, with no effect on the block: a read at any time
    // before the returned time gives that value and changes nothing, as long
    // as no write reaches any block and no scheduled event runs in between
    // (kNever: until then; a write to one block can change another's state). The core uses it to recognise a wait that polls
    // the register (see simulator/src/cpu/cpu.cpp). The default, 0, says
    // nothing is known, and such a wait is run block by block.
    virtual Time read_stable_until(uint32_t offset, uint32_t size) const
    {
        (void)offset;
        (void)size;
        return 0;
    }
    // Power-on reset state.
    virtual void reset() {}
    // What low-power deep sleep does to the block: it loses its state (the
    // power-on reset), unless it lies in the always-on domain and overrides this.
    virtual void deep_sleep_reset() { reset(); }

    // The bus the device is mapped on.
    Bus &bus() const;

protected:
    // Reports an access to an offset the block does not implement.
    [[noreturn]] void unknown_register(uint32_t offset, uint32_t size, bool is_write) const;
    // Reports an access of a width the register does not accept.
    [[noreturn]] void bad_width(uint32_t offset, uint32_t size) const;

private:
    const char *name_;
    friend class Bus;
    Bus *bus_ = nullptr;
    uint32_t base_ = 0;
};

// The interrupt controller's side of the device interrupt lines.
class InterruptSink {
public:
    virtual ~InterruptSink() = default;
    virtual void set_line(uint32_t line, bool asserted) = 0;  // level
    virtual void pulse_line(uint32_t line) = 0;               // one edge
};

// A DMA controller's side of its event inputs.
class DmaEventSink {
public:
    virtual ~DmaEventSink() = default;
    virtual void dma_event(uint32_t event) = 0;  // one rising edge
};

// A value published by one model and watched by others (a clock rate, a
// gate, a reset, a wake-up line).
class Signal {
public:
    using Watcher = void (*)(void *context, uint64_t value);
    uint64_t value() const { return value_; }
    void set(uint64_t value);
    void watch(Watcher watcher, void *context) { watchers_.push_back({watcher, context}); }

private:
    friend class Bus;
    struct Entry {
        Watcher fn;
        void *context;
    };
    std::string name_;
    uint64_t value_ = 0;
    std::vector<Entry> watchers_;
};

struct Access {
    Initiator initiator;
    bool is_write;
    uint32_t addr;
    uint32_t size;
    uint32_t value;
};

class Bus {
public:
    Bus();
    ~Bus();

    // Address map. A device mapped inside another's range serves that
    // sub-range (the smallest range containing an address wins).
    void map_device(uint32_t base, uint32_t size, Device &device);
    // Memory a bus master (DMA) cannot reach at this address: the CPU's
    // view of local RAM, which bus masters see only at its bus window.
    // A DMA access there stops the run with a bus error.
    enum class View : uint8_t { kAll, kCpuOnly };
    void map_memory(uint32_t base, uint32_t size, uint8_t *host, const char *name, View view = View::kAll);

    // Whether `who` reaches [addr, addr + size) (memory or a device).
    bool reaches(uint32_t addr, uint32_t size, Initiator who) const;

    // Accesses with their side effects. An address that belongs to nothing
    // stops the run with a bus error.
    uint32_t read(uint32_t addr, uint32_t size, Initiator who);
    // Device::read_stable_until of what serves addr (memory: kNever).
    Time read_stable_until(uint32_t addr, uint32_t size) const;
    void write(uint32_t addr, uint32_t size, uint32_t value, Initiator who);

    // Side-effect-free access to memory, for tests and the runner (registers
    // cannot be peeked: reads of some registers have effects).
    bool is_memory(uint32_t addr, uint32_t size) const;
    uint32_t peek(uint32_t addr, uint32_t size) const;
    void poke(uint32_t addr, uint32_t size, uint32_t value);
    // Host pointer to `size` bytes of memory at addr, or nullptr.
    uint8_t *memory_pointer(uint32_t addr, uint32_t size) const;

    // Interrupt lines (device lines 0 to 63) and DMA events.
    void set_interrupt_sink(InterruptSink *sink) { irq_ = sink; }
    void set_irq(uint32_t line, bool asserted);
    void pulse_irq(uint32_t line);
    void attach_dma(uint32_t controller, DmaEventSink &sink);
    void dma_event(uint32_t controller, uint32_t event);

    // Named signals, created on first use.
    Signal &signal(const std::string &name);

    Scheduler &scheduler() { return scheduler_; }
    Time now() const { return scheduler_.now(); }

    // Records every access while a log is attached (tests).
    void set_access_log(std::vector<Access> *log) { log_ = log; }

    // Calls reset() on every mapped device.
    void reset_devices();
    // Calls deep_sleep_reset() on every mapped device.
    void deep_sleep_reset_devices();

    // Name of what serves addr, for reports.
    std::string describe(uint32_t addr) const;

private:
    struct Region {
        uint32_t base;
        uint32_t size;
        Device *device;
        uint8_t *host;
        const char *name;
        View view;
    };
    [[noreturn]] void dma_view_error(uint32_t addr, uint32_t size, bool is_write) const;
    const Region *find(uint32_t addr, uint32_t size) const;
    void add(const Region &region);

    std::vector<Region> regions_;
    struct FindCache {
        uint64_t key = 0;  // address << 8 | width | bit 63 (0: empty)
        const Region *region = nullptr;
    };
    static constexpr uint32_t kFindCacheSize = 256;
    mutable FindCache find_cache_[kFindCacheSize];
    InterruptSink *irq_ = nullptr;
    std::vector<DmaEventSink *> dma_;
    std::vector<Signal *> signals_;
    Scheduler scheduler_;
    std::vector<Access> *log_ = nullptr;
};

}  // namespace sim
