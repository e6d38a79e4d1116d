// Error-signalling module driver: interrupt routines, notifier table and the
// decoding of the pending-error offsets.
#include <drivers/esm/esm.h>

#include <stddef.h>
#include <string.h>

#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/HwiP.h>

namespace {

// The driver reaches registers by address arithmetic rather than through these structs, so these
// checks make the build fail if the struct layouts drift from the offsets used below.
static_assert(offsetof(RGL_app_esmRegs, ESMIOFFHR) == 0x28U, "ESM layout");
static_assert(offsetof(RGL_app_esmRegs, ESMSR4) == 0x58U, "ESM layout");
static_assert(offsetof(RGL_app_esmRegs, ESMSR10) == 0xD8U, "ESM layout");
static_assert(offsetof(RGL_app_ctrlEsmRegs, ESM_GATING0) == 0xBCU, "control layout");

// Group-1 register block: offsets within the block.
constexpr uint32_t kIepsr = 0x00U;
// Offsets match the header's ESMIEPCR1 to ESMSR1 fields, and each later block repeats them.
constexpr uint32_t kIepcr = 0x04U;
constexpr uint32_t kIesr = 0x08U;
constexpr uint32_t kIecr = 0x0CU;
constexpr uint32_t kIlsr = 0x10U;
constexpr uint32_t kIlcr = 0x14U;
constexpr uint32_t kSr = 0x18U;
// Blocks 0 to 3 start at 0x00, 0x40, 0x80 and 0xC0, the ESM*1, *4, *7 and *10 registers.
constexpr uint32_t kBlockStride = 0x40U;
constexpr uint32_t kGroup1Blocks = 4U;
// Each group-2 error has a 4-bit gating field, eight to a 32-bit register; all-ones gates and zero
// ungates.
constexpr uint32_t kGatingFieldMask = 0xFU;
constexpr uint32_t kGatedGroup2Max = 32U;
// Width of the offset field in the high-level and low-level offset registers.
constexpr uint32_t kIoffhrMask = 0x1FFU;
constexpr uint32_t kIofflrMask = 0xFFU;

ESM_Object *object_of(ESM_Handle handle) { return handle->object; }

// Address of a group-1 register of error n's block.
uint32_t group1_reg(uint32_t base, uint32_t n, uint32_t offset) { return base + kBlockStride * (n >> 5) + offset; }

// Error 70 lies in block 70 >> 5 = 2 (base + 0x80) and uses bit 70 & 31 = 6.
uint32_t group1_bit(uint32_t n) { return 1U << (n & 31U); }

uint32_t gating_reg(ESM_Handle handle, uint32_t n)
{
    // Error 19 uses ESM_GATING0 + 4 * 2, that is ESM_GATING2 at 0xC4.
    return HW_addr32(&handle->hwAttrs->ptrCtrlRegs->ESM_GATING0) + 4U * (n >> 3);
}

void write_gating(ESM_Handle handle, uint32_t n, uint32_t value)
{
    // Error 19 gets shift 4 * 3 = 12, so its field is bits 15:12.
    const uint32_t shift = 4U * (n & 7U);
    HW_WR_FIELD32_RAW(gating_reg(handle, n), kGatingFieldMask << shift, shift, value);
}

// Whether a notifier record names an error the module has.
bool valid_notifier(const ESM_Object *object, const ESM_NotifyParams *params)
{
    if (params->groupNumber == 1U) {
        // Group 1 needs a number below both the instance's error count and 128.
        return params->errorNumber < object->numGroup1Err && params->errorNumber < ESM_MAX_GROUP1_ERRORS;
    }
    // The gating register is addressed by the whole error number, so a number
    // with bits above the gated range set would reach other control registers.
    return params->groupNumber == 2U && params->errorNumber <= kGatedGroup2Max;
}

void set_error(int32_t *errCode, int32_t code)
{
    // errCode is optional; a null pointer just drops the code.
    if (errCode != nullptr) {
        *errCode = code;
    }
}

}  // namespace

