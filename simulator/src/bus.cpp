/*
 * Implements the simulated address map. Regions are kept smallest first, so when ranges nest the
 * innermost one claims an address; lookups go through a small cache keyed by address and width.
 * Each read and write has its width and alignment checked, is refused when a DMA initiator targets
 * a CPU-only view, and then goes either to host memory or to the mapped device at the
 * region-relative offset, optionally recorded in the access log. The bus also routes interrupt
 * lines to the interrupt controller and DMA events to sinks by controller id, owns named signals,
 * and passes both kinds of reset to every mapped device.
 */
#include "sim/bus.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "sim/report.h"

namespace sim {

// Only map_device sets bus_, so a model that calls bus() before it is mapped stops the run with a
// model error.
Bus &Device::bus() const
{
    if (bus_ == nullptr) {
        fail(Outcome::kModelError, "%s: model used before it was mapped on the bus", name_);
    }
    return *bus_;
}

void Device::unknown_register(uint32_t offset, uint32_t size, bool is_write) const
{
    fail(Outcome::kBusError, "%s: %u-byte %s of unknown register at offset 0x%03" PRIX32 " (address 0x%08" PRIX32 ")",
         name_, size, is_write ? "write" : "read", offset, base_ + offset);
}

void Device::bad_width(uint32_t offset, uint32_t size) const
{
    fail(Outcome::kBusError, "%s: %u-byte access to the 32-bit register at offset 0x%03" PRIX32 " (address 0x%08" PRIX32 ")",
         name_, size, offset, base_ + offset);
}

// Watchers run only on a real change, in the order they were added, each with the new value;
// setting the same value again does nothing.
void Signal::set(uint64_t value)
{
    if (value == value_) {
        return;
    }
    value_ = value;
    for (const Entry &e : watchers_) {
        e.fn(e.context, value);
    }
}

Bus::Bus() = default;

// The bus owns every Signal that signal() creates; references to them dangle once the bus is
// destroyed.
Bus::~Bus()
{
    for (Signal *s : signals_) {
        delete s;
    }
}

// The end is computed in 64 bits, so base 0xFFFFFF00 with size 0x200 gives 0x100000100 and is
// refused instead of wrapping. The new region goes after every region of equal or smaller size, so
// among equal sizes the earlier one matches first. The cache is cleared because a new region can
// become the innermost match for an address that is already cached.
void Bus::add(const Region &region)
{
    if (region.size == 0 || static_cast<uint64_t>(region.base) + region.size > 0x100000000ULL) {
        fail(Outcome::kModelError, "bus: bad range 0x%08" PRIX32 "+0x%" PRIX32 " for %s", region.base, region.size,
             region.name);
    }
    auto pos = regions_.begin();
    while (pos != regions_.end() && pos->size <= region.size) {
        ++pos;
    }
    regions_.insert(pos, region);
    for (FindCache &c : find_cache_) {
        c = FindCache{};
    }
}

// The stored base lets the device's error messages give absolute addresses as base_ plus offset.
void Bus::map_device(uint32_t base, uint32_t size, Device &device)
{
    device.bus_ = this;
    device.base_ = base;
    add(Region{base, size, &device, nullptr, device.name(), View::kAll});
}

void Bus::map_memory(uint32_t base, uint32_t size, uint8_t *host, const char *name, View view)
{
    add(Region{base, size, nullptr, host, name, view});
}

bool Bus::reaches(uint32_t addr, uint32_t size, Initiator who) const
{
    const Region *r = find(addr, size);
    return r != nullptr && !(who == Initiator::kDma && r->view == View::kCpuOnly);
}

void Bus::dma_view_error(uint32_t addr, uint32_t size, bool is_write) const
{
    fail(Outcome::kBusError, "bus: DMA %u-byte %s of 0x%08" PRIX32 " (%s): bus masters reach that memory only at its bus window",
         size, is_write ? "write" : "read", addr, describe(addr).c_str());
}

const Bus::Region *Bus::find(uint32_t addr, uint32_t size) const
{
    // The last region found for each of a few hundred (address, width) pairs:
    // a polling loop reads the same registers again and again.
    const uint64_t key = (static_cast<uint64_t>(addr) << 8) | size | (uint64_t{1} << 63);
    FindCache &c = find_cache_[(addr >> 2) % kFindCacheSize];
    if (c.key == key) {
        return c.region;
    }
    // Regions are kept smallest first, so the first match is the innermost.
    const uint64_t end = static_cast<uint64_t>(addr) + size;
    for (const Region &r : regions_) {
        if (addr >= r.base && end <= static_cast<uint64_t>(r.base) + r.size) {
            c = FindCache{key, &r};
            return &r;
        }
    }
    return nullptr;
}

std::string Bus::describe(uint32_t addr) const
{
    const Region *r = find(addr, 1);
    if (r == nullptr) {
        return "nothing";
    }
    char text[128];
    std::snprintf(text, sizeof text, "%s (offset 0x%" PRIX32 ")", r->name, addr - r->base);
    return text;
}

// A width other than 1, 2 or 4 means the simulator misused the bus (model error). Misalignment is
// the program's bus error: a 4-byte access at an address ending in 2 gives 2 & 3 = 2.
static void check_size(uint32_t addr, uint32_t size)
{
    if (size != 1 && size != 2 && size != 4) {
        fail(Outcome::kModelError, "bus: access of %u bytes at 0x%08" PRIX32, size, addr);
    }
    if ((addr & (size - 1)) != 0) {
        fail(Outcome::kBusError, "bus: unaligned %u-byte access at 0x%08" PRIX32, size, addr);
    }
}

// memcpy reads in host byte order and places no alignment demand on the host pointer.
static uint32_t load(const uint8_t *p, uint32_t size)
{
    switch (size) {
    case 1:
        return *p;
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

static void store(uint8_t *p, uint32_t size, uint32_t value)
{
    switch (size) {
    case 1:
        *p = static_cast<uint8_t>(value);
        break;
    case 2: {
        uint16_t v = static_cast<uint16_t>(value);
        std::memcpy(p, &v, 2);
        break;
    }
    default:
        std::memcpy(p, &value, 4);
        break;
    }
}

uint32_t Bus::read(uint32_t addr, uint32_t size, Initiator who)
{
    check_size(addr, size);
    const Region *r = find(addr, size);
    if (r == nullptr) {
        fail(Outcome::kBusError, "bus: %u-byte read of 0x%08" PRIX32 ", which belongs to no memory or device", size,
             addr);
    }
    if (who == Initiator::kDma && r->view == View::kCpuOnly) {
        dma_view_error(addr, size, false);
    }
    uint32_t value = r->host != nullptr ? load(r->host + (addr - r->base), size) : r->device->read(addr - r->base, size);
    if (log_ != nullptr) {
        log_->push_back(Access{who, false, addr, size, value});
    }
    return value;
}

// 0 promises nothing, so the caller must perform the read. Plain memory changes only through
// writes, so its value holds until further notice (kNever).
Time Bus::read_stable_until(uint32_t addr, uint32_t size) const
{
    const Region *r = find(addr, size);
    if (r == nullptr || log_ != nullptr) {
        return 0;  // the read stops the run, or is recorded: each one counts
    }
    return r->host != nullptr ? kNever : r->device->read_stable_until(addr - r->base, size);
}

void Bus::write(uint32_t addr, uint32_t size, uint32_t value, Initiator who)
{
    check_size(addr, size);
    const Region *r = find(addr, size);
    if (r == nullptr) {
        fail(Outcome::kBusError, "bus: %u-byte write of 0x%08" PRIX32 " to 0x%08" PRIX32
             ", which belongs to no memory or device", size, value, addr);
    }
    if (who == Initiator::kDma && r->view == View::kCpuOnly) {
        dma_view_error(addr, size, true);
    }
    // Narrow values are masked before logging and delivery: a 2-byte write of 0x12345678 records
    // and stores 0x5678.
    if (size < 4) {
        value &= (size == 1) ? 0xFFu : 0xFFFFu;
    }
    if (log_ != nullptr) {
        log_->push_back(Access{who, true, addr, size, value});
    }
    if (r->host != nullptr) {
        store(r->host + (addr - r->base), size, value);
    } else {
        r->device->write(addr - r->base, size, value);
    }
}

bool Bus::is_memory(uint32_t addr, uint32_t size) const
{
    const Region *r = find(addr, size);
    return r != nullptr && r->host != nullptr;
}

// The whole access must lie inside one host-backed region; a device region gives nullptr.
uint8_t *Bus::memory_pointer(uint32_t addr, uint32_t size) const
{
    const Region *r = find(addr, size);
    return (r != nullptr && r->host != nullptr) ? r->host + (addr - r->base) : nullptr;
}

// Unlike read(), peek skips width and alignment checks, DMA views and the log, and accepts only
// memory.
uint32_t Bus::peek(uint32_t addr, uint32_t size) const
{
    const uint8_t *p = memory_pointer(addr, size);
    if (p == nullptr) {
        fail(Outcome::kModelError, "bus: peek of 0x%08" PRIX32 ", which is not memory", addr);
    }
    return load(p, size);
}

void Bus::poke(uint32_t addr, uint32_t size, uint32_t value)
{
    uint8_t *p = memory_pointer(addr, size);
    if (p == nullptr) {
        fail(Outcome::kModelError, "bus: poke of 0x%08" PRIX32 ", which is not memory", addr);
    }
    store(p, size, value);
}

void Bus::set_irq(uint32_t line, bool asserted)
{
    if (irq_ == nullptr) {
        fail(Outcome::kModelError, "bus: interrupt line %u raised with no interrupt controller", line);
    }
    irq_->set_line(line, asserted);
}

void Bus::pulse_irq(uint32_t line)
{
    if (irq_ == nullptr) {
        fail(Outcome::kModelError, "bus: interrupt line %u pulsed with no interrupt controller", line);
    }
    irq_->pulse_line(line);
}

// The table grows with null entries, so ids may leave gaps; an event sent to a gap fails in
// dma_event.
void Bus::attach_dma(uint32_t controller, DmaEventSink &sink)
{
    if (dma_.size() <= controller) {
        dma_.resize(controller + 1, nullptr);
    }
    dma_[controller] = &sink;
}

void Bus::dma_event(uint32_t controller, uint32_t event)
{
    if (controller >= dma_.size() || dma_[controller] == nullptr) {
        fail(Outcome::kModelError, "bus: DMA event %u for missing controller %u", event, controller);
    }
    dma_[controller]->dma_event(event);
}

// Lookup is linear by name. The first request creates the signal, so producer and watcher receive
// the same object whichever of them asks first.
Signal &Bus::signal(const std::string &name)
{
    for (Signal *s : signals_) {
        if (s->name_ == name) {
            return *s;
        }
    }
    Signal *s = new Signal();
    s->name_ = name;
    signals_.push_back(s);
    return *s;
}

// Devices are reset in region order, smallest region first.
void Bus::reset_devices()
{
    for (const Region &r : regions_) {
        if (r.device != nullptr) {
            r.device->reset();
        }
    }
}

void Bus::deep_sleep_reset_devices()
{
    for (const Region &r : regions_) {
        if (r.device != nullptr) {
            r.device->deep_sleep_reset();
        }
    }
}

}  // namespace sim
