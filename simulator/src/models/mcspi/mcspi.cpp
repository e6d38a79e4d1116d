// Multi-channel SPI controller (instance A at 0x53F7F400) and the application
// control module's two SPI configuration registers (APPSS_SPIA_CFG and
// APPSS_SPIB_CFG at 0x56060088, whose bit 28 loops an instance's transmit
// line back to its receive line inside the device).
//
// Per channel: a transmit and a receive queue (the shared 64-byte FIFO split
// 32/32 when both FIFO enables are set, 64 bytes for the one enabled, one
// word each with the FIFO off), the word count and trigger levels of
// MCSPI_XFERLEVEL, status bits in MCSPI_IRQSTATUS, DMA requests to the main
// EDMA. Character timing: a word of WL bits takes WL periods of the SPI clock,
// the functional clock ("clk.mcspia.hz") divided as MCSPI_CHCONF/CHCTRL say.
//
// Simplifications:
// - Peripheral mode (MODULCTRL bit 2): channel 0 shifts a word when the
//   other controller on the bus (external_transfer) clocks one; it runs at
//   its own pace and never waits. A word it clocks while the transmit queue
//   is empty sends 0 and sets the channel's transmit underflow (IRQSTATUS bit
//   1); a word arriving at a full receive queue is dropped and sets receive
//   overflow (bit 3). End of transfer reads 1 between its words.
// - Without loopback the controller's receive line reads 0 (no peer on the
//   bus).
// - Transmit-empty and receive-full are requests: one is made (status bit,
//   DMA event when enabled) when its condition holds (transmit: room for the
//   trigger level and fewer than the word count written; receive: at least
//   the trigger level held; with the FIFO off, an empty transmit register or
//   a full receive register) and no earlier one is outstanding; a request is
//   served once a trigger level's worth of bytes was written or read. With
//   the word count set, no transmit request is made once that many words
//   were written.
// - The controller waits instead of overrunning: transmit-and-receive stops
//   shifting while the receive queue is full, so receive overflow never
//   happens; a write to a full transmit queue is dropped.
// - A DMA request is one event per request while the DMA enable is set
//   (CHCONF bit 14 transmit, bit 15 receive), including at channel enable.
//   Channel n's requests are EDMA events kRxEvent[n] (receive) and
//   kTxEvent[n] (transmit); channel 0's (0 and 1) are the device's, the
//   others are the model's choice (the device's wiring is not documented).
// - Soft reset completes at once; a clock gated in mid-word is not modelled
//   (a word started with no clock stops the run).
// - Instance B's registers are not modelled (its base is not documented).
#include <deque>
#include <vector>

#include "sim/models/mcspi.h"

#include "sim/machine.h"
#include "sim/models.h"
#include "sim/report.h"