extern "C" {

void ESM_init(void) {}
void ESM_deinit(void) {}

ESM_Handle ESM_open(uint32_t index, ESM_OpenParams *params)
{
    // A bad index returns null before any object is touched.
    if (index >= gEsmConfigNum) {
        return nullptr;
    }
    ESM_Config *ptrESMConfig = &gEsmConfig[index];
    ESM_Handle handle = ptrESMConfig;
    const ESM_Attrs *hwAttrs = ptrESMConfig->hwAttrs;
    DebugP_assert(ptrESMConfig->object != NULL);
    DebugP_assert(ptrESMConfig->hwAttrs != NULL);
    DebugP_assert(hwAttrs->ptrESMRegs != NULL);
    ESM_Object *object = object_of(handle);
    // Zeroing leaves every slot free (group 0) and both interrupt handles null, which ESM_close
    // relies on when it tears down only what was built.
    memset(object, 0, sizeof(*object));

    object->esmHandle = handle;
    object->esmBaseAddr = HW_addr32(hwAttrs->ptrESMRegs);
    object->numGroup1Err = hwAttrs->numGroup1Err;
    // A null params means errors are not cleared at open.
    object->params.bClearErrors = params != nullptr ? params->bClearErrors : 0U;

    HwiP_Params hwi;
    HwiP_Params_init(&hwi);
    hwi.intNum = hwAttrs->highPrioIntNum;
    hwi.callback = ESM_highpriority_interrupt;
    hwi.args = handle;
    hwi.priority = hwAttrs->intrHighPriority;
    // The handle is kept only on success, so ESM_close destroys only constructed objects.
    if (HwiP_construct(&object->hwiHiObj, &hwi) == SystemP_SUCCESS) {
        object->hwiHandleHi = &object->hwiHiObj;
    } else {
        DebugP_log("Debug: ESM Driver Registering HWI(High Priority) ISR [%p] for Interrupt %d\n",
                   (void *)ESM_highpriority_interrupt, (int)hwAttrs->highPrioIntNum);
    }

    HwiP_Params_init(&hwi);
    hwi.intNum = hwAttrs->lowPrioIntNum;
    hwi.callback = ESM_lowpriority_interrupt;
    hwi.args = handle;
    hwi.priority = hwAttrs->intrLowPriority;
    if (HwiP_construct(&object->hwiLoObj, &hwi) == SystemP_SUCCESS) {
        object->hwiHandleLo = &object->hwiLoObj;
    } else {
        DebugP_log("Debug: ESM Driver Registering HWI(Low Priority) ISR [%p] for Interrupt %d\n",
                   (void *)ESM_lowpriority_interrupt, (int)hwAttrs->lowPrioIntNum);
    }

    // Without both routines no notifier could ever run: report the failure.
    if (object->hwiHandleHi == nullptr || object->hwiHandleLo == nullptr) {
        // Destroys whichever routine was registered before returning null.
        ESM_close(handle);
        return nullptr;
    }

    // Only exactly 1 clears; the write-1-to-clear status registers take all ones.
    if (object->params.bClearErrors == 1U) {
        for (uint32_t block = 0U; block < kGroup1Blocks; block++) {
            // Clears the status registers at 0x18, 0x58, 0x98 and 0xD8.
            HW_WR_REG32_RAW(object->esmBaseAddr + kBlockStride * block + kSr, 0xFFFFFFFFU);
        }
        HW_WR_REG32_RAW(HW_addr32(&hwAttrs->ptrESMRegs->ESMSR2), 0xFFFFFFFFU);
        HW_WR_REG32_RAW(HW_addr32(&hwAttrs->ptrESMRegs->ESMSR3), 0xFFFFFFFFU);
    }
    return handle;
}

void ESM_close(ESM_Handle handle)
{
    DebugP_assert(handle != NULL);
    ESM_Object *object = object_of(handle);
    if (object->hwiHandleHi != nullptr) {
        HwiP_destruct(object->hwiHandleHi);
        object->hwiHandleHi = nullptr;
    }
    if (object->hwiHandleLo != nullptr) {
        HwiP_destruct(object->hwiHandleLo);
        object->hwiHandleLo = nullptr;
    }
}

int32_t ESM_registerNotifier(ESM_Handle handle, ESM_NotifyParams *params, int32_t *errCode)
{
    if (handle == nullptr || params == nullptr || !valid_notifier(object_of(handle), params)) {
        set_error(errCode, ESM_EINVAL);
        return -1;
    }
    ESM_Object *object = object_of(handle);
    int32_t result = 0;
    // Validation runs first; slot search, register writes and the copy then run with interrupts
    // off, so an interrupt routine never sees a half-filled slot and two callers cannot claim the
    // same one.
    const uintptr_t key = HwiP_disable();
    uint32_t slot = 0U;
    // The first free slot is taken; a second registration for the same error is accepted, but
    // ESM_processInterrupt stops at the first match.
    while (slot < ESM_MAX_NOTIFIERS && object->notifyParams[slot].groupNumber != 0U) {
        slot++;
    }
    if (slot == ESM_MAX_NOTIFIERS) {
        set_error(errCode, ESM_ENOSLOT);
        result = -1;
    } else {
        const uint32_t n = params->errorNumber;
        if (params->groupNumber == 1U) {
            // The set and clear registers act on the bits written as 1 only.
            const uint32_t base = object->esmBaseAddr;
            const uint32_t bit = group1_bit(n);
            HW_WR_REG32_RAW(group1_reg(base, n, kIesr), bit);
            // A non-zero level routes the error to the high-priority interrupt, zero to the
            // low-priority one.
            HW_WR_REG32_RAW(group1_reg(base, n, params->setIntrPriorityLvl != 0U ? kIlsr : kIlcr), bit);
            // Only exactly 1 turns the error-pin influence on.
            HW_WR_REG32_RAW(group1_reg(base, n, params->enableInfluenceOnErrPin == 1U ? kIepsr : kIepcr), bit);
        } else {
            write_gating(handle, n, 0U);  // ungate the error
        }
        // The copy's group is 1 or 2 after validation, which marks the slot as taken.
        object->notifyParams[slot] = *params;
    }
    HwiP_restore(key);
    return result;
}

int32_t ESM_deregisterNotifier(ESM_Handle handle, int32_t notifyIndex, int32_t *errCode)
{
    if (handle == nullptr || notifyIndex < 0 || notifyIndex >= (int32_t)ESM_MAX_NOTIFIERS) {
        set_error(errCode, ESM_EINVAL);
        return -1;
    }
    ESM_Object *object = object_of(handle);
    const uintptr_t key = HwiP_disable();
    ESM_NotifyParams *slot = &object->notifyParams[notifyIndex];
    const uint32_t n = slot->errorNumber;
    // A free slot has group 0, so it is only zeroed again and no register is written.
    if (slot->groupNumber == 1U) {
        const uint32_t base = object->esmBaseAddr;
        const uint32_t bit = group1_bit(n);
        // Disables the interrupt, moves the level back to low and drops the error-pin influence.
        HW_WR_REG32_RAW(group1_reg(base, n, kIecr), bit);
        HW_WR_REG32_RAW(group1_reg(base, n, kIlcr), bit);
        HW_WR_REG32_RAW(group1_reg(base, n, kIepcr), bit);
    } else if (slot->groupNumber == 2U && n <= kGatedGroup2Max) {
        // Writing all ones into the error's field gates it again.
        write_gating(handle, n, kGatingFieldMask);
    }
    memset(slot, 0, sizeof(*slot));
    HwiP_restore(key);
    return 0;
}

void ESM_highpriority_interrupt(void *args)
{
    ESM_Handle handle = static_cast<ESM_Handle>(args);
    const uint32_t offset = HW_RD_REG32_RAW(HW_addr32(&handle->hwAttrs->ptrESMRegs->ESMIOFFHR)) & kIoffhrMask;
    int32_t group = 0;
    int32_t error = 0;
    // The offset register counts from 1, so 1 becomes vec 0; a zero offset wraps to 0xFFFFFFFF and
    // takes the assert branch. The decoded group and error are not used here.
    ESM_processInterrupt(args, offset - 1U, &group, &error);
}

void ESM_lowpriority_interrupt(void *args)
{
    ESM_Handle handle = static_cast<ESM_Handle>(args);
    const uint32_t offset = HW_RD_REG32_RAW(HW_addr32(&handle->hwAttrs->ptrESMRegs->ESMIOFFLR)) & kIofflrMask;
    int32_t group = 0;
    int32_t error = 0;
    ESM_processInterrupt(args, offset - 1U, &group, &error);
}

void ESM_processInterrupt(void *arg, uint32_t vec, int32_t *groupNum, int32_t *vecNum)
{
    ESM_Handle handle = static_cast<ESM_Handle>(arg);
    ESM_Object *object = object_of(handle);
    uint32_t group = 0U;
    uint32_t error = 0U;
    // Examples: vec 5 is group 1 error 5, vec 40 is group 2 error 8, vec 70 is group 1 error 38,
    // vec 130 is group 1 error 66 and vec 200 is group 1 error 104.
    if (vec < 32U) {
        group = 1U;
        error = vec;
        // Counter 0 counts group-1 errors 0 to 31, counter 1 group 2, and counter 2 the higher
        // group-1 blocks.
        object->debugEsmISRCount[0]++;
    } else if (vec < 64U) {
        group = 2U;
        error = vec - 32U;
        object->debugEsmISRCount[1]++;
    } else if (vec < 96U) {
        group = 1U;
        error = vec - 32U;
        object->debugEsmISRCount[2]++;
    } else if (vec >= 128U && vec < 160U) {
        group = 1U;
        error = vec - 64U;
        object->debugEsmISRCount[2]++;
    } else if (vec >= 192U && vec < 224U) {
        group = 1U;
        error = vec - 96U;
        object->debugEsmISRCount[2]++;
    } else {
        // Values 96 to 127, 160 to 191 and 224 up decode to nothing, and no notifier runs.
        DebugP_assert(0);
        return;
    }
    *groupNum = (int32_t)group;
    *vecNum = (int32_t)error;

    if (group == 1U) {
        // Only group-1 status is cleared here: error 66 writes bit 2 to the status register of
        // block 2 at 0x98.
        HW_WR_REG32_RAW(group1_reg(object->esmBaseAddr, error, kSr), group1_bit(error));
    }
    // Only the first slot matching both group and error is used; a match with no callback still
    // ends the search.
    for (uint32_t i = 0U; i < ESM_MAX_NOTIFIERS; i++) {
        const ESM_NotifyParams *p = &object->notifyParams[i];
        if (p->groupNumber == group && p->errorNumber == error) {
            if (p->notify != nullptr) {
                p->notify(p->arg);
            }
            break;
        }
    }
}

}  // extern "C"
