// GPIO register layer: pin directions, output levels and pin interrupts.
#include "gpio.h"

#include "hw_access.h"

namespace {

constexpr uint32_t kNoIntrBit = 0x20U;  // pins with bit 5 set have no interrupt bit
constexpr int32_t kOk = 0;
constexpr int32_t kNoIntr = -1;

constexpr uint32_t intrBit(uint32_t pinNum) { return 1U << (pinNum & 0x1FU); }
constexpr uint32_t portBit(uint32_t pinNum) { return 1U << (pinNum & 7U); }
constexpr uint32_t portOf(uint32_t pinNum) { return (pinNum >> 3) & 7U; }

// Sets or clears the pin's bit of an interrupt configuration register.
int32_t updateIntrBit(uint32_t addr, uint32_t pinNum, bool set)
{
    if ((pinNum & kNoIntrBit) != 0U) {
        return kNoIntr;
    }
    const uint32_t bit = intrBit(pinNum);
    const uint32_t value = HW_RD_REG32_RAW(addr);
    HW_WR_REG32_RAW(addr, set ? (value | bit) : (value & ~bit));
    return kOk;
}

// Writes the pin's bit alone to a write-1 register.
int32_t writeIntrBit(uint32_t addr, uint32_t pinNum)
{
    if ((pinNum & kNoIntrBit) != 0U) {
        return kNoIntr;
    }
    HW_WR_REG32_RAW(addr, intrBit(pinNum));
    return kOk;
}

}  // namespace

extern "C" {

void GPIO_moduleEnable(uint32_t baseAddr) { HW_WR_REG32_RAW(baseAddr + GPIO_MODULE_CONTROL, 1U); }

void GPIO_setDirMode(uint32_t baseAddr, uint32_t pinNum, uint32_t pinDir)
{
    const uint32_t addr = baseAddr + GPIO_PORT_DIR(portOf(pinNum));
    const uint32_t value = HW_RD_REG32_RAW(addr) & ~portBit(pinNum);
    HW_WR_REG32_RAW(addr, value | (pinDir << (pinNum & 7U)));
}

void GPIO_pinWriteHigh(uint32_t baseAddr, uint32_t pinNum)
{
    HW_WR_REG32_RAW(baseAddr + GPIO_PORT_SET((pinNum & 0x38U) >> 3), portBit(pinNum));
}

void GPIO_pinWriteLow(uint32_t baseAddr, uint32_t pinNum)
{
    HW_WR_REG32_RAW(baseAddr + GPIO_PORT_CLEAR((pinNum & 0x38U) >> 3), portBit(pinNum));
}

int32_t GPIO_setTrigType(uint32_t baseAddr, uint32_t pinNum, uint32_t polLevel)
{
    return updateIntrBit(baseAddr + GPIO_INTR_POLARITY, pinNum, polLevel == GPIO_TRIG_POLARITY);
}

int32_t GPIO_ignoreOrHonorPolarity(uint32_t baseAddr, uint32_t pinNum, uint32_t polLevel)
{
    return updateIntrBit(baseAddr + GPIO_INTR_BOTH_EDGES, pinNum, polLevel == GPIO_TRIG_BOTH_EDGES);
}

int32_t GPIO_markHighLowLevelInterrupt(uint32_t baseAddr, uint32_t pinNum, uint32_t interruptLevel)
{
    const uint32_t reg = (interruptLevel == GPIO_INTR_LEVEL_HIGH_LINE) ? GPIO_INTR_LEVEL_HIGH : GPIO_INTR_LEVEL_LOW;
    return updateIntrBit(baseAddr + reg, pinNum, true);
}

int32_t GPIO_enableInterrupt(uint32_t baseAddr, uint32_t pinNum)
{
    return writeIntrBit(baseAddr + GPIO_INTR_ENABLE_SET, pinNum);
}

int32_t GPIO_disableInterrupt(uint32_t baseAddr, uint32_t pinNum)
{
    return writeIntrBit(baseAddr + GPIO_INTR_ENABLE_CLEAR, pinNum);
}

// The flags are write-1-to-clear: only the pin's own bit is written, so flags
// of other pins pending at the time stay pending.
int32_t GPIO_clearInterrupt(uint32_t baseAddr, uint32_t pinNum)
{
    return writeIntrBit(baseAddr + GPIO_INTR_FLAG, pinNum);
}

uint32_t GPIO_getHighLowLevelPendingInterrupt(uint32_t baseAddr, uint32_t interruptLevel)
{
    const uint32_t reg = (interruptLevel == GPIO_INTR_LEVEL_HIGH_LINE) ? GPIO_INTR_OFFSET_HIGH : GPIO_INTR_OFFSET_LOW;
    return HW_RD_REG32_RAW(baseAddr + reg);
}

}  // extern "C"
