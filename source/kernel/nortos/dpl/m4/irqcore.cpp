// Interrupt module of the porting layer: registration, single-interrupt
// control, the critical section and the one dispatcher of all peripheral
// interrupts. Programs only the core's architecture-defined registers.
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

#include "cpu_m4.h"
#include "hw_access.h"

namespace {

// Core registers (Armv7-M system control space).
constexpr uint32_t kNvicIser = 0xE000E100u;  // interrupt set-enable words
constexpr uint32_t kNvicIcer = 0xE000E180u;  // interrupt clear-enable words
constexpr uint32_t kNvicIcpr = 0xE000E280u;  // interrupt clear-pending words
constexpr uint32_t kNvicIpr = 0xE000E400u;   // interrupt priority bytes
constexpr uint32_t kScbShpr = 0xE000ED18u;   // system handler priority bytes (exceptions 4 to 15)
constexpr uint32_t kNvicStir = 0xE000EF00u;  // software trigger interrupt register
constexpr uint32_t kScbIcsr = 0xE000ED04u;   // interrupt control and state register
constexpr uint32_t kScbVtor = 0xE000ED08u;   // vector table offset register
constexpr uint32_t kSysTickCsr = 0xE000E010u;

constexpr uint32_t kIcsrVectActive = 0x1FFu;
constexpr uint32_t kIcsrVectActiveLow8 = 0xFFu;
constexpr uint32_t kSysTickCsrTickInt = 1u << 1;
constexpr uint32_t kFirstDeviceNumber = 16u;
constexpr uint32_t kSysTickNumber = 15u;
constexpr uint32_t kNmiNumber = 2u;
constexpr uint32_t kFirstConfigurable = 4u;
// The critical section masks priority 7 only (the priority byte 7 << 5).
constexpr uint32_t kCriticalMask = HwiP_MAX_PRIORITY << 5;

// The object records only its exception number, which destruct and setArgs use to find its table
// entries.
struct HwiP_Struct {
    uint32_t intNum;
};
static_assert(sizeof(HwiP_Struct) <= sizeof(HwiP_Object), "HwiP_Object too small");

inline uint32_t lineWord(uint32_t base, uint32_t intNum) { return base + 4u * ((intNum - kFirstDeviceNumber) >> 5); }
inline uint32_t lineBit(uint32_t intNum) { return 1u << ((intNum - kFirstDeviceNumber) & 31u); }

}  // namespace

