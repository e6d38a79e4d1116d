// SCI-type UART: one transmit buffer byte and a shift register, one receive
// holding register, level interrupt, DMA requests on the rising edges of
// "ready and DMA-enabled".
//
// Simplifications:
// - The receiver starts a character only while its holding register is
//   empty: the peer's characters wait instead of overrunning (an overrun is
//   produced only when the peer injects one with its error flags).
// - Interrupt level selection (SCISETINTLVL/SCICLEARINTLVL) is stored; every
//   source drives the one interrupt line the device wires.
// - Characters shorter than 8 bits are delivered right-aligned in SCIRD.
// - Break, wake-up, loopback and the LIN features of the block are absent.
#include "sim/models/uart.h"

#include <cinttypes>
#include <poll.h>
#include <unistd.h>

#include "sim/machine.h"
#include "sim/models.h"
#include "sim/models/power.h"
#include "sim/report.h"

namespace sim {

namespace {

// Register offsets.
constexpr uint32_t kGcr0 = 0x00;
constexpr uint32_t kGcr1 = 0x04;
constexpr uint32_t kSetInt = 0x0C;
constexpr uint32_t kClearInt = 0x10;
constexpr uint32_t kSetIntLvl = 0x14;
constexpr uint32_t kClearIntLvl = 0x18;
constexpr uint32_t kFlr = 0x1C;
constexpr uint32_t kChar = 0x28;
constexpr uint32_t kBaud = 0x2C;
constexpr uint32_t kRd = 0x34;
constexpr uint32_t kTd = 0x38;
constexpr uint32_t kPio0 = 0x3C;
constexpr uint32_t kPio8 = 0x5C;
constexpr uint32_t kBlockSize = 0x100;

// SCIGCR0 / SCIGCR1 bits.
constexpr uint32_t kGcr0Reset = 1u << 0;  // 1: module out of reset
constexpr uint32_t kGcr1ParityEnable = 1u << 2;
constexpr uint32_t kGcr1TwoStopBits = 1u << 4;
constexpr uint32_t kGcr1SwnRst = 1u << 7;  // 0: state machine held in reset
constexpr uint32_t kGcr1RxEnable = 1u << 24;
constexpr uint32_t kGcr1TxEnable = 1u << 25;

constexpr uint32_t kIntEnableBits = Uart::kTxReady | Uart::kRxReady | Uart::kTxDma | Uart::kRxDma | Uart::kRxDmaAll |
                                    Uart::kLineErrors;

}  // namespace

Uart::Uart(const char *name, const Wiring &wiring)
    : Device(name), wiring_(wiring), tx_event_(&Uart::on_tx_done, this), rx_event_(&Uart::on_rx_done, this)
{
}

void Uart::reset()
{
    bus().scheduler().cancel(tx_event_);
    bus().scheduler().cancel(rx_event_);
    gcr0_ = gcr1_ = intena_ = intlvl_ = flr_ = chr_ = baud_ = rd_ = td_ = 0;
    for (uint32_t &p : pio_) {
        p = 0;
    }
    td_full_ = shifting_ = receiving_ = false;
    shift_byte_ = rx_byte_ = 0;
    rx_errors_ = 0;
    paused_ = false;
    rx_poll_since_ = rx_polled_at_ = kNever;
    tx_left_ = rx_left_ = 0;
    flr_ = kTxReady | kTxEmpty;
    update_irq();
}

void Uart::connect_clock()
{
    const std::string name = wiring_.clock;
    bus().signal(name + ".gate").watch(&Uart::on_clock_change, this);
    bus().signal(name + ".hz").watch(&Uart::on_clock_change, this);
}

void Uart::on_clock_change(void *self, uint64_t) { static_cast<Uart *>(self)->clock_changed(); }

// A stopped clock pauses characters in flight; they resume where they were.
void Uart::clock_changed()
{
    Scheduler &s = bus().scheduler();
    const bool clocked = clock_hz() != 0;
    if (!clocked && !paused_) {
        paused_ = true;
        tx_left_ = tx_event_.armed() ? tx_event_.due() - s.now() : 0;
        rx_left_ = rx_event_.armed() ? rx_event_.due() - s.now() : 0;
        s.cancel(tx_event_);
        s.cancel(rx_event_);
    } else if (clocked && paused_) {
        paused_ = false;
        if (shifting_) {
            s.schedule(tx_event_, s.now() + tx_left_);
        }
        if (receiving_) {
            s.schedule(rx_event_, s.now() + rx_left_);
        }
        start_tx(s.now());
        start_rx(s.now());
        update_irq();
    }
}

uint64_t Uart::clock_hz() const
{
    const std::string name = wiring_.clock;
    return bus().signal(name + ".gate").value() != 0 ? 0 : bus().signal(name + ".hz").value();
}

bool Uart::running() const
{
    return (gcr0_ & kGcr0Reset) != 0 && (gcr1_ & kGcr1SwnRst) != 0 && clock_hz() != 0 && !paused_;
}

Time Uart::character_time() const
{
    const uint64_t hz = clock_hz();
    if (hz == 0) {
        fail(Outcome::kModelError, "%s: transfer with no functional clock (gated or not set up)", name());
    }
    const uint64_t bits = 1u + ((chr_ & 7u) + 1u) + ((gcr1_ & kGcr1ParityEnable) ? 1u : 0u) +
                          ((gcr1_ & kGcr1TwoStopBits) ? 2u : 1u);
    const uint64_t clocks = bits * 16u * (static_cast<uint64_t>(baud_) + 1u);
    return time_of_clock_tick(clocks, hz);
}

void Uart::dma_request(uint32_t event)
{
    if (wiring_.dma_controller == kNoDma) {
        fail(Outcome::kModelError, "%s: DMA requests enabled, but this UART's DMA requests are not wired", name());
    }
    bus().dma_event(wiring_.dma_controller, event);
}

void Uart::set_tx_ready(bool ready)
{
    const bool was = (flr_ & kTxReady) != 0;
    flr_ = ready ? (flr_ | kTxReady) : (flr_ & ~kTxReady);
    if (ready && !was && (intena_ & kTxDma)) {
        dma_request(wiring_.tx_event);
    }
}

void Uart::start_tx(Time at)
{
    if (!running() || (gcr1_ & kGcr1TxEnable) == 0 || shifting_ || !td_full_) {
        return;
    }
    shift_byte_ = static_cast<uint8_t>(td_);
    shifting_ = true;
    td_full_ = false;
    flr_ &= ~kTxEmpty;
    set_tx_ready(true);
    bus().scheduler().schedule(tx_event_, at + character_time());
}

void Uart::on_tx_done(void *self, Time due) { static_cast<Uart *>(self)->tx_done(due); }

void Uart::tx_done(Time due)
{
    shifting_ = false;
    if (peer_ != nullptr) {
        peer_->transmitted(shift_byte_);
    }
    if (td_full_) {
        start_tx(due);
    } else {
        flr_ |= kTxEmpty;
    }
    update_irq();
}

void Uart::start_rx(Time at)
{
    if (!running() || (gcr1_ & kGcr1RxEnable) == 0 || receiving_ || (flr_ & kRxReady) || peer_ == nullptr) {
        return;
    }
    uint8_t byte;
    uint32_t errors = 0;
    if (!peer_->next_input(&byte, &errors)) {
        return;
    }
    rx_byte_ = byte;
    rx_errors_ = errors & kLineErrors;
    receiving_ = true;
    bus().scheduler().schedule(rx_event_, at + character_time());
}

void Uart::on_rx_done(void *self, Time due) { static_cast<Uart *>(self)->rx_done(due); }

void Uart::rx_done(Time)
{
    receiving_ = false;
    rd_ = rx_byte_;
    flr_ |= kRxReady | rx_errors_;
    if (intena_ & (kRxDma | kRxDmaAll)) {
        dma_request(wiring_.rx_event);
    }
    update_irq();
}

bool Uart::waiting_for_input() const
{
    const bool armed = (intena_ & (kRxReady | kRxDma | kRxDmaAll)) != 0;
    const bool polled = rx_poll_since_ != kNever && rx_polled_at_ - rx_poll_since_ >= milliseconds(1) &&
                        bus().now() - rx_polled_at_ <= milliseconds(1);
    return running() && (gcr1_ & kGcr1RxEnable) != 0 && (armed || polled) && (flr_ & kRxReady) == 0 && !receiving_;
}

void Uart::input_ready()
{
    start_rx(bus().now());
    update_irq();
}

void Uart::update_irq()
{
    const bool level = (flr_ & intena_ & (kTxReady | kRxReady | kLineErrors)) != 0;
    bus().set_irq(wiring_.irq_line, level);
}

uint32_t Uart::read(uint32_t offset, uint32_t size)
{
    // SCIRD and SCITD also take byte and halfword accesses (DMA moves bytes).
    if (size != 4 && offset != kRd && offset != kTd) {
        bad_width(offset, size);
    }
    switch (offset) {
    case kGcr0:
        return gcr0_;
    case kGcr1:
        return gcr1_;
    case kSetInt:
    case kClearInt:
        return intena_;
    case kSetIntLvl:
    case kClearIntLvl:
        return intlvl_;
    case kFlr:
        // Seen by waiting_for_input: a polled read finds nothing received
        // (the transmitter idle, so the flags are not read for it).
        if ((flr_ & kRxReady) == 0 && !td_full_ && !shifting_) {
            if (rx_poll_since_ == kNever) {
                rx_poll_since_ = bus().now();
            }
            rx_polled_at_ = bus().now();
        }
        return flr_;
    case kChar:
        return chr_;
    case kBaud:
        return baud_;
    case kRd: {
        // Reading the received character frees the holding register.
        const uint32_t value = rd_;
        flr_ &= ~kRxReady;
        rx_poll_since_ = kNever;
        start_rx(bus().now());
        update_irq();
        return value;
    }
    case kTd:
        return td_;
    default:
        if (offset >= kPio0 && offset <= kPio8 && (offset % 4) == 0) {
            return pio_[(offset - kPio0) / 4];
        }
        unknown_register(offset, size, false);
    }
}

// Characters move only in writes and in the scheduled character ends, and
// typed input arrives only in the console's scheduled checks.
Time Uart::read_stable_until(uint32_t offset, uint32_t size) const
{
    if (size != 4 && offset != kRd && offset != kTd) {
        return 0;
    }
    switch (offset) {
    case kFlr:
        // A read finding nothing received with the transmitter idle counts as
        // a poll for typed input (waiting_for_input): it has an effect.
        return (flr_ & kRxReady) == 0 && !td_full_ && !shifting_ ? 0 : kNever;
    case kRd:
        return 0;  // frees the holding register
    case kGcr0:
    case kGcr1:
    case kSetInt:
    case kClearInt:
    case kSetIntLvl:
    case kClearIntLvl:
    case kChar:
    case kBaud:
    case kTd:
        return kNever;
    default:
        if (offset >= kPio0 && offset <= kPio8 && (offset % 4) == 0) {
            return kNever;  // SCIPIO0..8
        }
        return 0;
    }
}

void Uart::write(uint32_t offset, uint32_t size, uint32_t value)
{
    if (size != 4 && offset != kTd) {
        bad_width(offset, size);
    }
    switch (offset) {
    case kGcr0:
        gcr0_ = value & kGcr0Reset;
        if ((gcr0_ & kGcr0Reset) == 0) {
            // Module reset: every register back to its reset value.
            const uint32_t keep_gcr0 = gcr0_;
            reset();
            gcr0_ = keep_gcr0;
        }
        break;
    case kGcr1: {
        const bool was_running = running();
        gcr1_ = value;
        if (was_running && !running()) {
            // Software reset of the state machine: transfers in flight are
            // abandoned and the status flags return to their reset values.
            bus().scheduler().cancel(tx_event_);
            bus().scheduler().cancel(rx_event_);
            td_full_ = shifting_ = receiving_ = paused_ = false;
            flr_ = kTxReady | kTxEmpty;
        }
        start_tx(bus().now());
        start_rx(bus().now());
        break;
    }
    case kSetInt: {
        const uint32_t newly = value & kIntEnableBits & ~intena_;
        intena_ |= value & kIntEnableBits;
        // A DMA request is raised at once when the condition already holds.
        if ((newly & kTxDma) && (flr_ & kTxReady)) {
            dma_request(wiring_.tx_event);
        }
        // The receive request is one request enabled by either bit: it rises
        // when the first of them is set.
        const uint32_t rx_bits = kRxDma | kRxDmaAll;
        if ((newly & rx_bits) && (intena_ & rx_bits) == (newly & rx_bits) && (flr_ & kRxReady)) {
            dma_request(wiring_.rx_event);
        }
        break;
    }
    case kClearInt:
        intena_ &= ~value;
        break;
    case kSetIntLvl:
        intlvl_ |= value & kIntEnableBits;
        break;
    case kClearIntLvl:
        intlvl_ &= ~value;
        break;
    case kFlr:
        flr_ &= ~(value & kLineErrors);  // line-error flags are write-one-to-clear
        break;
    case kChar:
        chr_ = value & 7u;
        break;
    case kBaud:
        baud_ = value & 0x00FFFFFFu;
        break;
    case kRd:
        break;  // read-only
    case kTd:
        td_ = value & 0xFFu;
        td_full_ = true;
        rx_poll_since_ = kNever;
        set_tx_ready(false);
        flr_ &= ~kTxEmpty;
        start_tx(bus().now());
        break;
    default:
        if (offset >= kPio0 && offset <= kPio8 && (offset % 4) == 0) {
            pio_[(offset - kPio0) / 4] = value;
            break;
        }
        unknown_register(offset, size, true);
    }
    update_irq();
}

void ConsolePeer::transmitted(uint8_t byte)
{
    output_.push_back(static_cast<char>(byte));
    if (output_fd_ >= 0) {
        (void)!::write(output_fd_, &byte, 1);
    }
    if (listener_ != nullptr) {
        listener_(listener_context_, output_);
    }
}

bool ConsolePeer::next_input(uint8_t *byte, uint32_t *error_flags)
{
    if (input_.empty()) {
        return false;
    }
    *byte = input_.front().byte;
    *error_flags = input_.front().errors;
    input_.pop_front();
    return true;
}

void ConsolePeer::type(const std::string &text, uint32_t error_flags)
{
    for (char c : text) {
        input_.push_back(Input{static_cast<uint8_t>(c), error_flags});
        error_flags = 0;
    }
    uart_.input_ready();
}

void ConsolePeer::attach_host_input(int fd)
{
    input_fd_ = fd;
    input_is_terminal_ = isatty(fd) != 0;
    poll_event_.set_observer(true, &ConsolePeer::host_input_acts);
    uart_.bus().scheduler().schedule(poll_event_, uart_.bus().now() + milliseconds(1));
}

void ConsolePeer::on_poll(void *self, Time due) { static_cast<ConsolePeer *>(self)->poll_host(due); }

// Host input can change the device only once it arrives, and only when
// something waits for it: the program for a character, or the sleeping
// device for activity on the line.
bool ConsolePeer::host_input_acts(const void *self)
{
    const ConsolePeer &peer = *static_cast<const ConsolePeer *>(self);
    return peer.input_fd_ >= 0 &&
           (peer.uart_.waiting_for_input() || (&peer == &uarts::console(1) && power::console_line_wakes()));
}

void ConsolePeer::poll_host(Time due)
{
    if (input_fd_ < 0) {
        return;
    }
    // A person at a terminal: while the program waits for a character and
    // none is queued, wait for them instead of letting time run on.
    const bool wait = input_is_terminal_ && time_stops_for_typing_ && input_.empty() && uart_.waiting_for_input();
    struct pollfd p = {input_fd_, POLLIN, 0};
    if (::poll(&p, 1, wait ? -1 : 0) > 0) {
        char buf[256];
        const ssize_t n = ::read(input_fd_, buf, sizeof buf);
        if (n <= 0) {
            input_fd_ = -1;  // end of input
            input_ended_ = true;
            return;
        }
        for (ssize_t i = 0; i < n; i++) {
            // A terminal sends its Enter key as a line feed; the console line
            // end of the device is a carriage return.
            const char c = (input_is_terminal_ && buf[i] == '\n') ? '\r' : buf[i];
            input_.push_back(Input{static_cast<uint8_t>(c), 0});
        }
        uart_.input_ready();
    }
    uart_.bus().scheduler().schedule(poll_event_, due + milliseconds(1));
}

namespace uarts {

namespace {
Uart *g_uart[2];
ConsolePeer *g_console[2];

constexpr uint32_t kUart0Base = 0x53F7F000u;
constexpr uint32_t kUart1Base = 0x57F7F000u;

void install(Machine &machine)
{
    // UART1 is the console of every program: exception 78 (line 62), DMA
    // events 34 (receive) and 35 (transmit) of the main EDMA controller.
    // UART0's wiring is not documented; it gets the driver's default line
    // 8 (exception 24) and no DMA requests.
    static const Uart::Wiring kWiring[2] = {
        {8, Uart::kNoDma, 0, 0, "clk.uart0"},
        {62, 0, 34, 35, "clk.uart1"},
    };
    static const char *const kNames[2] = {"UART0", "UART1"};
    const uint32_t bases[2] = {kUart0Base, kUart1Base};
    for (uint32_t n = 0; n < 2; n++) {
        g_uart[n] = new Uart(kNames[n], kWiring[n]);
        g_console[n] = new ConsolePeer(*g_uart[n]);
        g_uart[n]->set_peer(g_console[n]);
        machine.bus().map_device(bases[n], kBlockSize, *g_uart[n]);
        g_uart[n]->connect_clock();
    }
}
}  // namespace

Uart &instance(uint32_t n) { return *g_uart[n]; }
ConsolePeer &console(uint32_t n) { return *g_console[n]; }

}  // namespace uarts

SIM_MODEL_INSTALLER(uart, uarts::install);

}  // namespace sim
