/*
 * LIN/SCI: a stateless register layer for the LIN module.
 *
 * The module works as a LIN node (commander or responder) or as an SCI, a
 * plain asynchronous serial interface. There is no driver object: the
 * functions below work on the module's fixed base address, which each checks
 * with an assertion, and are called in sequence by the start-up
 * configuration and the programs. Configure between LIN_enterSoftwareReset
 * and LIN_exitSoftwareReset; the SCI functions need LIN mode off
 * (LIN_enableSCIMode). The read-modify-write accessors belong to one owner
 * of the module: they are not safe against a concurrent writer.
 *
 * Frame data are exchanged as arrays of uint16_t, one byte per element in its
 * low half. In each 32-bit data register byte 0 sits at the highest address,
 * so data byte n lives at offset + (n XOR 3).
 */
#ifndef DRIVERS_LIN_LIN_H_
#define DRIVERS_LIN_LIN_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include <kernel/dpl/DebugP.h>

#include "hw_access.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Base address of the module. */
#define LIN_BASE_ADDR (0x53000000U)

/* Register offsets. */
#define RGL_APP_LIN_SCIGCR0 (0x00U)
#define RGL_APP_LIN_SCIGCR1 (0x04U)
#define RGL_APP_LIN_SCIGCR2 (0x08U)
#define RGL_APP_LIN_SCISETINT (0x0CU)
#define RGL_APP_LIN_SCICLEARINT (0x10U)
#define RGL_APP_LIN_SCISETINTLVL (0x14U)
#define RGL_APP_LIN_SCICLEARINTLVL (0x18U)
/* Holds the status flags that the LIN_is* polls test; LIN_clearInterruptStatus writes its mask
   straight into this register without reading it first. */
#define RGL_APP_LIN_SCIFLR (0x1CU)
#define RGL_APP_LIN_SCIINTVECT0 (0x20U)
#define RGL_APP_LIN_SCIINTVECT1 (0x24U)
#define RGL_APP_LIN_SCIFORMAT (0x28U)
#define RGL_APP_LIN_BRSR (0x2CU)
#define RGL_APP_LIN_SCIED (0x30U)
#define RGL_APP_LIN_SCIRD (0x34U)
#define RGL_APP_LIN_SCITD (0x38U)
#define RGL_APP_LIN_SCIPIO0 (0x3CU)
#define RGL_APP_LIN_LINCOMP (0x60U)
/* The received bytes 0 to 7 occupy 0x64 to 0x6B, so the area ends just before LINMASK at 0x6C. */
#define RGL_APP_LIN_LINRD0 (0x64U)
#define RGL_APP_LIN_LINMASK (0x6CU)
#define RGL_APP_LIN_LINID (0x70U)
/* The bytes to send occupy 0x74 to 0x7B, so the area ends just before MBRSR at 0x7C. */
#define RGL_APP_LIN_LINTD0 (0x74U)
#define RGL_APP_LIN_MBRSR (0x7CU)
#define RGL_APP_LIN_IODFTCTRL (0x90U)

/* Control 0. */
#define RGL_APP_LIN_SCIGCR0_RESET_MASK (0x00000001U)
/* Control 1 fields. */
#define RGL_APP_LIN_SCIGCR1_COMMMODE_MASK (0x00000001U)
/* LIN_enableSCIMode sets this bit and LIN_disableSCIMode clears it. */
#define RGL_APP_LIN_SCIGCR1_TIMINGMODE_MASK (0x00000002U)
#define RGL_APP_LIN_SCIGCR1_PARITYENA_MASK (0x00000004U)
#define RGL_APP_LIN_SCIGCR1_STOP_MASK (0x00000010U)
#define RGL_APP_LIN_SCIGCR1_STOP_SHIFT (4U)
/* In LIN mode this bit selects commander (1) or responder (0) through LIN_setLINMode.
   LIN_enableSCIMode sets it and LIN_disableSCIMode clears it. */
