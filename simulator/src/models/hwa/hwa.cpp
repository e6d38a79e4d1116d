// Radar-signal accelerator: control registers (0x55010000), 32 parameter sets
// (0x55014000), the RAM window (0x55018000, window RAM or the second internal
// RAM) and 64 KiB of local memory (0x55000000, host memory so that firmware
// may point into it). The shared-RAM initialisation handshakes the programs
// use belong to the application control module (app_ctrl).
//
// What the engine computes is ARITHMETIC.md beside this file; hwa_engine.cpp
// implements it. This file is the register block and the sequencer.
//
// Simplifications:
// - A parameter set reads all its input when it starts and writes all its
//   output when it completes; its duration follows the cost formula of the
//   arithmetic contract, in cycles of "clk.hwa.hz" (160 MHz when unpublished).
// - The clock gate and reset signals of the block are not modelled; the
//   engine's own clock-enable bits are.
// - Options no processing unit uses (BPM, hardware triggers, several
//   complex-multiply, CFAR and compression options) are refused with a report
//   instead of being approximated.
#include <cinttypes>
#include <cstring>

#include "hwa_engine.h"
#include "sim/machine.h"
#include "sim/models.h"
#include "sim/report.h"

namespace sim {

namespace {

// Each of the three control-side windows is mapped over its base and size in install(); the local
// memory at kMemBase is host memory, so the engine and the bus both reach it through mem_.
constexpr uint32_t kCtrlBase = 0x55010000u;
constexpr uint32_t kCtrlSize = 0x3D8u;
constexpr uint32_t kParamBase = 0x55014000u;
// Thirty-two sets of 32 bytes each, so every set is eight words; this matches params[32 * 8] and
// the 8 * current indexing in tryStart().
constexpr uint32_t kParamSize = 32u * 32u;
constexpr uint32_t kRamBase = 0x55018000u;
constexpr uint32_t kRamSize = 0x1000u;
constexpr uint32_t kMemBase = 0x55000000u;

constexpr uint32_t kLineDone = 50;      // all parameter sets done (exception 66)
constexpr uint32_t kLineParamSet = 51;  // parameter set done (exception 67)
constexpr uint32_t kEdmaController = 1;  // the accelerator subsystem's EDMA (0x55080000)
constexpr uint32_t kFirstEdmaChannel = 6;  // EDMA channel of accelerator DMA channel 0
// Used by clockHz() whenever the "clk.hwa.hz" signal reads 0.
constexpr uint64_t kDefaultHz = 160'000'000u;

// Register offsets.
constexpr uint32_t kReg1 = 0x000;
constexpr uint32_t kReg2 = 0x004;
constexpr uint32_t kReg3 = 0x008;
constexpr uint32_t kReg5 = 0x010;
constexpr uint32_t kReg6 = 0x014;
constexpr uint32_t kReg7 = 0x018;
constexpr uint32_t kReg8 = 0x01C;
constexpr uint32_t kReg11 = 0x020;
constexpr uint32_t kReg12 = 0x024;
constexpr uint32_t kReg13 = 0x028;
constexpr uint32_t kReg14 = 0x02C;
constexpr uint32_t kReg15 = 0x030;
constexpr uint32_t kSigDmaFirst = 0x0A0;
constexpr uint32_t kSigDmaLast = 0x0DC;
constexpr uint32_t kFftClip = 0x0E4;
constexpr uint32_t kFftPeakCnt = 0x0E8;
constexpr uint32_t kCmpK0123 = 0x0F8;
constexpr uint32_t kCmpK4567 = 0x0FC;
constexpr uint32_t kMemInit = 0x104;
constexpr uint32_t kReg16 = 0x12C;
constexpr uint32_t kDcIswFirst = 0x130;
constexpr uint32_t kDcQswFirst = 0x190;
constexpr uint32_t kDcShift = 0x238;
constexpr uint32_t kDcScale = 0x23C;
constexpr uint32_t kCmultI = 0x358;
constexpr uint32_t kCmultQ = 0x370;
constexpr uint32_t kClrMiscClip = 0x388;

// HWACCREG1 bits.
constexpr uint32_t kEnableBits = 0x7u;
constexpr uint32_t kClockBits = 0x38u;
constexpr uint32_t kResetBits = 0x1C0u;
// HWACCREG7 bit 24: the RAM window shows the second internal RAM.
constexpr uint32_t kRamSelect = 1u << 24;
// Parameter-set word 0 fields.
constexpr uint32_t kW0CpuIrq = 1u << 7;
constexpr uint32_t kW0DmaReq = 1u << 8;

// Trigger modes (word 0 bits 0-2).
constexpr uint32_t kTrigImmediate = 0;
constexpr uint32_t kTrigSoftware = 1;
constexpr uint32_t kTrigDma = 3;

// Returns the size-byte lane of a 32-bit value that sits at byte offset & 3. For example, value
// 0xAABBCCDD at offset 2 with size 1 shifts right by 16 and masks to 0xBB. Size 4 skips the mask
// because 1u << 32 would be undefined.
uint32_t lane(uint32_t value, uint32_t offset, uint32_t size)
{
    const uint32_t shifted = value >> (8 * (offset & 3u));
    return size == 4 ? shifted : shifted & ((1u << (8 * size)) - 1u);
}

// Control-register device. It owns the parameter-set and RAM-window sub-devices and keeps all
// mutable state in s_, so reset() restores it by one assignment. A single scheduler event (event_)
// drives the set-by-set sequencing.
class Hwa : public Device {
public:
    Hwa() : Device("accelerator"), param_(*this), window_(*this), event_(&Hwa::onEvent, this) {}

