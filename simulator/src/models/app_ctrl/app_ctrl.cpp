// Application control module at 0x56060000.
//
// Modelled here: the memory-initialisation handshakes of the accelerator
// shared-RAM banks 0 and 1 (start/done/status triples) and of the parameter
// RAM of the two DMA controllers (APPSS_TPCC_MEMINIT_START/_DONE/_STATUS, bit 0 for
// EDMA instance 0 at 0x56000000, bit 16 for instance 1 at 0x55080000), and the
// domain lock. Other models own sub-ranges of this block and map them
// separately (the smaller range wins on the bus): the EDMA interrupt
// aggregator, the wake-up interrupt controller, the shared-memory clock gate,
// the error-signalling control and the boot information. Every other offset
// is reported as an unknown register.
//
// Signals: when an initialisation finishes, "meminit.edma.<n>" (n = EDMA
// instance) or "meminit.hwass_shrd_ram.<bank>" pulses (1, then 0), so that
// the owner of the memory clears it.
//
// Simplifications: an initialisation takes a fixed time (16 us for a
// shared-RAM bank, 4 us for a parameter RAM); a start while one runs is
// ignored; the domain lock protects none of the modelled registers (firmware
// writes them without an unlock).
#include "../soc_common/kick_lock.h"
#include "../soc_common/mem_init.h"
#include "sim/models.h"

namespace sim {

namespace {

constexpr uint32_t kBase = 0x56060000u;
constexpr uint32_t kSize = 0x2000u;

// Register offsets.
constexpr uint32_t kHwassShrdRam0MemInit = 0x064;
constexpr uint32_t kHwassShrdRam0MemInitDone = 0x068;
constexpr uint32_t kHwassShrdRam0MemInitStatus = 0x06C;
constexpr uint32_t kHwassShrdRam1MemInit = 0x070;
constexpr uint32_t kHwassShrdRam1MemInitDone = 0x074;
constexpr uint32_t kHwassShrdRam1MemInitStatus = 0x078;
constexpr uint32_t kAppssTpccMeminitStart = 0x07C;
constexpr uint32_t kAppssTpccMeminitDone = 0x080;
constexpr uint32_t kAppssTpccMeminitStatus = 0x084;
constexpr uint32_t kLock0Kick0 = 0x1008;
constexpr uint32_t kLock0Kick1 = 0x100C;

// APPSS_TPCC_MEMINIT_START/_DONE: one bit per EDMA instance.
constexpr uint32_t kTpccBit[2] = {1u << 0, 1u << 16};

constexpr Time kSharedRamInitTime = microseconds(16);
constexpr Time kTpccInitTime = microseconds(4);

class AppCtrl : public Device {
public:
    AppCtrl()
        : Device("app control"),
          ram_{{kSharedRamInitTime, &AppCtrl::ram_done<0>, this}, {kSharedRamInitTime, &AppCtrl::ram_done<1>, this}},
          tpcc_{{kTpccInitTime, &AppCtrl::tpcc_done<0>, this}, {kTpccInitTime, &AppCtrl::tpcc_done<1>, this}},
          lock_(RGL_MMR_KICK0_UNLOCK_KEY, RGL_MMR_KICK1_UNLOCK_KEY)
    {
    }

    void attach()
    {
        ram_signal_[0] = &bus().signal("meminit.hwass_shrd_ram.0");
        ram_signal_[1] = &bus().signal("meminit.hwass_shrd_ram.1");
        tpcc_signal_[0] = &bus().signal("meminit.edma.0");
        tpcc_signal_[1] = &bus().signal("meminit.edma.1");
    }

    void reset() override
    {
        Scheduler &s = bus().scheduler();
        for (soc::MemInitTriple &r : ram_) {
            r.reset(s);
        }
        for (soc::MemInit &t : tpcc_) {
            t.reset(s);
        }
        lock_.reset();
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kHwassShrdRam0MemInit:
            return ram_[0].read_start();
        case kHwassShrdRam0MemInitDone:
            return ram_[0].read_done();
        case kHwassShrdRam0MemInitStatus:
            return ram_[0].read_status();
        case kHwassShrdRam1MemInit:
            return ram_[1].read_start();
        case kHwassShrdRam1MemInitDone:
            return ram_[1].read_done();
        case kHwassShrdRam1MemInitStatus:
            return ram_[1].read_status();
        case kAppssTpccMeminitStart:
            return (tpcc_[0].busy() ? kTpccBit[0] : 0u) | (tpcc_[1].busy() ? kTpccBit[1] : 0u);
        case kAppssTpccMeminitDone:
            return (tpcc_[0].done() ? kTpccBit[0] : 0u) | (tpcc_[1].done() ? kTpccBit[1] : 0u);
        case kAppssTpccMeminitStatus:  // 1 while an initialisation runs
            return (tpcc_[0].busy() ? kTpccBit[0] : 0u) | (tpcc_[1].busy() ? kTpccBit[1] : 0u);
        case kLock0Kick0:
            return lock_.read_kick0();
        case kLock0Kick1:
            return lock_.read_kick1();
        default:
            unknown_register(offset, size, false);
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        Scheduler &s = bus().scheduler();
        switch (offset) {
        case kHwassShrdRam0MemInit:
            ram_[0].write_start(s, value);
            return;
        case kHwassShrdRam0MemInitDone:
            ram_[0].write_done(value);
            return;
        case kHwassShrdRam0MemInitStatus:
            return;  // read only
        case kHwassShrdRam1MemInit:
            ram_[1].write_start(s, value);
            return;
        case kHwassShrdRam1MemInitDone:
            ram_[1].write_done(value);
            return;
        case kHwassShrdRam1MemInitStatus:
            return;  // read only
        case kAppssTpccMeminitStart:
            for (int n = 0; n < 2; n++) {
                if (value & kTpccBit[n]) {
                    tpcc_[n].start(s);
                }
            }
            return;
        case kAppssTpccMeminitDone:
            for (int n = 0; n < 2; n++) {
                if (value & kTpccBit[n]) {
                    tpcc_[n].clear_done();  // write 1 to clear
                }
            }
            return;
        case kAppssTpccMeminitStatus:
            return;  // read only
        case kLock0Kick0:
            lock_.write_kick0(value);
            return;
        case kLock0Kick1:
            lock_.write_kick1(value);
            return;
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    template <int N>
    static void ram_done(void *self)
    {
        soc::pulse(*static_cast<AppCtrl *>(self)->ram_signal_[N]);
    }
    template <int N>
    static void tpcc_done(void *self)
    {
        soc::pulse(*static_cast<AppCtrl *>(self)->tpcc_signal_[N]);
    }

    soc::MemInitTriple ram_[2];
    soc::MemInit tpcc_[2];
    soc::KickLock lock_;
    Signal *ram_signal_[2] = {};
    Signal *tpcc_signal_[2] = {};
};

void install(Machine &machine)
{
    AppCtrl *ctrl = new AppCtrl();
    machine.bus().map_device(kBase, kSize, *ctrl);
    ctrl->attach();
}

}  // namespace

SIM_MODEL_INSTALLER(app_ctrl, install);

}  // namespace sim