#define RGL_APP_LIN_SCIGCR1_CLK_COMMANDER_MASK (0x00000020U)
#define RGL_APP_LIN_SCIGCR1_CLK_COMMANDER_SHIFT (5U)
/* Set means LIN mode and clear means SCI mode. LIN_ASSERT_SCI requires this bit to be 0. */
#define RGL_APP_LIN_SCIGCR1_LINMODE_MASK (0x00000040U)
/* Cleared, the module is held in software reset (LIN_enterSoftwareReset). Set, it is released
   (LIN_exitSoftwareReset). */
#define RGL_APP_LIN_SCIGCR1_SWNRST_MASK (0x00000080U)
#define RGL_APP_LIN_SCIGCR1_ADAPT_MASK (0x00000200U)
#define RGL_APP_LIN_SCIGCR1_MBUFMODE_MASK (0x00000400U)
#define RGL_APP_LIN_SCIGCR1_CTYPE_MASK (0x00000800U)
#define RGL_APP_LIN_SCIGCR1_CTYPE_SHIFT (11U)
#define RGL_APP_LIN_SCIGCR1_HGENCTRL_MASK (0x00001000U)
#define RGL_APP_LIN_SCIGCR1_HGENCTRL_SHIFT (12U)
#define RGL_APP_LIN_SCIGCR1_LOOPBACK_MASK (0x00010000U)
#define RGL_APP_LIN_SCIGCR1_CONT_MASK (0x00020000U)
#define RGL_APP_LIN_SCIGCR1_CONT_SHIFT (17U)
#define RGL_APP_LIN_SCIGCR1_RXENA_MASK (0x01000000U)
#define RGL_APP_LIN_SCIGCR1_TXENA_MASK (0x02000000U)
/* Control 2 fields. */
#define RGL_APP_LIN_SCIGCR2_POWERDOWN_MASK (0x00000001U)
#define RGL_APP_LIN_SCIGCR2_CC_MASK (0x00010000U)
/* Flags. */
#define RGL_APP_LIN_SCIFLR_RXBUSY_MASK (0x00000004U)
#define RGL_APP_LIN_SCIFLR_TXRDY_MASK (0x00000100U)
#define RGL_APP_LIN_SCIFLR_RXRDY_MASK (0x00000200U)
#define RGL_APP_LIN_SCIFLR_TXEMPTY_MASK (0x00000800U)
#define RGL_APP_LIN_SCIFLR_IDRXFLAG_MASK (0x00002000U)
#define RGL_APP_LIN_SCIFLR_IDRXMATCH_MASK (0x00004000U)
/* Vector offsets. */
#define RGL_APP_LIN_SCIINTVECT_MASK (0x0000001FU)
/* Format. */
#define RGL_APP_LIN_SCIFORMAT_CHAR_MASK (0x00000007U)
/* Three bits hold the frame length minus one, which limits frames to 1 to 8 bytes. */
#define RGL_APP_LIN_SCIFORMAT_LENGTH_MASK (0x00070000U)
#define RGL_APP_LIN_SCIFORMAT_LENGTH_SHIFT (16U)
/* Baud rate. */
#define RGL_APP_LIN_BRSR_SCI_LIN_PSL_MASK (0x0000FFFFU)
#define RGL_APP_LIN_BRSR_SCI_LIN_PSH_MASK (0x00FF0000U)
/* A four-bit field, so the divider can be at most 15. */
#define RGL_APP_LIN_BRSR_M_MASK (0x0F000000U)
#define RGL_APP_LIN_BRSR_M_SHIFT (24U)
/* Thirteen bits, so clock / 20000 must stay at or below 8191. A clock of 100000000 gives 5000. */
#define RGL_APP_LIN_MBRSR_MBR_MASK (0x00001FFFU)
/* Data. */
#define RGL_APP_LIN_SCIED_ED_MASK (0x000000FFU)
#define RGL_APP_LIN_SCIRD_RD_MASK (0x000000FFU)
#define RGL_APP_LIN_SCITD_TD_MASK (0x000000FFU)
/* Pin control. */
#define RGL_APP_LIN_SCIPIO0_RXFUNC_MASK (0x00000002U)
#define RGL_APP_LIN_SCIPIO0_TXFUNC_MASK (0x00000004U)
/* Compare. */
#define RGL_APP_LIN_LINCOMP_SBREAK_MASK (0x00000007U)
/* Two bits hold the delimiter minus one, so a delimiter of 1 to 4 is stored as 0 to 3. */
#define RGL_APP_LIN_LINCOMP_SDEL_MASK (0x00000300U)
#define RGL_APP_LIN_LINCOMP_SDEL_SHIFT (8U)
/* Mask and identifier. */
#define RGL_APP_LIN_LINMASK_TXIDMASK_MASK (0x000000FFU)
#define RGL_APP_LIN_LINMASK_RXIDMASK_MASK (0x00FF0000U)
#define RGL_APP_LIN_LINMASK_RXIDMASK_SHIFT (16U)
#define RGL_APP_LIN_LINID_IDBYTE_MASK (0x000000FFU)
#define RGL_APP_LIN_LINID_RECEIVEDID_MASK (0x00FF0000U)
#define RGL_APP_LIN_LINID_RECEIVEDID_SHIFT (16U)
/* Test control: external loopback. */
#define RGL_APP_LIN_IODFTCTRL_LOOPBACK_MASK (0x00000003U)

