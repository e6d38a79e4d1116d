// Helpers shared by the SoC tests: register access from the test body (which
// runs on the simulated core), the bus's access log and the signals the
// models publish.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <kernel/dpl/SystemP.h>

#include "hw_access.h"
#include "sim/testing.h"

namespace soctest {

// Device addresses, as the device's documentation gives them.
constexpr uint32_t kRcm = 0x56040000u;
constexpr uint32_t kCpuClkctl = kRcm + 0x04u;
constexpr uint32_t kCanClkctl = kRcm + 0x0Cu;
constexpr uint32_t kSpiClkctl = kRcm + 0x14u;
constexpr uint32_t kQspiClkctl = kRcm + 0x24u;
constexpr uint32_t kTopssClkctl = kRcm + 0x2Cu;
constexpr uint32_t kRtiClkctl = kRcm + 0x34u;
constexpr uint32_t kWdClkctl = kRcm + 0x3Cu;
constexpr uint32_t kUart0Clkctl = kRcm + 0x44u;
constexpr uint32_t kUart1Clkctl = kRcm + 0x4Cu;
constexpr uint32_t kI2cClkctl = kRcm + 0x54u;
constexpr uint32_t kLinClkctl = kRcm + 0x5Cu;
constexpr uint32_t kGate0 = kRcm + 0x74u;
constexpr uint32_t kGate1 = kRcm + 0x78u;
constexpr uint32_t kGate2 = kRcm + 0x7Cu;
constexpr uint32_t kBlockReset0 = kRcm + 0x80u;
constexpr uint32_t kBlockReset2 = kRcm + 0x88u;
constexpr uint32_t kRcmKick0 = kRcm + 0x1008u;

constexpr uint32_t kCtrl = 0x56060000u;
constexpr uint32_t kPrcm = 0x5A040000u;
constexpr uint32_t kPad = 0x5A000000u;
constexpr uint32_t kPadKick0 = kPad + 0x68u;
constexpr uint32_t kPadKick1 = kPad + 0x6Cu;
constexpr uint32_t kPllCtrl = 0x5B040004u;
constexpr uint32_t kPllStatus = 0x5B040020u;

inline uint32_t rd(uint32_t addr) { return HW_RD_REG32_RAW(addr); }
inline void wr(uint32_t addr, uint32_t value) { HW_WR_REG32_RAW(addr, value); }

inline sim::Bus &bus() { return sim::Machine::instance().bus(); }
inline uint64_t signal(const std::string &name) { return bus().signal(name).value(); }

// Records every bus access while it exists.
class AccessLog {
public:
    AccessLog() { bus().set_access_log(&log_); }
    ~AccessLog() { bus().set_access_log(nullptr); }
    AccessLog(const AccessLog &) = delete;
    AccessLog &operator=(const AccessLog &) = delete;

    const std::vector<sim::Access> &all() const { return log_; }
    // The writes to [base, base + size), in order.
    std::vector<sim::Access> writes(uint32_t base = 0, uint32_t size = 0xFFFFFFFFu) const
    {
        std::vector<sim::Access> w;
        for (const sim::Access &a : log_) {
            if (a.is_write && a.addr - base < size) {
                w.push_back(a);
            }
        }
        return w;
    }
    void clear() { log_.clear(); }

private:
    std::vector<sim::Access> log_;
};

}  // namespace soctest