namespace sim {

namespace {

constexpr uint32_t kBaseA = 0x53F7F400u;
constexpr uint32_t kBlockSize = 0x200u;
constexpr uint32_t kIrqLineA = 14u;  // exception 30
constexpr uint32_t kDmaController = 0u;
constexpr uint32_t kChannels = 4u;
constexpr uint32_t kRxEvent[kChannels] = {0u, 2u, 4u, 40u};
constexpr uint32_t kTxEvent[kChannels] = {1u, 3u, 5u, 41u};

constexpr uint32_t kSpiCfgBase = 0x56060088u;
constexpr uint32_t kSpiaCfg = 0x0;
constexpr uint32_t kSpibCfg = 0x4;
constexpr uint32_t kSpiCfgLoopback = 1u << 28;

// Register offsets.
constexpr uint32_t kHlRev = 0x000;
constexpr uint32_t kHlHwinfo = 0x004;
constexpr uint32_t kHlSysconfig = 0x010;
constexpr uint32_t kRevision = 0x100;
constexpr uint32_t kSysconfig = 0x110;
constexpr uint32_t kSysstatus = 0x114;
constexpr uint32_t kIrqstatus = 0x118;
constexpr uint32_t kIrqenable = 0x11C;
constexpr uint32_t kWakeupenable = 0x120;
constexpr uint32_t kSyst = 0x124;
constexpr uint32_t kModulctrl = 0x128;
constexpr uint32_t kChconf0 = 0x12C;  // + 0x14 n: CHCONF, CHSTAT, CHCTRL, TX, RX
constexpr uint32_t kChStride = 0x14;
constexpr uint32_t kChconf = 0x0, kChstat = 0x4, kChctrl = 0x8, kTx = 0xC, kRx = 0x10;
constexpr uint32_t kXferlevel = 0x17C;
constexpr uint32_t kDafTx = 0x180;
constexpr uint32_t kDafRx = 0x1A0;

// Bits.
constexpr uint32_t kSysconfigSoftReset = 1u << 1;
constexpr uint32_t kSysstatusResetDone = 1u << 0;
constexpr uint32_t kModulctrlPeripheral = 1u << 2;
constexpr uint32_t kChconfClkdShift = 2, kChconfClkdMask = 0xFu;
constexpr uint32_t kChconfWlShift = 7, kChconfWlMask = 0x1Fu;
constexpr uint32_t kChconfTrmShift = 12, kChconfTrmMask = 0x3u;
constexpr uint32_t kChconfDmaw = 1u << 14;
constexpr uint32_t kChconfDmar = 1u << 15;
constexpr uint32_t kChconfFfew = 1u << 27;
constexpr uint32_t kChconfFfer = 1u << 28;
constexpr uint32_t kChconfClkg = 1u << 29;
constexpr uint32_t kChstatRxs = 1u << 0;
constexpr uint32_t kChstatTxs = 1u << 1;
constexpr uint32_t kChstatEot = 1u << 2;
constexpr uint32_t kChstatTxffe = 1u << 3;
constexpr uint32_t kChstatTxfff = 1u << 4;
constexpr uint32_t kChstatRxffe = 1u << 5;
constexpr uint32_t kChstatRxfff = 1u << 6;
constexpr uint32_t kChctrlEnable = 1u << 0;
constexpr uint32_t kChctrlExtclkShift = 8, kChctrlExtclkMask = 0xFFu;
constexpr uint32_t kIrqEow = 1u << 17;
constexpr uint32_t kIrqAll = 0x3777Fu;
constexpr uint32_t kTrmTxRx = 0, kTrmRxOnly = 1, kTrmTxOnly = 2;
constexpr uint32_t kFifoBytes = 64u;

constexpr uint32_t irq_tx_empty(uint32_t ch) { return 1u << (4 * ch); }
constexpr uint32_t irq_tx_underflow(uint32_t ch) { return 1u << (4 * ch + 1); }
constexpr uint32_t irq_rx_full(uint32_t ch) { return 1u << (4 * ch + 2); }
constexpr uint32_t kIrqRxOverflow = 1u << 3;  // channel 0's receive overflow

class SpiCfg;

class Mcspi : public Device {
public:
    explicit Mcspi(const char *name, const char *loopback_signal)
        : Device(name),
          loopback_signal_(loopback_signal),
          word_event_(&Mcspi::on_word_done, this),
          ext_event_(&Mcspi::on_ext_word, this)
    {
    }

    // The other controller on the bus clocks `words` (of the peripheral
    // channel's word length), one every `word_time`, after `delay`.
    void external_transfer(const std::vector<uint32_t> &words, Time word_time, Time delay)
    {
        if (ext_.active) {
            fail(Outcome::kModelError, "%s: the other controller is still clocking", name());
        }
        ext_ = External{};
        ext_.active = true;
        ext_.words = words;
        ext_.word_time = word_time;
        bus().scheduler().schedule(ext_event_, bus().now() + delay);
    }
    const std::vector<uint32_t> &external_received() const { return ext_.received; }

    void connect() { bus().signal(loopback_signal_).watch(&Mcspi::on_loopback, this); }