    // Must run before any set starts, because mem_ stays null until the local memory is mapped
    // here.
    void install(Machine &machine)
    {
        mem_ = machine.map_device_memory(kMemBase, hwa::kMemSize, "accelerator local memory");
        Bus &b = machine.bus();
        b.map_device(kCtrlBase, kCtrlSize, *this);
        b.map_device(kParamBase, kParamSize, param_);
        b.map_device(kRamBase, kRamSize, window_);
    }

    void reset() override
    {
        // The pending completion is cancelled first so that a stale event cannot fire into the
        // freshly cleared state.
        bus().scheduler().cancel(event_);
        s_ = State{};
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (offset >= kSigDmaFirst && offset < kSigDmaLast + 4) {
            // Register k always reads the one-hot value 1 << k, shifted into the requested lane;
            // offset 0xA8 is k = 2 and reads 4. These ranges are tested before the width check, so
            // byte and halfword reads are accepted here.
            return lane(1u << ((offset - kSigDmaFirst) / 4), offset, size);  // SIGDMACHxDONE[k]
        }
        if ((offset & ~3u) == kReg2) {
            return 0;  // HWACCREG2: the DMA trigger register reads 0
        }
        // Every register below this point is word-only; narrower accesses are reported.
        if (size != 4) {
            bad_width(offset, size);
        }
        if (offset >= kDcIswFirst && offset < kDcIswFirst + 4 * hwa::kDcChannels) {
            // One word per DC channel, indexed by (offset - base) / 4.
            return s_.common.dcISw[(offset - kDcIswFirst) / 4];  // DCEST_I_SW[i]
        }
        if (offset >= kDcQswFirst && offset < kDcQswFirst + 4 * hwa::kDcChannels) {
            return s_.common.dcQSw[(offset - kDcQswFirst) / 4];  // DCEST_Q_SW[i]
        }
        switch (offset) {
        case kReg1:
            return s_.reg1;
        case kReg3:  // software trigger, self-clearing
        case kReg15:  // done clear
        case kMemInit:  // initialisation completes at once
            return 0;
        case kReg5:
            return s_.reg5;
        case kReg6:
            return s_.reg6;
        case kReg7:
            return s_.reg7;
        case kReg8:
            return s_.common.reg8;
        case kReg11:
            return s_.reg11;
        case kReg12:
            return s_.reg12;
        case kReg13:
            return s_.common.reg13;
        case kReg14:
            return s_.reg14;
        case kFftClip:
            return s_.fftClip;
        case kFftPeakCnt:
            return s_.peakCount;
        case kCmpK0123:
            return s_.common.cmpK0123;
        case kCmpK4567:
            return s_.common.cmpK4567;
        case kReg16:
            return s_.reg16;
        case kDcShift:
            return s_.common.dcShift;
        case kDcScale:
            return s_.common.dcScale;
        case kCmultI:
            return s_.common.cmultI;
        case kCmultQ:
            return s_.common.cmultQ;
        case kClrMiscClip:
            return s_.clrMiscClip;
        default:
            unknown_register(offset, size, false);
        }
    }