/* Interrupt sources (the same bit in the set, clear, level and flag registers). */
#define LIN_INT_WAKEUP (0x00000002U)
#define LIN_INT_TX (0x00000100U)
#define LIN_INT_RX (0x00000200U)
#define LIN_INT_ID (0x00002000U)
#define LIN_INT_TX_DMA (0x00010000U)
#define LIN_INT_RX_DMA (0x00020000U)
/* The DMA request bits 0x00010000 and 0x00020000 are not included, so LIN_disableInterrupt(base,
   LIN_INT_ALL) does not clear them. */
#define LIN_INT_ALL (0xFF0023D2U)

/* Vector offsets read from the vector registers. */
#define LIN_VECT_NONE (0U)
#define LIN_VECT_WAKEUP (1U)
#define LIN_VECT_ISFE (2U)
#define LIN_VECT_PE (3U)
#define LIN_VECT_ID (4U)
#define LIN_VECT_PBE (5U)
#define LIN_VECT_FE (6U)
#define LIN_VECT_CE (8U)
#define LIN_VECT_OE (9U)
#define LIN_VECT_BE (10U)
#define LIN_VECT_RX (11U)
#define LIN_VECT_TX (12U)
#define LIN_VECT_NRE (13U)

/* Each of these types is written into a one-bit field, so only the values 0 and 1 are meaningful. */
typedef uint8_t LIN_LINMode;
#define LIN_MODE_LIN_RESPONDER ((LIN_LINMode)0U)
#define LIN_MODE_LIN_COMMANDER ((LIN_LINMode)1U)
typedef uint8_t LIN_CommMode;
#define LIN_COMM_LIN_USELENGTHVAL ((LIN_CommMode)0U)
#define LIN_COMM_LIN_ID4ID5LENCTL ((LIN_CommMode)1U)
typedef uint8_t LIN_DebugMode;
#define LIN_DEBUG_FROZEN ((LIN_DebugMode)0U)
#define LIN_DEBUG_COMPLETE ((LIN_DebugMode)1U)
typedef uint8_t LIN_ChecksumType;
#define LIN_CHECKSUM_CLASSIC ((LIN_ChecksumType)0U)
#define LIN_CHECKSUM_ENHANCED ((LIN_ChecksumType)1U)
typedef uint8_t LIN_MessageFilter;
#define LIN_MSG_FILTER_IDBYTE ((LIN_MessageFilter)0U)
#define LIN_MSG_FILTER_IDRESPONDER ((LIN_MessageFilter)1U)
typedef uint8_t LIN_SCICommMode;
#define LIN_COMM_SCI_IDLELINE ((LIN_SCICommMode)0U)
#define LIN_COMM_SCI_ADDRBIT ((LIN_SCICommMode)1U)
typedef uint8_t LIN_SCIStopBits;
#define LIN_SCI_STOP_ONE ((LIN_SCIStopBits)0U)
#define LIN_SCI_STOP_TWO ((LIN_SCIStopBits)1U)

