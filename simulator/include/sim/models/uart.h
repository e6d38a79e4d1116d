// Serial communication interface (SCI-type UART) model and its peer.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "sim/bus.h"

namespace sim {

// What sits at the other end of a UART's lines.
class UartPeer {
public:
    virtual ~UartPeer() = default;
    // A character left the transmitter.
    virtual void transmitted(uint8_t byte) = 0;
    // The next character to receive, if one is waiting.
    virtual bool next_input(uint8_t *byte, uint32_t *error_flags) = 0;
};

class Uart : public Device {
public:
    // SCIFLR / SCISETINT bits.
    static constexpr uint32_t kTxReady = 1u << 8;
    static constexpr uint32_t kRxReady = 1u << 9;
    static constexpr uint32_t kTxEmpty = 1u << 11;
    static constexpr uint32_t kTxDma = 1u << 16;
    static constexpr uint32_t kRxDma = 1u << 17;
    static constexpr uint32_t kRxDmaAll = 1u << 18;
    static constexpr uint32_t kParityError = 1u << 24;
    static constexpr uint32_t kOverrunError = 1u << 25;
    static constexpr uint32_t kFramingError = 1u << 26;
    static constexpr uint32_t kLineErrors = kParityError | kOverrunError | kFramingError;

    static constexpr uint32_t kNoDma = 0xFFFFFFFFu;

    struct Wiring {
        uint32_t irq_line;        // device interrupt line
        uint32_t dma_controller;  // EDMA controller id on the bus, or kNoDma
        uint32_t rx_event;        // DMA event of "received byte ready"
        uint32_t tx_event;        // DMA event of "transmitter ready"
        const char *clock;        // clock signal name, "clk.<module>"
    };

    Uart(const char *name, const Wiring &wiring);

    uint32_t read(uint32_t offset, uint32_t size) override;
    Time read_stable_until(uint32_t offset, uint32_t size) const override;
    void write(uint32_t offset, uint32_t size, uint32_t value) override;
    void reset() override;

    void set_peer(UartPeer *peer) { peer_ = peer; }
    // Follows the functional clock's signals (call once mapped).
    void connect_clock();
    // The peer calls this when input becomes available.
    void input_ready();
    // Time one character takes on the line with the current settings.
    Time character_time() const;
    // True while the program waits for a character: reception is enabled
    // with its interrupt or DMA request, or the program has kept polling the
    // flags for a millisecond, finding nothing received with the transmitter
    // idle, without sending or reading a character (a polled read); and
    // nothing is received or arriving.
    bool waiting_for_input() const;

private:
    static void on_clock_change(void *self, uint64_t value);
    void clock_changed();
    static void on_tx_done(void *self, Time due);
    static void on_rx_done(void *self, Time due);
    void tx_done(Time due);
    void rx_done(Time due);
    void start_tx(Time at);
    void start_rx(Time at);
    void set_tx_ready(bool ready);
    void dma_request(uint32_t event);
    void update_irq();
    bool running() const;
    uint64_t clock_hz() const;

    Wiring wiring_;
    UartPeer *peer_ = nullptr;
    Event tx_event_;
    Event rx_event_;

    // Registers.
    uint32_t gcr0_ = 0;
    uint32_t gcr1_ = 0;
    uint32_t intena_ = 0;   // SCISETINT / SCICLEARINT enables
    uint32_t intlvl_ = 0;   // SCISETINTLVL / SCICLEARINTLVL
    uint32_t flr_ = 0;      // SCIFLR status bits
    uint32_t chr_ = 0;      // SCICHAR
    uint32_t baud_ = 0;     // SCIBAUD
    uint32_t rd_ = 0;       // SCIRD
    uint32_t td_ = 0;       // SCITD
    uint32_t pio_[9] = {};  // SCIPIO0..8

    // Transmitter: one buffer byte and the shift register.
    bool td_full_ = false;
    bool shifting_ = false;
    uint8_t shift_byte_ = 0;
    // Receiver.
    bool receiving_ = false;
    // Flag reads that found nothing received with the transmitter idle, since
    // the last character sent or read: the first and the last.
    Time rx_poll_since_ = kNever;
    Time rx_polled_at_ = kNever;
    uint8_t rx_byte_ = 0;
    uint32_t rx_errors_ = 0;
    // While the clock is stopped, the time characters in flight still need.
    bool paused_ = false;
    Time tx_left_ = 0;
    Time rx_left_ = 0;
};

// A terminal on a UART: what the program transmits is collected (and echoed
// to a host file descriptor when one is given); what is typed is queued.
class ConsolePeer : public UartPeer {
public:
    explicit ConsolePeer(Uart &uart, int output_fd = -1) : uart_(uart), output_fd_(output_fd) {}

    void transmitted(uint8_t byte) override;
    bool next_input(uint8_t *byte, uint32_t *error_flags) override;

    // Queues typed characters; error_flags (SCIFLR line-error bits) apply to
    // the first of them.
    void type(const std::string &text, uint32_t error_flags = 0);

    // Takes typed input from a host file descriptor as well (the program
    // runner's standard input), checked every millisecond of virtual time.
    // The check is no device event in itself: it counts as one only while
    // the program waits for a character (or the device sleeps with the
    // line as a wake-up source) and the input has not ended, at a terminal
    // and from a pipe alike. When it is a terminal and the program waits
    // for a character, virtual time stops until the person types one,
    // unless set_time_stops_for_typing(false).
    void attach_host_input(int fd);
    // Whether virtual time stops for a person at a terminal (true at first);
    // false: time runs on and what they type arrives when they type it.
    void set_time_stops_for_typing(bool stops) { time_stops_for_typing_ = stops; }
    const std::string &output() const { return output_; }
    // Where transmitted characters are also written (-1: nowhere).
    void set_output_fd(int fd) { output_fd_ = fd; }
    // Called after each transmitted character with everything sent so far.
    using Listener = void (*)(void *context, const std::string &output);
    void set_listener(Listener listener, void *context)
    {
        listener_ = listener;
        listener_context_ = context;
    }
    void clear_output() { output_.clear(); }
    size_t pending_input() const { return input_.size(); }
    // The host input attached has ended (and all of it has been queued).
    bool input_ended() const { return input_ended_; }

private:
    struct Input {
        uint8_t byte;
        uint32_t errors;
    };
    static void on_poll(void *self, Time due);
    static bool host_input_acts(const void *self);
    void poll_host(Time due);

    Uart &uart_;
    int output_fd_;
    Listener listener_ = nullptr;
    void *listener_context_ = nullptr;
    int input_fd_ = -1;
    bool input_is_terminal_ = false;
    bool input_ended_ = false;
    bool time_stops_for_typing_ = true;
    Event poll_event_{&ConsolePeer::on_poll, this};
    std::string output_;
    std::deque<Input> input_;
};

namespace uarts {
// The device's UART instances (UART0 at 0x53F7F000, UART1 at 0x57F7F000)
// and their consoles.
Uart &instance(uint32_t n);
ConsolePeer &console(uint32_t n);
}  // namespace uarts

}  // namespace sim