    // No register read has an effect; the engine changes its state only in
    // writes and in its scheduled steps.
    Time read_stable_until(uint32_t offset, uint32_t size) const override
    {
        // These tests mirror read(): each offset that read() answers from stored state reports
        // kNever, while narrow accesses and unknown offsets report 0.
        if (offset >= kSigDmaFirst && offset < kSigDmaLast + 4) {
            return kNever;  // SIGDMACHxDONE[k]
        }
        if ((offset & ~3u) == kReg2) {
            return kNever;  // HWACCREG2
        }
        if (size != 4) {
            return 0;
        }
        if (offset >= kDcIswFirst && offset < kDcIswFirst + 4 * hwa::kDcChannels) {
            return kNever;  // DCEST_I_SW[i]
        }
        if (offset >= kDcQswFirst && offset < kDcQswFirst + 4 * hwa::kDcChannels) {
            return kNever;  // DCEST_Q_SW[i]
        }
        switch (offset) {
        case kReg1:
        case kReg3:
        case kReg15:
        case kMemInit:
        case kReg5:
        case kReg6:
        case kReg7:
        case kReg8:
        case kReg11:
        case kReg12:
        case kReg13:
        case kReg14:
        case kFftClip:
        case kFftPeakCnt:
        case kCmpK0123:
        case kCmpK4567:
        case kReg16:
        case kDcShift:
        case kDcScale:
        case kCmultI:
        case kCmultQ:
        case kClrMiscClip:
            return kNever;
        default:
            return 0;
        }
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if ((offset & ~3u) == kReg2) {
            // The value is moved to its byte lane and limited to 16 source bits. A byte write of
            // 0x01 at offset 5 gives mask 0x100, which is source 8.
            dmaTrigger((value << (8 * (offset & 3u))) & 0xFFFFu);  // HWACCREG2
            return;
        }
        if (offset >= kSigDmaFirst && offset < kSigDmaLast + 4) {
            return;  // SIGDMACHxDONE: read only
        }
        if (size != 4) {
            bad_width(offset, size);
        }
        if (offset >= kDcIswFirst && offset < kDcIswFirst + 4 * hwa::kDcChannels) {
            s_.common.dcISw[(offset - kDcIswFirst) / 4] = value;
            return;
        }
        if (offset >= kDcQswFirst && offset < kDcQswFirst + 4 * hwa::kDcChannels) {
            s_.common.dcQSw[(offset - kDcQswFirst) / 4] = value;
            return;
        }
        switch (offset) {
        case kReg1:
            writeReg1(value);
            return;
        case kReg3:
            // Only bit 0 acts, so writing 0 is harmless.
            if ((value & 1u) != 0) {
                softwareTrigger();
            }
            return;
        case kReg5:
            s_.reg5 = value;
            return;
        case kReg6:
            s_.reg6 = value;
            return;
        case kReg7:
            s_.reg7 = value;
            return;
        case kReg8:
            s_.common.reg8 = value;
            return;
        case kReg11:
            s_.reg11 = value;
            return;
        case kReg12:
            s_.reg12 = value;
            return;
        case kReg13:
            s_.common.reg13 = value;
            return;
        case kReg14:  // read only
        case kFftPeakCnt:
            return;
        case kReg15:
            // Write-one-to-clear for the per-set done bits that completed() sets in reg14; writing
            // 0x5 clears the bits of sets 0 and 2.
            s_.reg14 &= ~value;
            return;
        case kFftClip:
            s_.fftClip = value;
            return;
        case kCmpK0123:
            s_.common.cmpK0123 = value;
            return;
        case kCmpK4567:
            s_.common.cmpK4567 = value;
            return;
        case kMemInit:
            // Clearing is synchronous, which is why reads of this register always return 0.
            memoryInit(value);
            return;
        case kReg16:
            s_.reg16 = value;
            return;
        case kDcShift:
            s_.common.dcShift = value;
            return;
        case kDcScale:
            s_.common.dcScale = value;
            return;
        case kCmultI:
            s_.common.cmultI = value;
            return;
        case kCmultQ:
            s_.common.cmultQ = value;
            return;
        case kClrMiscClip:
            s_.clrMiscClip = value;
            return;
        default:
            unknown_register(offset, size, true);
        }
    }

private:
    // Byte-addressed storage of 32-bit words behind a device window.
    static uint32_t readWords(const uint32_t *words, uint32_t offset, uint32_t size)
    {
        // Offset is the byte offset inside the window; offset / 4 selects the word and lane()
        // selects the bytes.
        return lane(words[offset / 4], offset, size);
    }
    static void writeWords(uint32_t *words, uint32_t offset, uint32_t size, uint32_t value)
    {
        const uint32_t shift = 8 * (offset & 3u);
        // For example, size 2 at offset 2 gives shift 16 and mask 0xFFFF0000, so only the upper
        // half of the word is replaced.
        const uint32_t mask = (size == 4 ? 0xFFFFFFFFu : ((1u << (8 * size)) - 1u)) << shift;
        words[offset / 4] = (words[offset / 4] & ~mask) | ((value << shift) & mask);
    }