/* Assertions of the accessors below name this file. */
#define LIN_ASSERT(expression) \
    _DebugP_assert((int)((expression) ? 1 : 0), "source/drivers/lin/v0/lin", __func__, __LINE__, #expression)

/* Exactly one base address passes this check, LIN_BASE_ADDR. */
static inline bool LIN_isBaseValid(uint32_t base) { return base == LIN_BASE_ADDR; }

/* Every SCI accessor: a valid base and LIN mode off. */
#define LIN_ASSERT_SCI(base)                                                                  \
    do {                                                                                      \
        LIN_ASSERT(LIN_isBaseValid(base));                                                    \
        LIN_ASSERT((HW_RD_REG32_RAW(base + RGL_APP_LIN_SCIGCR1) & RGL_APP_LIN_SCIGCR1_LINMODE_MASK) == 0U); \
    } while (0)

/* These helpers read the register and then write it back. A change made to the same register
   between the read and the write is lost. */
static inline void LIN_setBits(uint32_t addr, uint32_t mask) { HW_WR_REG32_RAW(addr, HW_RD_REG32_RAW(addr) | mask); }
static inline void LIN_clearBits(uint32_t addr, uint32_t mask)
{
    HW_WR_REG32_RAW(addr, HW_RD_REG32_RAW(addr) & ~mask);
}
/* One control-1 field := value (read-modify-write). */
static inline void LIN_setGcr1Field(uint32_t base, uint32_t mask, uint32_t shift, uint32_t value)
{
    HW_WR_FIELD32_RAW(base + RGL_APP_LIN_SCIGCR1, mask, shift, value);
}

/* Sets the module-reset bit first, then gives the RX and TX pins their function. LIN_disableModule
   undoes this in the opposite order. */
static inline void LIN_enableModule(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    HW_WR_FIELD32_RAW(base + RGL_APP_LIN_SCIGCR0, RGL_APP_LIN_SCIGCR0_RESET_MASK, 0U, 1U);
    LIN_setBits(base + RGL_APP_LIN_SCIPIO0, RGL_APP_LIN_SCIPIO0_RXFUNC_MASK | RGL_APP_LIN_SCIPIO0_TXFUNC_MASK);
}
static inline void LIN_disableModule(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_clearBits(base + RGL_APP_LIN_SCIPIO0, RGL_APP_LIN_SCIPIO0_RXFUNC_MASK | RGL_APP_LIN_SCIPIO0_TXFUNC_MASK);
    HW_WR_FIELD32_RAW(base + RGL_APP_LIN_SCIGCR0, RGL_APP_LIN_SCIGCR0_RESET_MASK, 0U, 0U);
}
static inline void LIN_enterSoftwareReset(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_clearBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_SWNRST_MASK);
}
static inline void LIN_exitSoftwareReset(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_SWNRST_MASK);
}
/* Clears and then sets the reset bit with nothing in between, so the module is pulsed through
   reset without any configuration step. */
static inline void LIN_performSoftwareReset(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_clearBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_SWNRST_MASK);
    LIN_setBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_SWNRST_MASK);
}
/* After this call LIN_ASSERT_SCI passes, because LINMODE is 0. The commander and timing bits are
   set as well. */
static inline void LIN_enableSCIMode(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_clearBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_LINMODE_MASK);
    LIN_setBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_CLK_COMMANDER_MASK);
    LIN_setBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_TIMINGMODE_MASK);
}
/* Sets LINMODE last and leaves the commander bit clear, which means responder until LIN_setLINMode
   sets it. */