    void reset() override
    {
        bus().scheduler().cancel(word_event_);
        bus().scheduler().cancel(ext_event_);
        ext_ = External{};
        sysconfig_ = irqstatus_ = irqenable_ = wakeupenable_ = syst_ = modulctrl_ = xferlevel_ = 0;
        for (Channel &c : ch_) {
            c = Channel{};
        }
        shifting_ = false;
        update();
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4 && !is_data(offset)) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kHlRev:
        case kHlHwinfo:
        case kRevision:
            return 0;
        case kHlSysconfig:
            return 0;
        case kSysconfig:
            return sysconfig_;
        case kSysstatus:
            return kSysstatusResetDone;
        case kIrqstatus:
            return irqstatus_;
        case kIrqenable:
            return irqenable_;
        case kWakeupenable:
            return wakeupenable_;
        case kSyst:
            return syst_;
        case kModulctrl:
            return modulctrl_;
        case kXferlevel:
            return xferlevel_;
        default:
            break;
        }
        if (offset >= kChconf0 && offset < kChconf0 + kChannels * kChStride) {
            const uint32_t n = (offset - kChconf0) / kChStride;
            Channel &c = ch_[n];
            switch ((offset - kChconf0) % kChStride) {
            case kChconf:
                return c.conf;
            case kChstat:
                return chstat(n);
            case kChctrl:
                return c.ctrl;
            case kTx:
                return c.last_tx;
            case kRx: {
                // Reading takes the oldest received word (0 when none).
                uint32_t value = 0;
                if (!c.rxq.empty()) {
                    value = c.rxq.front();
                    c.rxq.pop_front();
                }
                c.rx_served += word_bytes(n);
                if (c.rx_served >= rx_request_bytes(n)) {
                    c.rx_pending = false;
                }
                evaluate(n);
                try_start();
                update();
                return value;
            }
            default:
                break;
            }
        }
        unknown_register(offset, size, false);
    }

    // Reads have no effect but the receive register's; words move only in
    // writes and in the scheduled word ends.
    Time read_stable_until(uint32_t offset, uint32_t size) const override
    {
        if (size != 4 && !is_data(offset)) {
            return 0;
        }
        switch (offset) {
        case kHlRev:
        case kHlHwinfo:
        case kRevision:
        case kHlSysconfig:
        case kSysconfig:
        case kSysstatus:
        case kIrqstatus:
        case kIrqenable:
        case kWakeupenable:
        case kSyst:
        case kModulctrl:
        case kXferlevel:
            return kNever;
        default:
            break;
        }
        if (offset >= kChconf0 && offset < kChconf0 + kChannels * kChStride) {
            switch ((offset - kChconf0) % kChStride) {
            case kChconf:
            case kChstat:
            case kChctrl:
            case kTx:
                return kNever;
            case kRx:
                return 0;  // takes the oldest received word
            default:
                break;
            }
        }
        return 0;
    }

    void write(uint32_t offset, uint32_t size, uint32_t value) override
    {
        if (size != 4 && !is_data(offset)) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kHlSysconfig:
            break;
        case kSysconfig:
            if (value & kSysconfigSoftReset) {
                reset();  // every register back to its reset value at once
            } else {
                sysconfig_ = value & 0x31Du;
            }
            return;
        case kSysstatus:
            break;  // read-only
        case kIrqstatus:
            irqstatus_ &= ~value;  // write one to clear
            break;
        case kIrqenable:
            irqenable_ = value & kIrqAll;
            break;
        case kWakeupenable:
            wakeupenable_ = value & 1u;
            break;
        case kSyst:
            syst_ = value;
            break;
        case kModulctrl:
            modulctrl_ = value & 0x1FFu;
            break;
        case kXferlevel:
            xferlevel_ = value;
            break;
        default:
            if (offset >= kChconf0 && offset < kChconf0 + kChannels * kChStride) {
                write_channel((offset - kChconf0) / kChStride, (offset - kChconf0) % kChStride, size, value);
                break;
            }
            if (offset >= kDafTx && offset < kDafRx + 4) {
                fail(Outcome::kModelError, "%s: the DMA address-aligned FIFO registers are not modelled", name());
            }
            unknown_register(offset, size, true);
        }
        update();
    }