extern "C" {

HwiP_Ctrl gHwiCtrl;

void HwiP_init(void)
{
    (void)HwiP_disable();
    // Init leaves the mask raised. It also sets every priority to HwiP_MAX_PRIORITY, which the
    // mask covers, so nothing configurable fires until HwiP_enable. Each vector from SysTick up
    // points at the one dispatcher.
    HW_WR_REG32_RAW(kScbVtor, HW_addr32(gHwiP_vectorTable));
    for (uint32_t i = 0; i < HwiP_MAX_INTERRUPTS; i++) {
        gHwiCtrl.isr[i] = nullptr;
        gHwiCtrl.isrArgs[i] = nullptr;
        if (i >= kSysTickNumber) {
            gHwiP_vectorTable[i] = HW_addr32(reinterpret_cast<const void *>(&HwiP_interrupt_handler));
            (void)HwiP_disableInt(i);
            HwiP_clearInt(i);
        }
        HwiP_setPri(i, HwiP_MAX_PRIORITY);
    }
}

void HwiP_Params_init(HwiP_Params *params)
{
    params->intNum = 0;
    params->callback = nullptr;
    params->args = nullptr;
    params->eventId = 0;
    params->priority = HwiP_MAX_PRIORITY;
    params->isFIQ = 0;
    params->isPulse = 0;
}

int32_t HwiP_construct(HwiP_Object *obj, const HwiP_Params *params)
{
    DebugP_assertNoLog(params != nullptr);
    DebugP_assertNoLog(params->callback != nullptr);
    DebugP_assertNoLog(params->intNum < HwiP_MAX_INTERRUPTS);
    DebugP_assertNoLog(params->priority <= HwiP_MAX_PRIORITY);
    // Only the NMI and numbers from 15 up are accepted. For the NMI, the enable, pending and
    // priority calls below do nothing, and the NMI handler runs its routine through the same
    // table.
    DebugP_assertNoLog((params->intNum > 14u) || (params->intNum == kNmiNumber));

    auto *hwi = reinterpret_cast<HwiP_Struct *>(obj);
    (void)HwiP_disableInt(params->intNum);
    HwiP_clearInt(params->intNum);
    HwiP_setPri(params->intNum, params->priority);
    // The routine is stored while the line is disabled and its pending bit cleared, so the first
    // dispatch after enabling finds the new routine.
    gHwiCtrl.isr[params->intNum] = params->callback;
    gHwiCtrl.isrArgs[params->intNum] = params->args;
    hwi->intNum = params->intNum;
    HwiP_enableInt(params->intNum);
    return SystemP_SUCCESS;
}

void HwiP_destruct(HwiP_Object *obj)
{
    auto *hwi = reinterpret_cast<HwiP_Struct *>(obj);
    // An object that was never constructed (or was overwritten) must not
    // index past the registration table.
    DebugP_assertNoLog(hwi->intNum < HwiP_MAX_INTERRUPTS);
    (void)HwiP_disableInt(hwi->intNum);
    HwiP_clearInt(hwi->intNum);
    // The priority goes back to the value HwiP_init set.
    HwiP_setPri(hwi->intNum, HwiP_MAX_PRIORITY);
    gHwiCtrl.isr[hwi->intNum] = nullptr;
    gHwiCtrl.isrArgs[hwi->intNum] = nullptr;
}

int32_t HwiP_setArgs(HwiP_Object *obj, void *args)
{
    auto *hwi = reinterpret_cast<HwiP_Struct *>(obj);
    DebugP_assertNoLog(hwi->intNum < HwiP_MAX_INTERRUPTS);
    gHwiCtrl.isrArgs[hwi->intNum] = args;
    return SystemP_SUCCESS;
}

void HwiP_enableInt(uint32_t intNum)
{
    if (intNum > kSysTickNumber) {
        HW_WR_REG32_RAW(lineWord(kNvicIser, intNum), lineBit(intNum));
    } else if (intNum == kSysTickNumber) {
        // SysTick's tick-interrupt bit shares its register with other control bits, so it is
        // changed read-modify-write inside the critical section.
        uintptr_t key = HwiP_disable();
        HW_WR_REG32_RAW(kSysTickCsr, HW_RD_REG32_RAW(kSysTickCsr) | kSysTickCsrTickInt);
        HwiP_restore(key);
    }
}

uint32_t HwiP_disableInt(uint32_t intNum)
{
    uint32_t old = 0;
    if (intNum > kSysTickNumber) {
        old = HW_RD_REG32_RAW(lineWord(kNvicIser, intNum)) & lineBit(intNum);
        HW_WR_REG32_RAW(lineWord(kNvicIcer, intNum), lineBit(intNum));
    } else if (intNum == kSysTickNumber) {
        uintptr_t key = HwiP_disable();
        uint32_t csr = HW_RD_REG32_RAW(kSysTickCsr);
        HW_WR_REG32_RAW(kSysTickCsr, csr & ~kSysTickCsrTickInt);
        HwiP_restore(key);
        old = csr & kSysTickCsrTickInt;
    }
    return old;
}

void HwiP_restoreInt(uint32_t intNum, uint32_t oldEnableState)
{
    if (intNum > kSysTickNumber) {
        HW_WR_REG32_RAW(lineWord(oldEnableState != 0u ? kNvicIser : kNvicIcer, intNum), lineBit(intNum));
    } else if (intNum == kSysTickNumber) {
        uintptr_t key = HwiP_disable();
        uint32_t csr = HW_RD_REG32_RAW(kSysTickCsr);
        csr = (oldEnableState != 0u) ? (csr | kSysTickCsrTickInt) : (csr & ~kSysTickCsrTickInt);
        HW_WR_REG32_RAW(kSysTickCsr, csr);
        HwiP_restore(key);
    }
}

void HwiP_clearInt(uint32_t intNum)
{
    if (intNum > kSysTickNumber) {
        HW_WR_REG32_RAW(lineWord(kNvicIcpr, intNum), lineBit(intNum));
    }
}

void HwiP_setPri(uint32_t intNum, uint32_t priority)
{
    // A priority above HwiP_MAX_PRIORITY is ignored. The value fills the top three bits of the
    // priority byte, so 5 becomes 0xA0.
    if (priority > HwiP_MAX_PRIORITY) {
        return;
    }
    uint32_t value = priority << 5;
    uint32_t addr;
    uint32_t lane;
    // Device numbers use the NVIC priority bytes, exceptions 4 to 15 use the system handler bytes,
    // and 0 to 3 keep fixed priorities. Number 18 is byte 2 of the first NVIC word; number 11 is
    // byte 3 of the second SHPR word.
    if (intNum >= kFirstDeviceNumber) {
        addr = kNvicIpr + 4u * ((intNum - kFirstDeviceNumber) >> 2);
        lane = (intNum - kFirstDeviceNumber) & 3u;
    } else if (intNum >= kFirstConfigurable) {
        addr = kScbShpr + 4u * ((intNum - kFirstConfigurable) >> 2);
        lane = (intNum - kFirstConfigurable) & 3u;
    } else {
        return;
    }
    uint32_t reg = HW_RD_REG32_RAW(addr) & ~(0xFFu << (8u * lane));
    HW_WR_REG32_RAW(addr, reg | (value << (8u * lane)));
}

void HwiP_post(uint32_t intNum)
{
    if (intNum > kSysTickNumber) {
        // The software trigger takes the device line, not the exception number.
        HW_WR_REG32_RAW(kNvicStir, intNum - kFirstDeviceNumber);
    }
}

uintptr_t HwiP_disable(void)
{
    // The old mask is returned as the key, so nested sections restore correctly. Only priority 7
    // is masked, so routines of priority 0 to 6 still run inside a critical section.
    uint32_t key = Cpu_getBasepri();
    Cpu_setBasepri(kCriticalMask);
    return key;
}

void HwiP_restore(uintptr_t key) { Cpu_setBasepri(static_cast<uint32_t>(key)); }

// Clears the mask outright, whatever sections are still open.
void HwiP_enable(void) { Cpu_setBasepri(0u); }

// Any active exception counts, faults included.
uint32_t HwiP_inISR(void) { return ((HW_RD_REG32_RAW(kScbIcsr) & kIcsrVectActive) != 0u) ? 1u : 0u; }

void HwiP_interrupt_handler(void)
{
    uint32_t intNum = HW_RD_REG32_RAW(kScbIcsr) & kIcsrVectActiveLow8;
    if (intNum >= HwiP_MAX_INTERRUPTS || intNum < kSysTickNumber) {
        return;
    }
    HwiP_FxnCallback isr = gHwiCtrl.isr[intNum];
    if (isr != nullptr) {
        isr(gHwiCtrl.isrArgs[intNum]);
    }
}

}  // extern "C"