static inline void LIN_disableSCIMode(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_clearBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_CLK_COMMANDER_MASK);
    LIN_clearBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_TIMINGMODE_MASK);
    LIN_setBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_LINMODE_MASK);
}
/* Writes the mode into the commander bit: LIN_MODE_LIN_RESPONDER writes 0 and
   LIN_MODE_LIN_COMMANDER writes 1. */
static inline void LIN_setLINMode(uint32_t base, LIN_LINMode mode)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setGcr1Field(base, RGL_APP_LIN_SCIGCR1_CLK_COMMANDER_MASK, RGL_APP_LIN_SCIGCR1_CLK_COMMANDER_SHIFT,
                     (uint32_t)mode & 0xFFU);
}
/* Writes bit 0: LIN_COMM_LIN_USELENGTHVAL writes 0 and LIN_COMM_LIN_ID4ID5LENCTL writes 1. */
static inline void LIN_setCommMode(uint32_t base, LIN_CommMode mode)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setGcr1Field(base, RGL_APP_LIN_SCIGCR1_COMMMODE_MASK, 0U, (uint32_t)mode & 0xFFU);
}
/* Writes the same bit as LIN_setCommMode, but first asserts that SCI mode is on. */
static inline void LIN_setSCICommMode(uint32_t base, LIN_SCICommMode mode)
{
    LIN_ASSERT_SCI(base);
    LIN_setGcr1Field(base, RGL_APP_LIN_SCIGCR1_COMMMODE_MASK, 0U, (uint32_t)mode & 0xFFU);
}
static inline void LIN_enableParity(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_PARITYENA_MASK);
}
static inline void LIN_disableParity(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_clearBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_PARITYENA_MASK);
}
/* Clears the same parity bit as LIN_disableParity and adds the SCI-mode assertion. */
static inline void LIN_disableSCIParity(uint32_t base)
{
    LIN_ASSERT_SCI(base);
    LIN_clearBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_PARITYENA_MASK);
}
/* Writes bit 4: LIN_SCI_STOP_ONE writes 0 and LIN_SCI_STOP_TWO writes 1. */
static inline void LIN_setSCIStopBits(uint32_t base, LIN_SCIStopBits number)
{
    LIN_ASSERT_SCI(base);
    LIN_setGcr1Field(base, RGL_APP_LIN_SCIGCR1_STOP_MASK, RGL_APP_LIN_SCIGCR1_STOP_SHIFT, (uint32_t)number & 0xFFU);
}
static inline void LIN_disableAutomaticBaudrate(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_clearBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_ADAPT_MASK);
}
static inline void LIN_enableMultibufferMode(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_MBUFMODE_MASK);
}
static inline void LIN_disableMultibufferMode(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_clearBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_MBUFMODE_MASK);
}
static inline void LIN_setChecksumType(uint32_t base, LIN_ChecksumType type)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setGcr1Field(base, RGL_APP_LIN_SCIGCR1_CTYPE_MASK, RGL_APP_LIN_SCIGCR1_CTYPE_SHIFT, (uint32_t)type & 0xFFU);
}
static inline void LIN_setMessageFiltering(uint32_t base, LIN_MessageFilter type)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setGcr1Field(base, RGL_APP_LIN_SCIGCR1_HGENCTRL_MASK, RGL_APP_LIN_SCIGCR1_HGENCTRL_SHIFT,
                     (uint32_t)type & 0xFFU);
}
static inline void LIN_enableIntLoopback(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_LOOPBACK_MASK);
}
static inline void LIN_disableIntLoopback(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_clearBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_LOOPBACK_MASK);
}
/* Writes bit 17: LIN_DEBUG_FROZEN writes 0 and LIN_DEBUG_COMPLETE writes 1. */
static inline void LIN_setDebugSuspendMode(uint32_t base, LIN_DebugMode mode)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setGcr1Field(base, RGL_APP_LIN_SCIGCR1_CONT_MASK, RGL_APP_LIN_SCIGCR1_CONT_SHIFT, (uint32_t)mode & 0xFFU);
}
static inline void LIN_enableDataReceiver(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_RXENA_MASK);
}
static inline void LIN_enableDataTransmitter(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_TXENA_MASK);
}
static inline void LIN_disableDataTransmitter(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_clearBits(base + RGL_APP_LIN_SCIGCR1, RGL_APP_LIN_SCIGCR1_TXENA_MASK);
}
static inline void LIN_triggerChecksumCompare(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setBits(base + RGL_APP_LIN_SCIGCR2, RGL_APP_LIN_SCIGCR2_CC_MASK);
}
static inline void LIN_enterSleep(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setBits(base + RGL_APP_LIN_SCIGCR2, RGL_APP_LIN_SCIGCR2_POWERDOWN_MASK);
}
/* Goes through a read-modify-write of the set register, so previously enabled sources stay
   enabled. */