private:
    struct Channel {
        uint32_t conf = 0x00060000u;  // reset value: DPE1 and DPE0 set
        uint32_t ctrl = 0;
        uint32_t last_tx = 0;
        std::deque<uint32_t> txq, rxq;
        uint32_t written = 0;  // words written since enable (word count)
        uint32_t shifted = 0;  // words shifted since enable
        bool tx_pending = false, rx_pending = false;  // requests made and not yet served
        uint32_t tx_served = 0, rx_served = 0;        // bytes written / read towards them
    };

    static bool is_data(uint32_t offset)
    {
        if (offset < kChconf0 || offset >= kChconf0 + kChannels * kChStride) {
            return false;
        }
        const uint32_t r = (offset - kChconf0) % kChStride;
        return r == kTx || r == kRx;
    }

    static void on_loopback(void *self, uint64_t) { static_cast<Mcspi *>(self)->try_start(); }

    bool loopback() const { return bus().signal(loopback_signal_).value() != 0; }
    bool enabled(uint32_t n) const { return (ch_[n].ctrl & kChctrlEnable) != 0; }
    uint32_t trm(uint32_t n) const { return (ch_[n].conf >> kChconfTrmShift) & kChconfTrmMask; }
    uint32_t word_bits(uint32_t n) const { return ((ch_[n].conf >> kChconfWlShift) & kChconfWlMask) + 1u; }
    uint32_t word_bytes(uint32_t n) const
    {
        const uint32_t bits = word_bits(n);
        return bits <= 8 ? 1u : (bits <= 16 ? 2u : 4u);
    }
    bool tx_fifo(uint32_t n) const { return (ch_[n].conf & kChconfFfew) != 0; }
    bool rx_fifo(uint32_t n) const { return (ch_[n].conf & kChconfFfer) != 0; }
    bool fifo(uint32_t n) const { return tx_fifo(n) || rx_fifo(n); }
    // Queue capacities in words.
    uint32_t fifo_bytes(uint32_t n) const { return (tx_fifo(n) && rx_fifo(n)) ? kFifoBytes / 2 : kFifoBytes; }
    uint32_t tx_capacity(uint32_t n) const { return tx_fifo(n) ? fifo_bytes(n) / word_bytes(n) : 1u; }
    uint32_t rx_capacity(uint32_t n) const { return rx_fifo(n) ? fifo_bytes(n) / word_bytes(n) : 1u; }
    uint32_t word_count() const { return xferlevel_ >> 16; }
    uint32_t tx_level_bytes() const { return (xferlevel_ & 0xFFu) + 1u; }
    uint32_t rx_level_bytes() const { return ((xferlevel_ >> 8) & 0xFFu) + 1u; }
    bool count_limited(uint32_t n) const { return fifo(n) && word_count() != 0; }

    uint32_t chstat(uint32_t n) const
    {
        const Channel &c = ch_[n];
        uint32_t s = 0;
        if (!c.rxq.empty()) {
            s |= kChstatRxs;
        }
        if (c.txq.empty()) {
            s |= kChstatTxs | kChstatTxffe;
        }
        if (c.txq.empty() && !(shifting_ && shifting_ch_ == n) && !(n == 0 && ext_.in_word)) {
            s |= kChstatEot;
        }
        if (c.txq.size() >= tx_capacity(n)) {
            s |= kChstatTxfff;
        }
        if (c.rxq.empty()) {
            s |= kChstatRxffe;
        }
        if (c.rxq.size() >= rx_capacity(n)) {
            s |= kChstatRxfff;
        }
        return s;
    }

    void write_channel(uint32_t n, uint32_t reg, uint32_t size, uint32_t value)
    {
        Channel &c = ch_[n];
        switch (reg) {
        case kChconf:
            c.conf = value & 0x3FFFFFFFu;
            break;
        case kChctrl: {
            const bool was = enabled(n);
            c.ctrl = value & ((kChctrlExtclkMask << kChctrlExtclkShift) | kChctrlEnable);
            if (!was && enabled(n)) {
                // Enabling starts the word count afresh.
                c.written = c.shifted = 0;
                c.tx_pending = c.rx_pending = false;
            } else if (was && !enabled(n)) {
                // Disabling empties the queues and abandons the word in flight.
                c.txq.clear();
                c.rxq.clear();
                c.tx_pending = c.rx_pending = false;
                if (shifting_ && shifting_ch_ == n) {
                    bus().scheduler().cancel(word_event_);
                    shifting_ = false;
                }
            }
            break;
        }
        case kTx:
            c.last_tx = value;
            if (c.txq.size() < tx_capacity(n)) {
                c.txq.push_back(size == 4 ? value : value & ((1u << (8 * size)) - 1u));
                c.written++;
            }
            c.tx_served += word_bytes(n);
            if (c.tx_served >= tx_request_bytes(n)) {
                c.tx_pending = false;
            }
            break;
        case kChstat:
        case kRx:
            break;  // read-only
        default:
            unknown_register(kChconf0 + n * kChStride + reg, size, true);
        }
        evaluate(n);
        try_start();
    }

    // Raises the channel's requests: a request (status bit, and a DMA event
    // when enabled) is made when its condition holds and no earlier request
    // is still outstanding; one is served once a trigger level's worth of
    // bytes has been written (transmit) or read (receive).
    void evaluate(uint32_t n)
    {
        Channel &c = ch_[n];
        const bool en = enabled(n);
        const uint32_t wb = word_bytes(n);
        bool tx_cond;
        bool rx_cond;
        if (tx_fifo(n)) {
            const uint32_t free_bytes = (tx_capacity(n) - static_cast<uint32_t>(c.txq.size())) * wb;
            tx_cond = free_bytes >= tx_level_bytes() && (!count_limited(n) || c.written < word_count());
        } else {
            tx_cond = c.txq.empty();
        }
        if (rx_fifo(n)) {
            rx_cond = static_cast<uint32_t>(c.rxq.size()) * wb >= rx_level_bytes();
        } else {
            rx_cond = !c.rxq.empty();
        }
        if (en && tx_cond && trm(n) != kTrmRxOnly && !c.tx_pending) {
            c.tx_pending = true;
            c.tx_served = 0;
            irqstatus_ |= irq_tx_empty(n);
            if (c.conf & kChconfDmaw) {
                bus().dma_event(kDmaController, kTxEvent[n]);
            }
        }
        if (en && rx_cond && !c.rx_pending) {
            c.rx_pending = true;
            c.rx_served = 0;
            irqstatus_ |= irq_rx_full(n);
            if (c.conf & kChconfDmar) {
                bus().dma_event(kDmaController, kRxEvent[n]);
            }
        }
    }

    uint32_t tx_request_bytes(uint32_t n) const { return tx_fifo(n) ? tx_level_bytes() : word_bytes(n); }
    uint32_t rx_request_bytes(uint32_t n) const { return rx_fifo(n) ? rx_level_bytes() : word_bytes(n); }

    uint64_t clock_hz() const
    {
        return bus().signal("clk.mcspia.gate").value() != 0 ? 0 : bus().signal("clk.mcspia.hz").value();
    }

    uint32_t divider(uint32_t n) const
    {
        const uint32_t clkd = (ch_[n].conf >> kChconfClkdShift) & kChconfClkdMask;
        if (ch_[n].conf & kChconfClkg) {
            const uint32_t ext = (ch_[n].ctrl >> kChctrlExtclkShift) & kChctrlExtclkMask;
            return ((ext << 4) | clkd) + 1u;
        }
        return 1u << clkd;
    }

    // Starts the next word on the first enabled channel that has one.
    void try_start()
    {
        if (shifting_ || (modulctrl_ & kModulctrlPeripheral) != 0) {
            return;
        }
        for (uint32_t n = 0; n < kChannels; n++) {
            Channel &c = ch_[n];
            if (!enabled(n) || (count_limited(n) && c.shifted >= word_count())) {
                continue;
            }
            const uint32_t mode = trm(n);
            const bool rx_room = c.rxq.size() < rx_capacity(n);
            if (mode == kTrmRxOnly ? !rx_room : (c.txq.empty() || (mode == kTrmTxRx && !rx_room))) {
                continue;
            }
            const uint64_t hz = clock_hz();
            if (hz == 0) {
                fail(Outcome::kModelError, "%s: transfer with no functional clock (gated or not set up)", name());
            }
            if (mode != kTrmRxOnly) {
                shift_word_ = c.txq.front();
                c.txq.pop_front();
            } else {
                shift_word_ = 0;
            }
            shifting_ = true;
            shifting_ch_ = n;
            bus().scheduler().schedule(word_event_,
                                       bus().now() + time_of_clock_tick(uint64_t{word_bits(n)} * divider(n), hz));
            evaluate(n);
            update();
            return;
        }
    }

    static void on_word_done(void *self, Time) { static_cast<Mcspi *>(self)->word_done(); }

    void word_done()
    {
        const uint32_t n = shifting_ch_;
        Channel &c = ch_[n];
        shifting_ = false;
        c.shifted++;
        const uint32_t bits = word_bits(n);
        const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
        if (trm(n) != kTrmTxOnly) {
            c.rxq.push_back(loopback() ? (shift_word_ & mask) : 0u);
        }
        if (count_limited(n) && c.shifted == word_count()) {
            irqstatus_ |= kIrqEow;
        }
        evaluate(n);
        try_start();
        update();
    }

    void update() { bus().set_irq(kIrqLineA, (irqstatus_ & irqenable_) != 0); }

    // --- the other controller (peripheral mode, channel 0)

    struct External {
        bool active = false;
        bool in_word = false;
        std::vector<uint32_t> words;
        size_t next = 0;
        Time word_time = 0;
        uint32_t out = 0;  // the module's word going to the controller
        std::vector<uint32_t> received;
    };

    bool peripheral() const { return (modulctrl_ & kModulctrlPeripheral) != 0; }
    static void on_ext_word(void *self, Time) { static_cast<Mcspi *>(self)->ext_word(); }

    // The end of a word (when one is on the wire), then the start of the next.
    void ext_word()
    {
        Channel &c = ch_[0];
        const uint32_t bits = word_bits(0);
        const uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
        const bool listening = peripheral() && enabled(0);
        if (ext_.in_word) {
            ext_.in_word = false;
            ext_.received.push_back(ext_.out & mask);
            if (listening) {
                c.shifted++;
                if (trm(0) != kTrmTxOnly) {
                    if (c.rxq.size() < rx_capacity(0)) {
                        c.rxq.push_back(ext_.words[ext_.next - 1] & mask);
                    } else {
                        irqstatus_ |= kIrqRxOverflow;
                    }
                }
                evaluate(0);
            }
        }
        if (ext_.next >= ext_.words.size()) {
            ext_.active = false;  // the controller releases the chip select
            update();
            return;
        }
        ext_.next++;
        ext_.in_word = true;
        ext_.out = 0;  // nobody drives the line
        if (listening && trm(0) != kTrmRxOnly) {
            if (!c.txq.empty()) {
                ext_.out = c.txq.front();
                c.txq.pop_front();
            } else {
                irqstatus_ |= irq_tx_underflow(0);
            }
            evaluate(0);
        }
        bus().scheduler().schedule(ext_event_, bus().now() + ext_.word_time);
        update();
    }

    const char *loopback_signal_;
    Event word_event_;
    Event ext_event_;
    External ext_;
    uint32_t sysconfig_ = 0, irqstatus_ = 0, irqenable_ = 0, wakeupenable_ = 0, syst_ = 0, modulctrl_ = 0,
             xferlevel_ = 0;
    Channel ch_[kChannels];
    bool shifting_ = false;
    uint32_t shifting_ch_ = 0;
    uint32_t shift_word_ = 0;
};