    // The 32 parameter sets.
    class ParamRam : public Device {
    public:
        explicit ParamRam(Hwa &owner) : Device("accelerator parameter sets"), owner_(owner) {}
        // Accesses go straight to s_.params. tryStart() copies a set into busyWords when it
        // starts, so rewriting a set while it is busy does not change the interrupt and DMA bits
        // of that in-flight set.
        uint32_t read(uint32_t offset, uint32_t size) override { return readWords(owner_.s_.params, offset, size); }
        void write(uint32_t offset, uint32_t size, uint32_t value) override
        {
            writeWords(owner_.s_.params, offset, size, value);
        }

    private:
        Hwa &owner_;
    };

    // The RAM window: window RAM, or the second internal RAM while HWACCREG7 bit 24 is set.
    class RamWindow : public Device {
    public:
        explicit RamWindow(Hwa &owner) : Device("accelerator RAM window"), owner_(owner) {}
        // The backing array is chosen on every access through ram(), so toggling HWACCREG7 bit 24
        // switches the view at once.
        uint32_t read(uint32_t offset, uint32_t size) override { return readWords(owner_.ram(), offset, size); }
        void write(uint32_t offset, uint32_t size, uint32_t value) override
        {
            writeWords(owner_.ram(), offset, size, value);
        }

    private:
        Hwa &owner_;
    };

    // start() moves from kIdle to kWaiting or kEmpty. tryStart() moves kWaiting to kBusy.
    // completed() moves kBusy back to kWaiting or on to kFinished, and kEmpty to kFinished. stop()
    // returns any state to kIdle.
    enum class Run : uint8_t {
        kIdle,      // disabled
        kWaiting,   // the current set waits for its trigger
        kBusy,      // a set is in flight (its completion is scheduled)
        kEmpty,     // a run of zero loops: the done interrupt is scheduled
        kFinished,  // every loop ran; idle until disabled
    };

    // Everything reset() must restore; nothing else in Hwa holds per-run state except engine_ and
    // staged_.
    struct State {
        uint32_t reg1 = 0, reg5 = 0, reg6 = 0, reg7 = 0, reg11 = 0, reg12 = 0, reg14 = 0, reg16 = 0;
        uint32_t fftClip = 0, clrMiscClip = 0, peakCount = 0;
        hwa::Common common;
        hwa::DcState dc;
        uint32_t params[32 * 8] = {};
        uint32_t window[hwa::kWindowWords] = {};
        uint32_t ram2[2 * hwa::kRam2Entries] = {};
        Run run = Run::kIdle;
        // first, last and loops are decoded from reg16 by start(); current is the set index and
        // loop counts completed passes from first to last.
        uint32_t first = 0, last = 0, loops = 0, loop = 0, current = 0;
        // A software trigger that arrived but has not yet been consumed by a set waiting for it.
        bool swLatch = false;
        uint32_t dmaLatch = 0;  // one bit per DMA trigger source
        // Snapshot of the running set's eight words; completed() reads word 0 from here for its
        // interrupt and DMA bits.
        uint32_t busyWords[8] = {};
        // The engine's output for the in-flight set (cycles, peak count, DC estimates); it is
        // applied only at completion.
        hwa::SetResult result;
    };

    uint32_t *ram() { return (s_.reg7 & kRamSelect) != 0 ? s_.ram2 : s_.window; }

    // A signal value of 0 means the clock is unpublished, and the default is used instead.
    uint64_t clockHz() { return bus().signal("clk.hwa.hz").value() != 0 ? bus().signal("clk.hwa.hz").value() : kDefaultHz; }