static inline void LIN_enableInterrupt(uint32_t base, uint32_t intFlags)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setBits(base + RGL_APP_LIN_SCISETINT, intFlags);
}
static inline void LIN_enableSCIInterrupt(uint32_t base, uint32_t intFlags)
{
    LIN_ASSERT_SCI(base);
    LIN_setBits(base + RGL_APP_LIN_SCISETINT, intFlags);
}
/* Writes the mask straight into the clear register; bits passed as 0 are not part of the request. */
static inline void LIN_disableInterrupt(uint32_t base, uint32_t intFlags)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    HW_WR_REG32_RAW(base + RGL_APP_LIN_SCICLEARINT, intFlags);
}
static inline void LIN_setInterruptLevel1(uint32_t base, uint32_t intFlags)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_setBits(base + RGL_APP_LIN_SCISETINTLVL, intFlags);
}
static inline void LIN_setInterruptLevel0(uint32_t base, uint32_t intFlags)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    HW_WR_REG32_RAW(base + RGL_APP_LIN_SCICLEARINTLVL, intFlags);
}
/* The level-clear register is write-1-to-clear: only the given sources move
 * to line 0 (the others keep their line). */
static inline void LIN_setSCIInterruptLevel0(uint32_t base, uint32_t intFlags)
{
    LIN_ASSERT_SCI(base);
    HW_WR_REG32_RAW(base + RGL_APP_LIN_SCICLEARINTLVL, intFlags);
}
static inline void LIN_clearInterruptStatus(uint32_t base, uint32_t intFlags)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    HW_WR_REG32_RAW(base + RGL_APP_LIN_SCIFLR, intFlags);
}
/* Returns the low 5 bits of the line-0 vector register; compare the result with the LIN_VECT_*
   values. */
static inline uint16_t LIN_getInterruptLine0Offset(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    return (uint16_t)(HW_RD_REG32_RAW(base + RGL_APP_LIN_SCIINTVECT0) & RGL_APP_LIN_SCIINTVECT_MASK);
}
static inline uint16_t LIN_getInterruptLine1Offset(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    return (uint16_t)(HW_RD_REG32_RAW(base + RGL_APP_LIN_SCIINTVECT1) & RGL_APP_LIN_SCIINTVECT_MASK);
}
/* Returns true when the receiver-busy flag is 0. */
static inline bool LIN_isSCIReceiverIdle(uint32_t base)
{
    LIN_ASSERT_SCI(base);
    return (HW_RD_REG32_RAW(base + RGL_APP_LIN_SCIFLR) & RGL_APP_LIN_SCIFLR_RXBUSY_MASK) == 0U;
}
static inline bool LIN_isSCISpaceAvailable(uint32_t base)
{
    LIN_ASSERT_SCI(base);
    return (HW_RD_REG32_RAW(base + RGL_APP_LIN_SCIFLR) & RGL_APP_LIN_SCIFLR_TXRDY_MASK) != 0U;
}
static inline bool LIN_isSCIDataAvailable(uint32_t base)
{
    LIN_ASSERT_SCI(base);
    return (HW_RD_REG32_RAW(base + RGL_APP_LIN_SCIFLR) & RGL_APP_LIN_SCIFLR_RXRDY_MASK) != 0U;
}
static inline bool LIN_isTxBufferEmpty(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    return (HW_RD_REG32_RAW(base + RGL_APP_LIN_SCIFLR) & RGL_APP_LIN_SCIFLR_TXEMPTY_MASK) != 0U;
}
static inline bool LIN_isRxMatch(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    return (HW_RD_REG32_RAW(base + RGL_APP_LIN_SCIFLR) & RGL_APP_LIN_SCIFLR_IDRXMATCH_MASK) != 0U;
}
/* Takes a length from 1 to 8 and stores length - 1, so 8 is stored as 7. frameLength in lin.cpp
   adds the 1 back. */
