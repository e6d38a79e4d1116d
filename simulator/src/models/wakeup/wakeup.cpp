// Wake-up registers of the application control block (0x56060000), each
// mapped as its own sub-range of that block:
//
// - The wake-up interrupt controller (WIC_CTRL at +0x380, WIC_STAT_CLR at
//   +0x384). While the core waits for an interrupt with SLEEPDEEP set (idle),
//   every enabled device line that becomes pending (published by the core as
//   "core.deep_sleep_pending", bit n for line n) sets its status bit; device
//   line 0 is asserted while any status bit is set. Writing WIC_STAT_CLR
//   clears the status bits written as 1.
// - The boot information APPSS_BOOT_INFO_REG0 (+0x310), read only: reset
//   cause in bits 3:0 (1 after power-on), deep-sleep wake-up sources in bits
//   15:10. The power manager sets it on a wake from deep sleep ("pm.boot_info").
//   It lies in the always-on domain and keeps its value through deep sleep.
// - SPI1_SMART_IDLE (+0x3A8): storage.
//
// Simplifications: WIC_CTRL is storage (every line can wake the core,
// whatever it holds); line 0 itself never sets a status bit; reading
// WIC_STAT_CLR returns the status bits.
#include "sim/models.h"

namespace sim {

namespace {

constexpr uint32_t kWicBase = 0x56060380u;
constexpr uint32_t kBootInfoAddr = 0x56060310u;
constexpr uint32_t kSmartIdleAddr = 0x560603A8u;

// Register offsets within each sub-range.
constexpr uint32_t kWicCtrl = 0x0;
constexpr uint32_t kWicStatClr = 0x4;
constexpr uint32_t kBootInfoReg0 = 0x0;
constexpr uint32_t kSpi1SmartIdle = 0x0;

constexpr uint32_t kWicLine = 0;
constexpr uint32_t kBootCausePowerOn = 1u;

class Wic : public Device {
public:
    Wic() : Device("WIC") {}

    void attach()
    {
        bus().signal("core.deep_sleep_pending").watch(
            [](void *self, uint64_t lines) { static_cast<Wic *>(self)->lines_pending(lines); }, this);
    }

    void reset() override
    {
        ctrl_ = 0;
        status_ = 0;
        update();
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kWicCtrl:
            return ctrl_;
        case kWicStatClr:
            return static_cast<uint32_t>(status_);
        default:
            unknown_register(offset, size, false);
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kWicCtrl:
            ctrl_ = value;
            return;
        case kWicStatClr:
            // One status bit per line; the register's 32 bits clear them all.
            status_ = value == 0xFFFFFFFFu ? 0u : status_ & ~static_cast<uint64_t>(value);
            update();
            return;
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    void lines_pending(uint64_t lines)
    {
        status_ |= lines & ~(uint64_t{1} << kWicLine);
        update();
    }

    void update() { bus().set_irq(kWicLine, status_ != 0); }

    uint32_t ctrl_ = 0;
    uint64_t status_ = 0;
};

class BootInfo : public Device {
public:
    BootInfo() : Device("APPSS_BOOT_INFO_REG0") {}

    void attach()
    {
        bus().signal("pm.boot_info").watch([](void *self, uint64_t v) { static_cast<BootInfo *>(self)->info_ = static_cast<uint32_t>(v); },
                                           this);
    }

    void reset() override { info_ = kBootCausePowerOn; }
    void deep_sleep_reset() override {}

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kBootInfoReg0:
            return info_;
        default:
            unknown_register(offset, size, false);
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kBootInfoReg0:
            return;  // read only
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    uint32_t info_ = kBootCausePowerOn;
};

class SmartIdle : public Device {
public:
    SmartIdle() : Device("SPI1_SMART_IDLE") {}

    void reset() override { value_ = 0; }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kSpi1SmartIdle:
            return value_;
        default:
            unknown_register(offset, size, false);
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kSpi1SmartIdle:
            value_ = value;
            return;
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    uint32_t value_ = 0;
};

void install(Machine &machine)
{
    Wic *wic = new Wic();
    machine.bus().map_device(kWicBase, 8, *wic);
    wic->attach();
    BootInfo *boot = new BootInfo();
    machine.bus().map_device(kBootInfoAddr, 4, *boot);
    boot->attach();
    machine.bus().map_device(kSmartIdleAddr, 4, *new SmartIdle());
}

}  // namespace

SIM_MODEL_INSTALLER(wakeup, install);

}  // namespace sim