    void writeReg1(uint32_t value)
    {
        const uint32_t old = s_.reg1;
        s_.reg1 = value;
        // Reset acts only on the rising edge of the reset bits, so holding them set does not clear
        // again. The reset stops the run and clears the done bits, the peak count and the DC
        // estimates.
        if ((value & kResetBits) != 0 && (old & kResetBits) == 0) {
            stop();
            s_.reg14 = 0;
            s_.peakCount = 0;
            s_.dc = hwa::DcState{};
        }
        // Dropping any one of the three enable bits stops the run. All three rising together
        // starts it only if no reset bit is set in the same value. For example, writing 0x3F from
        // 0 starts the run; writing 0x1FF resets but does not start.
        const bool wasOn = (old & kEnableBits) == kEnableBits;
        const bool isOn = (value & kEnableBits) == kEnableBits;
        if (wasOn && !isOn) {
            stop();
        } else if (!wasOn && isOn && (value & kResetBits) == 0) {
            start();
        }
    }

    // A set in flight is abandoned: its staged output is never committed, and the next tryStart()
    // clears it.
    void stop()
    {
        bus().scheduler().cancel(event_);
        s_.run = Run::kIdle;
        s_.swLatch = false;
        s_.dmaLatch = 0;
    }

    void start()
    {
        // Every clock-enable bit must be set before the engine may be enabled.
        if ((s_.reg1 & kClockBits) != kClockBits) {
            fail(Outcome::kModelError, "accelerator: enabled with its clocks off (HWACCREG1 0x%08" PRIX32 ")", s_.reg1);
        }
        s_.swLatch = false;
        s_.dmaLatch = 0;
        // Example: reg16 = 0x62003 gives loops 3, first 2 and last 3, so sets 2 and 3 run three
        // times each.
        s_.loops = s_.reg16 & 0xFFFu;
        s_.first = (s_.reg16 >> 12) & 0x1Fu;
        s_.last = (s_.reg16 >> 17) & 0x1Fu;
        if (s_.first > s_.last) {
            fail(Outcome::kModelError, "accelerator: first parameter set %u above the last %u", s_.first, s_.last);
        }
        s_.loop = 0;
        s_.current = s_.first;
        // With zero loops no set runs; the done interrupt follows 16 clock cycles later through
        // completed().
        if (s_.loops == 0) {
            s_.run = Run::kEmpty;
            schedule(16);
            return;
        }
        s_.run = Run::kWaiting;
        tryStart();
    }

    void schedule(uint64_t cycles)
    {
        Scheduler &sched = bus().scheduler();
        const uint64_t hz = clockHz();
        const Time now = sched.now();
        // The delay is counted in whole accelerator clock ticks from the current tick, so
        // completions land on clock edges.
        const uint64_t t0 = clock_ticks_at(now, hz);
        sched.schedule(event_, time_of_clock_tick(t0 + cycles, hz));
    }

    void softwareTrigger()
    {
        if (s_.run == Run::kIdle) {
            return;  // ignored while disabled
        }
        // Only one software trigger can be pending; a second one before it is consumed is
        // reported.
        if (s_.swLatch) {
            fail(Outcome::kModelError, "accelerator: software trigger lost (the previous one is still pending)");
        }
        // Latched in any non-idle state; tryStart() consumes it only when the current set waits
        // for a software trigger.
        s_.swLatch = true;
        tryStart();
    }

    void dmaTrigger(uint32_t sources)
    {
        if (sources == 0 || s_.run == Run::kIdle) {
            return;
        }
        // Each source bit latches on its own; a source that is already pending is reported as
        // lost.
        if ((s_.dmaLatch & sources) != 0) {
            fail(Outcome::kModelError, "accelerator: DMA trigger of source mask 0x%04" PRIX32 " lost (still pending)",
                 s_.dmaLatch & sources);
        }
        s_.dmaLatch |= sources;
        tryStart();
    }