static inline void LIN_setFrameLength(uint32_t base, uint16_t length)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_ASSERT((length > 0U) && (length < 9U));
    HW_WR_FIELD32_RAW(base + RGL_APP_LIN_SCIFORMAT, RGL_APP_LIN_SCIFORMAT_LENGTH_MASK, RGL_APP_LIN_SCIFORMAT_LENGTH_SHIFT,
                      (uint32_t)length - 1U);
}
/* Writes the same field as LIN_setFrameLength, but first asserts that SCI mode is on. */
static inline void LIN_setSCIFrameLength(uint32_t base, uint16_t length)
{
    LIN_ASSERT_SCI(base);
    LIN_ASSERT((length > 0U) && (length < 9U));
    HW_WR_FIELD32_RAW(base + RGL_APP_LIN_SCIFORMAT, RGL_APP_LIN_SCIFORMAT_LENGTH_MASK, RGL_APP_LIN_SCIFORMAT_LENGTH_SHIFT,
                      (uint32_t)length - 1U);
}
/* Takes 1 to 8 bits and stores numBits - 1 in the character field, so 8 bits is stored as 7. */
static inline void LIN_setSCICharLength(uint32_t base, uint16_t numBits)
{
    LIN_ASSERT_SCI(base);
    LIN_ASSERT((numBits > 0U) && (numBits < 9U));
    HW_WR_FIELD32_RAW(base + RGL_APP_LIN_SCIFORMAT, RGL_APP_LIN_SCIFORMAT_CHAR_MASK, 0U, (uint32_t)numBits - 1U);
}
/* Writes the whole register with no read, so every bit outside the prescaler and divider fields
   becomes 0. Example: prescaler 96 and divider 11 give 0x0B000060. */
static inline void LIN_setBaudRatePrescaler(uint32_t base, uint32_t prescaler, uint32_t divider)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_ASSERT(prescaler <= (RGL_APP_LIN_BRSR_SCI_LIN_PSL_MASK | RGL_APP_LIN_BRSR_SCI_LIN_PSH_MASK));
    LIN_ASSERT(divider <= (RGL_APP_LIN_BRSR_M_MASK >> RGL_APP_LIN_BRSR_M_SHIFT));
    HW_WR_REG32_RAW(base + RGL_APP_LIN_BRSR, prescaler | (divider << RGL_APP_LIN_BRSR_M_SHIFT));
}
/* The division truncates. A clock of 100000000 stores 5000, and 99990000 stores 4999. */
static inline void LIN_setMaximumBaudRate(uint32_t base, uint32_t clock)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    HW_WR_FIELD32_RAW(base + RGL_APP_LIN_MBRSR, RGL_APP_LIN_MBRSR_MBR_MASK, 0U, clock / 20000U);
}
/* The rest of the register is kept; only the break and delimiter fields are replaced. Example:
   break 5 and delimiter 3 put 5 | (2 << 8) = 0x205 into the cleared fields. */
