// Helpers shared by the CRC tests.
#pragma once

#include <cstdint>
#include <vector>

#include <drivers/crc/crc.h>
#include <kernel/dpl/SystemP.h>

#include "hw_access.h"
#include "sim/testing.h"

namespace crctest {

constexpr uint32_t kCrcBase = 0x54020000u;
constexpr uint32_t kCtrl0 = kCrcBase + CRC_CTRL0;
constexpr uint32_t kCtrl2 = kCrcBase + CRC_CTRL2;

inline uint32_t rd(uint32_t addr) { return HW_RD_REG32_RAW(addr); }
inline void wr(uint32_t addr, uint32_t value) { HW_WR_REG32_RAW(addr, value); }

// Records every bus access while it exists.
class AccessLog {
public:
    AccessLog() { sim::Machine::instance().bus().set_access_log(&log_); }
    ~AccessLog() { sim::Machine::instance().bus().set_access_log(nullptr); }
    AccessLog(const AccessLog &) = delete;
    AccessLog &operator=(const AccessLog &) = delete;

    std::vector<sim::Access> writes() const { return select(true); }
    std::vector<sim::Access> reads() const { return select(false); }

private:
    std::vector<sim::Access> select(bool is_write) const
    {
        std::vector<sim::Access> w;
        for (const sim::Access &a : log_) {
            if (a.is_write == is_write) {
                w.push_back(a);
            }
        }
        return w;
    }

    std::vector<sim::Access> log_;
};

// Sets up a channel in full-CPU mode as the programs do and returns the
// address data is written to.
inline uint32_t start_channel(CRC_Channel_t channel, uint32_t count, CRC_Type_t type, CRC_Data_Size_t width,
                              uint8_t bitSwap, uint8_t byteSwap)
{
    CRC_SignatureRegAddr addr = {};
    CRC_getPSASigRegAddr(kCrcBase, channel, &addr);
    CRC_initialize(kCrcBase, channel, 0, 0);
    CRC_configure(kCrcBase, channel, count, 1, CRC_OPERATION_MODE_FULLCPU, type, width, bitSwap, byteSwap);
    CRC_channelReset(kCrcBase, channel);
    return addr.regL;
}

}  // namespace crctest