// APPSS_SPIA_CFG / APPSS_SPIB_CFG: only the loopback bit acts ("mcspia.loopback",
// "mcspib.loopback"); the other bits are stored.
class SpiCfg : public Device {
public:
    SpiCfg() : Device("app control SPI configuration") {}

    void reset() override
    {
        cfg_[0] = cfg_[1] = 0;
        publish();
    }

    uint32_t read(uint32_t offset, uint32_t size) override
    {
        if (size != 4) {
            bad_width(offset, size);
        }
        switch (offset) {
        case kSpiaCfg:
            return cfg_[0];
        case kSpibCfg:
            return cfg_[1];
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
        case kSpiaCfg:
            cfg_[0] = value;
            break;
        case kSpibCfg:
            cfg_[1] = value;
            break;
        default:
            unknown_register(offset, size, true);
        }
        publish();
    }

private:
    void publish()
    {
        bus().signal("mcspia.loopback").set((cfg_[0] & kSpiCfgLoopback) != 0 ? 1 : 0);
        bus().signal("mcspib.loopback").set((cfg_[1] & kSpiCfgLoopback) != 0 ? 1 : 0);
    }

    uint32_t cfg_[2] = {};
};

Mcspi *g_spi = nullptr;

void install(Machine &machine)
{
    Mcspi *spi = new Mcspi("McSPI A", "mcspia.loopback");
    g_spi = spi;
    SpiCfg *cfg = new SpiCfg();
    machine.bus().map_device(kSpiCfgBase, 8, *cfg);
    machine.bus().map_device(kBaseA, kBlockSize, *spi);
    spi->connect();
}

Mcspi &model()
{
    if (g_spi == nullptr) {
        fail(Outcome::kModelError, "McSPI: the model is not installed");
    }
    return *g_spi;
}

}  // namespace

namespace mcspi {

void external_transfer(const std::vector<uint32_t> &words, Time word_time, Time delay)
{
    model().external_transfer(words, word_time, delay);
}
const std::vector<uint32_t> &external_received() { return model().external_received(); }

}  // namespace mcspi

SIM_MODEL_INSTALLER(mcspi, install);

}  // namespace sim