static inline void LIN_setSyncFields(uint32_t base, uint16_t syncBreak, uint16_t delimiter)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    LIN_ASSERT(syncBreak < 8U);
    LIN_ASSERT((delimiter >= 1U) && (delimiter < 5U));
    const uint32_t addr = base + RGL_APP_LIN_LINCOMP;
    HW_WR_REG32_RAW(addr, (HW_RD_REG32_RAW(addr) & ~(RGL_APP_LIN_LINCOMP_SBREAK_MASK | RGL_APP_LIN_LINCOMP_SDEL_MASK)) |
                              (uint32_t)syncBreak | (((uint32_t)delimiter - 1U) << RGL_APP_LIN_LINCOMP_SDEL_SHIFT));
}
/* Only the low 8 bits of mask are used. LIN_initModule sets 0xFF in both the TX and RX masks. */
static inline void LIN_setTxMask(uint32_t base, uint16_t mask)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    HW_WR_FIELD32_RAW(base + RGL_APP_LIN_LINMASK, RGL_APP_LIN_LINMASK_TXIDMASK_MASK, 0U, (uint32_t)mask & 0xFFU);
}
static inline void LIN_setRxMask(uint32_t base, uint16_t mask)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    HW_WR_FIELD32_RAW(base + RGL_APP_LIN_LINMASK, RGL_APP_LIN_LINMASK_RXIDMASK_MASK, RGL_APP_LIN_LINMASK_RXIDMASK_SHIFT,
                      (uint32_t)mask & 0xFFU);
}
/* Only the low 8 bits are stored, so a protected identifier from LIN_generateParityID fits whole. */
static inline void LIN_setIDByte(uint32_t base, uint16_t identifier)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    HW_WR_FIELD32_RAW(base + RGL_APP_LIN_LINID, RGL_APP_LIN_LINID_IDBYTE_MASK, 0U, (uint32_t)identifier & 0xFFU);
}
/* Extracts the received identifier from bits 16 to 23 of the identifier register. */
static inline uint16_t LIN_getRxIdentifier(uint32_t base)
{
    LIN_ASSERT(LIN_isBaseValid(base));
    return (uint16_t)((HW_RD_REG32_RAW(base + RGL_APP_LIN_LINID) & RGL_APP_LIN_LINID_RECEIVEDID_MASK) >>
                      RGL_APP_LIN_LINID_RECEIVEDID_SHIFT);
}
/* Spins with no bound until the transmitter reports space, then writes the byte. Values above 0xFF
   fail the assertion. */
static inline void LIN_writeSCICharBlocking(uint32_t base, uint16_t data)
{
    LIN_ASSERT_SCI(base);
    LIN_ASSERT(data <= RGL_APP_LIN_SCITD_TD_MASK);
    while (!LIN_isSCISpaceAvailable(base)) {
    }
    HW_WR_REG32_RAW(base + RGL_APP_LIN_SCITD, (uint32_t)data & RGL_APP_LIN_SCITD_TD_MASK);
}
/* Spins with no bound until a byte is ready. The emulation flag chooses whether the byte is read
   from SCIED or from SCIRD, and both are masked to 8 bits. */
static inline uint16_t LIN_readSCICharBlocking(uint32_t base, bool emulation)
{
    LIN_ASSERT_SCI(base);
    while (!LIN_isSCIDataAvailable(base)) {
    }
    const uint32_t reg = emulation ? RGL_APP_LIN_SCIED : RGL_APP_LIN_SCIRD;
    return (uint16_t)(HW_RD_REG32_RAW(base + reg) & RGL_APP_LIN_SCIRD_RD_MASK);
}

/* The default LIN set-up: commander, enhanced checksum, parity on, one-byte
 * frames, every source disabled; ends with the module released. */
void LIN_initModule(uint32_t base);
/* The protected identifier of a 6-bit identifier (parity bits 6 and 7); bits
 * above the identifier are masked off. */
uint16_t LIN_generateParityID(uint16_t identifier);
/* Writes the frame's data bytes (frame length from the format register),
 * byte 0 last; NULL writes nothing. */
void LIN_sendData(uint32_t base, const uint16_t *data);
/* Reads the frame's received data bytes; NULL stores nothing. */
void LIN_getData(uint32_t base, uint16_t *const data);

#ifdef __cplusplus
}
#endif

#endif /* DRIVERS_LIN_LIN_H_ */