    void tryStart()
    {
        if (s_.run != Run::kWaiting) {
            return;
        }
        // Each set starts only from kWaiting, so triggers that arrive while a set is busy stay
        // latched until completed() calls tryStart() again.
        const uint32_t *words = &s_.params[8 * s_.current];
        const uint32_t mode = words[0] & 7u;
        if (mode == kTrigSoftware) {
            if (!s_.swLatch) {
                return;
            }
            s_.swLatch = false;
        } else if (mode == kTrigDma) {
            // The source is word 0 bits 3-6. For example, word 0 = 0x2B is mode 3 with source 5,
            // which needs latch bit 0x20.
            const uint32_t bit = 1u << ((words[0] >> 3) & 0xFu);
            if ((s_.dmaLatch & bit) == 0) {
                return;
            }
            s_.dmaLatch &= ~bit;
        } else if (mode != kTrigImmediate) {
            fail(Outcome::kModelError, "accelerator: parameter set %u: trigger mode %u is not supported", s_.current,
                 mode);
        }
        std::memcpy(s_.busyWords, words, sizeof s_.busyWords);
        staged_.clear();
        // The whole set is computed at once. Its memory writes go to staged_ and stay invisible
        // until completed() commits them after result.cycles.
        engine_.run(s_.busyWords, mem_, s_.window, s_.ram2, s_.common, s_.dc, staged_, s_.result);
        if (!s_.result.ok) {
            fail(Outcome::kModelError, "accelerator: parameter set %u refused: %s", s_.current, s_.result.reason);
        }
        s_.run = Run::kBusy;
        schedule(s_.result.cycles);
    }

    // Scheduler callback; the context is the Hwa bound in the constructor.
    static void onEvent(void *context, Time) { static_cast<Hwa *>(context)->completed(); }

    void completed()
    {
        if (s_.run == Run::kEmpty) {
            s_.run = Run::kFinished;
            bus().pulse_irq(kLineDone);
            return;
        }
        // Any other state means nothing is in flight, so the event is ignored.
        if (s_.run != Run::kBusy) {
            return;
        }
        staged_.commit(mem_);
        if (s_.result.isCfar) {
            // The peak-count register changes only for CFAR sets; other sets leave the last count
            // in place.
            s_.peakCount = s_.result.peakCount;
        }
        if (s_.result.dcUpdated) {
            s_.dc = s_.result.dc;
        }
        const uint32_t done = s_.current;
        const uint32_t w0 = s_.busyWords[0];
        bool finished = false;
        // Wrapping from last to first counts one loop. With first 2, last 3 and loops 2, the order
        // is 2, 3, 2, 3, then finished.
        if (s_.current == s_.last) {
            s_.current = s_.first;
            finished = ++s_.loop >= s_.loops;
        } else {
            ++s_.current;
        }
        s_.run = finished ? Run::kFinished : Run::kWaiting;
        // The per-set done bit and interrupt come before the final done interrupt of the same
        // completion.
        if ((w0 & kW0CpuIrq) != 0) {
            s_.reg14 |= 1u << done;
            bus().pulse_irq(kLineParamSet);
        }
        if ((w0 & kW0DmaReq) != 0) {
            // Word 0 bits 9-12 select the accelerator DMA channel, offset by 6 on the EDMA; a
            // field of 2 requests channel 8.
            bus().dma_event(kEdmaController, ((w0 >> 9) & 0xFu) + kFirstEdmaChannel);
        }
        if (finished) {
            bus().pulse_irq(kLineDone);
            return;
        }
        // The next set may already have its trigger latched, or may be immediate, and then it
        // starts at once.
        tryStart();
    }

    void memoryInit(uint32_t value)
    {
        // Bits 0-3 each clear one 16 KiB bank of local memory; bit 2, for example, clears offsets
        // 0x8000 to 0xBFFF.
        for (uint32_t bank = 0; bank < 4; ++bank) {
            if ((value & (1u << bank)) != 0) {
                std::memset(mem_ + bank * 0x4000u, 0, 0x4000u);
            }
        }
        if ((value & (1u << 4)) != 0) {
            std::memset(s_.window, 0, sizeof s_.window);
        }
        if ((value & (1u << 5)) != 0) {
            std::memset(s_.ram2, 0, sizeof s_.ram2);
        }
    }

    ParamRam param_;
    RamWindow window_;
    // Bound to onEvent in the constructor; it is the only event, so cancel() in stop() and reset()
    // removes any pending completion.
    Event event_;
    State s_;
    hwa::Engine engine_;
    uint8_t *mem_ = nullptr;
    // Byte writes of the in-flight set, filled by the engine and committed to mem_ by completed().
    hwa::Staging staged_;
};

void install(Machine &machine)
{
    // Created once on the first call; later calls reuse the same object.
    static Hwa *hwa = new Hwa();  // lives as long as the machine
    hwa->install(machine);
}

}  // namespace

}  // namespace sim

SIM_MODEL_INSTALLER(hwa, sim::install);
