/*
 * Register offsets and helpers shared by the accelerator driver's modules.
 */
#ifndef DRIVERS_HWA_PRIV_H_
#define DRIVERS_HWA_PRIV_H_

#include <stdint.h>

#include "hw_access.h"

#ifdef __cplusplus

namespace hwa {

/* Offsets in the control register block. */
constexpr uint32_t kReg1 = 0x000u;
constexpr uint32_t kReg2 = 0x004u;
constexpr uint32_t kReg3 = 0x008u;
constexpr uint32_t kReg5 = 0x010u;
constexpr uint32_t kReg6 = 0x014u;
constexpr uint32_t kReg7 = 0x018u;
constexpr uint32_t kReg8 = 0x01Cu;
constexpr uint32_t kReg11 = 0x020u;
constexpr uint32_t kReg12 = 0x024u;
constexpr uint32_t kReg13 = 0x028u;
constexpr uint32_t kReg14 = 0x02Cu;
constexpr uint32_t kReg15 = 0x030u;
constexpr uint32_t kSigDmaChDone = 0x0A0u;
constexpr uint32_t kFftClip = 0x0E4u;
constexpr uint32_t kFftPeakCnt = 0x0E8u;
constexpr uint32_t kCmpEgeK0123 = 0x0F8u;
constexpr uint32_t kCmpEgeK4567 = 0x0FCu;
constexpr uint32_t kMemInit = 0x104u;
constexpr uint32_t kReg16 = 0x12Cu;
constexpr uint32_t kDcEstISw = 0x130u;
constexpr uint32_t kDcEstQSw = 0x190u;
constexpr uint32_t kDcEstShift = 0x238u;
constexpr uint32_t kDcEstScale = 0x23Cu;
constexpr uint32_t kCmultScale1I = 0x358u;
constexpr uint32_t kCmultScale1Q = 0x370u;
constexpr uint32_t kClrMiscClip = 0x388u;

/* HWACCREG1 fields. */
constexpr uint32_t kReg1Enable = 0x7u;
constexpr uint32_t kReg1Clock = 0x38u;
constexpr uint32_t kReg1Reset = 0x1C0u;
constexpr uint32_t kReg1Fft1D = 1u << 10;
constexpr uint32_t kReg1OpenBit = 1u << 11;

/* Parameter-set word 0 fields owned by the interrupt configuration. */
constexpr uint32_t kW0CpuIrq = 1u << 7;
constexpr uint32_t kW0DmaReq = 1u << 8;
constexpr uint32_t kW0DmaChanShift = 9u;
constexpr uint32_t kW0DmaChanMask = 0xFu << kW0DmaChanShift;
constexpr uint32_t kW0IrqFields = 0x1F80u; /* bits 7-12 */

/* Every read-modify-write of a control register stores the new value twice. */
inline void writeTwice(uint32_t addr, uint32_t value)
{
    HW_WR_REG32_RAW(addr, value);
    HW_WR_REG32_RAW(addr, value);
}

/* Read-modify-write of a field: (reg & ~mask) | ((value << shift) & mask), stored twice. */
inline void setField(uint32_t addr, uint32_t mask, uint32_t shift, uint32_t value)
{
    const uint32_t reg = HW_RD_REG32_RAW(addr);
    writeTwice(addr, (reg & ~mask) | ((value << shift) & mask));
}

inline void setBits(uint32_t addr, uint32_t mask) { writeTwice(addr, HW_RD_REG32_RAW(addr) | mask); }
inline void clearBits(uint32_t addr, uint32_t mask) { writeTwice(addr, HW_RD_REG32_RAW(addr) & ~mask); }

} /* namespace hwa */

#endif /* __cplusplus */

#endif /* DRIVERS_HWA_PRIV_H_ */
