// Accelerator driver, instance layer: open and close with a reference count,
// the configuration and parameter-set locks, the two completion interrupts,
// enable and trigger, the RAM window, DMA trigger records and memory banks.
#include "hwa.h"

#include <cstddef>
#include <cstring>

#include <kernel/dpl/DebugP.h>

#include "hwa_priv.h"

using namespace hwa;

// The checks pin field offsets of the accelerator register block, so any code that reaches a
// register through the struct and code that adds a byte offset to ctrlBaseAddr agree; a layout
// change breaks the build instead of silently moving a register.
static_assert(offsetof(DSSHWACCRegs, SIGDMACHxDONE) == 0x0A0u, "register block layout");
static_assert(offsetof(DSSHWACCRegs, FFTPEAKCNT) == 0x0E8u, "register block layout");
static_assert(offsetof(DSSHWACCRegs, MEMINIT) == 0x104u, "register block layout");
static_assert(offsetof(DSSHWACCRegs, HWACCREG16) == 0x12Cu, "register block layout");
static_assert(offsetof(DSSHWACCRegs, DCEST_Q_SW) == 0x190u, "register block layout");
static_assert(offsetof(DSSHWACCRegs, DCEST_SCALE) == 0x23Cu, "register block layout");
static_assert(offsetof(DSSHWACCRegs, CMULTSCALE1Q) == 0x370u, "register block layout");
static_assert(offsetof(DSSHWACCRegs, CLR_MISC_CLIP) == 0x388u, "register block layout");
static_assert(sizeof(DSSHWACCRegs) == 984u, "register block size");
// Each parameter set is 32 bytes, which is the stride used by paramWord0 and HWA_getParamSetAddr
// and the eight words per set cleared in HWA_open.
static_assert(sizeof(DSSHWACCPARAMRegs) == 32u, "parameter-set size");

namespace {

// Priority given to both interrupts when HWA_open receives a null hwaCfg.
constexpr uint32_t kHwiPriorityDefault = 7u;

// Per-parameter-set completion callbacks of the instance.
HWA_InterruptCtx HwaParamsetIntr[HWA_NUM_PARAMSETS];

// A handle is the object pointer itself; no check happens here, so callers rely on isOpen or
// HWA_getDriverAccess to reject null or closed handles.
HWA_Object *object(HWA_Handle handle) { return handle; }

// An object counts as open only while its reference count is nonzero; null counts as closed.
bool isOpen(const HWA_Object *obj) { return obj != nullptr && obj->refCnt != 0u; }

uint32_t ctrl(const HWA_Object *obj, uint32_t offset) { return obj->hwAttrs->ctrlBaseAddr + offset; }

// Address of word 0 of a parameter set: set 3 starts at paramBaseAddr + 96. There is no range
// check; callers validate the index through HWA_getDriverAccess with the parameter-set flag first.
uint32_t paramWord0(const HWA_Object *obj, uint32_t idx) { return obj->hwAttrs->paramBaseAddr + 32u * idx; }

// Builds pulse-type interrupt parameters into the caller's HwiP_Object and passes HwiP_construct's
// status back unchanged, logging only on failure.
int32_t registerIsr(HwiP_Object *hwi, uint32_t intNum, HwiP_FxnCallback fxn, void *arg, uint32_t priority)
{
    HwiP_Params params;
    HwiP_Params_init(&params);
    params.intNum = intNum;
    params.callback = fxn;
    params.args = arg;
    params.priority = static_cast<uint8_t>(priority);
    params.isPulse = 1u;
    const int32_t status = HwiP_construct(hwi, &params);
    if (status != SystemP_SUCCESS) {
        DebugP_log("Error Could not register ISR !!!\n");
    }
    return status;
}

}  // namespace

extern "C" {

// Maps an accelerator DMA channel index to an EDMA channel number: indices 0 to 15 give 6 to 21
// and the rest hold 0. Only the first numDmaChannels entries are ever read.
uint8_t gHwaEDMAChanMapping[32] = {6u,  7u,  8u,  9u,  10u, 11u, 12u, 13u, 14u, 15u, 16u,
                                   17u, 18u, 19u, 20u, 21u, 0u,  0u,  0u,  0u,  0u,  0u,
                                   0u,  0u,  0u,  0u,  0u,  0u,  0u,  0u,  0u,  0u};

// Nothing is global to set up; each instance is prepared on its first HWA_open.
void HWA_init(void) {}

void HWA_deinit(void) {}

// The driver's non-blocking lock. Under masked interrupts it fails with HWA_ENOINIT for a closed
// object, then takes either the configuration lock or one parameter-set bit, returning HWA_EBUSY
// if already held. The configuration flag wins when both are true; with neither, only the open
// check runs. Each success must be paired with HWA_releaseDriverAccess using the same flags and
// index.
int32_t HWA_getDriverAccess(HWA_Object *ptrHWADriver, bool checkConfigProgress, bool checkParamProgress,
                            uint32_t paramsetIdx)
{
    int32_t status = SystemP_SUCCESS;
    // Masking interrupts makes the test and the set one step, so an ISR or a preempting thread on
    // this core cannot take the same lock in between.
    const uintptr_t key = HwiP_disable();
    if (!isOpen(ptrHWADriver)) {
        status = HWA_ENOINIT;
    } else if (checkConfigProgress) {
        if (ptrHWADriver->configInProgress != 0u) {
            status = HWA_EBUSY;
        } else {
            ptrHWADriver->configInProgress = 1u;
        }
    } else if (checkParamProgress) {
        // The index is checked against this instance's parameter-set count before it is used as a
        // bit position.
        if (paramsetIdx >= ptrHWADriver->hwAttrs->numHwaParamSets) {
            status = HWA_EINVAL;
        } else if ((ptrHWADriver->paramSetMapInProgress & (1u << paramsetIdx)) != 0u) {
            status = HWA_EBUSY;
        } else {
            ptrHWADriver->paramSetMapInProgress |= 1u << paramsetIdx;
        }
    }
    HwiP_restore(key);
    return status;
}

// Releases whichever locks the flags name without checking that the caller held them, so an
// unpaired call can drop another caller's lock.
void HWA_releaseDriverAccess(HWA_Object *ptrHWADriver, bool configProgress, bool paramProgress, uint32_t paramsetIdx)
{
    const uintptr_t key = HwiP_disable();
    if (configProgress) {
        ptrHWADriver->configInProgress = 0u;
    }
    if (paramProgress && paramsetIdx < HWA_NUM_PARAMSETS) {
        ptrHWADriver->paramSetMapInProgress &= ~(1u << paramsetIdx);
    }
    HwiP_restore(key);
}

// Converts the block pointer with HW_addr32 so the same code works in the simulation build, then
// sets and clears the kReg1Reset bits of kReg1. HWA_open, HWA_close, HWA_reset and
// HWA_softwareResetAccumulators all go through here.
void HWA_doReset(DSSHWACCRegs *ctrlBaseAddr)
{
    const uint32_t reg1 = HW_addr32(ctrlBaseAddr) + kReg1;
    setBits(reg1, kReg1Reset);
    clearBits(reg1, kReg1Reset);
}

// Destructs both interrupt objects, detaches the callback table and frees the slot, so the next
// HWA_open of this index zeroes the object again. The reference count is left as it is.
void HWA_deleteInstance(HWA_Object *ptrHWADriver)
{
    HwiP_destruct(&ptrHWADriver->hwiHandleParamSet);
    HwiP_destruct(&ptrHWADriver->hwiHandleDone);
    ptrHWADriver->interruptCtxParamSet = nullptr;
    gHwaObjectPtr[ptrHWADriver->instanceNum] = nullptr;
}

// An out-of-range index returns null with HWA_EINUSE. Only the first open, when refCnt is 0,
// registers the interrupts and initialises the hardware; later opens just add a reference and
// return the same handle, ignoring hwaCfg.
HWA_Handle HWA_open(uint32_t index, HWA_OpenConfig *hwaCfg, int32_t *errCode)
{
    if (index >= gHwaConfigNum) {
        if (errCode != nullptr) {
            *errCode = HWA_EINUSE;
        }
        return nullptr;
    }
    int32_t status = SystemP_SUCCESS;
    HWA_Handle handle = nullptr;
    const uintptr_t key = HwiP_disable();
    // A null slot means the instance was never opened or was deleted, so its object is rebuilt
    // from scratch here.
    if (gHwaObjectPtr[index] == nullptr) {
        HWA_Object *obj = &gHwaObject[index];
        std::memset(obj, 0, sizeof *obj);
        gHwaObjectPtr[index] = obj;
        obj->hwAttrs = &gHwaAttrs[index];
        obj->instanceNum = index;
        // Every instance is pointed at the same file-level callback table, and only its first
        // numHwaParamSets entries are zeroed.
        obj->interruptCtxParamSet = HwaParamsetIntr;
        std::memset(HwaParamsetIntr, 0, obj->hwAttrs->numHwaParamSets * sizeof(HWA_InterruptCtx));
    }
    HWA_Object *obj = gHwaObjectPtr[index];
    if (obj->refCnt == 0u) {
        const HWA_Attrs *attrs = obj->hwAttrs;
        const uint32_t prioParamSet = hwaCfg != nullptr ? hwaCfg->interruptPriority.paramsetDone1 : kHwiPriorityDefault;
        const uint32_t prioDone = hwaCfg != nullptr ? hwaCfg->interruptPriority.backgroundDone : kHwiPriorityDefault;
        const int32_t s1 = registerIsr(&obj->hwiHandleParamSet, attrs->intNumParamSet, HWA_paramDoneISR, obj, prioParamSet);
        const int32_t s2 = registerIsr(&obj->hwiHandleDone, attrs->intNumDone, HWA_allParamDoneISR, obj, prioDone);
        // Both registrations are always attempted; the first one's failure is the status reported.
        status = s1 != SystemP_SUCCESS ? s1 : s2;
        if (status == SystemP_SUCCESS) {
            // Initialisation order: clear kReg1, pulse the reset, set the clock value and the open
            // bit, zero every parameter-set word (16 sets would be 128 words), then write all ones
            // to kReg15, the register HWA_paramDoneISR writes handled status bits to, and set the
            // same clip bits HWA_clearDebugReg sets.
            HW_WR_REG32_RAW(ctrl(obj, kReg1), 0u);
            HWA_doReset(reinterpret_cast<DSSHWACCRegs *>(static_cast<uintptr_t>(attrs->ctrlBaseAddr)));
            HW_WR_REG32_RAW(ctrl(obj, kReg1), kReg1Clock);
            setBits(ctrl(obj, kReg1), kReg1OpenBit);
            for (uint32_t w = 0; w < attrs->numHwaParamSets * 8u; ++w) {
                HW_WR_REG32_RAW(attrs->paramBaseAddr + 4u * w, 0u);
            }
            HW_WR_REG32_RAW(ctrl(obj, kReg15), 0xFFFFFFFFu);
            setBits(ctrl(obj, kReg12), 1u << 24);
            setBits(ctrl(obj, kFftClip), 1u << 16);
            setBits(ctrl(obj, kMemInit), 0xFFu);
            setBits(ctrl(obj, kClrMiscClip), 1u);
        }
    }
    if (status == SystemP_SUCCESS) {
        obj->refCnt++;
        handle = obj;
    } else {
        // Reached only from a failed first open, which deletes the instance so a later open starts
        // over.
        HWA_deleteInstance(obj);
    }
    HwiP_restore(key);
    // errCode is written after interrupts are restored and receives success too.
    if (errCode != nullptr) {
        *errCode = status;
    }
    return handle;
}

// A null handle gives HWA_EINVAL, a closed one HWA_ENOINIT, and a held lock HWA_EBUSY with the
// reference kept. Otherwise one reference is dropped: after two opens the first close only takes
// the count from 2 to 1, and the last close disables the engine, pulses the reset and deletes the
// instance.
int32_t HWA_close(HWA_Handle handle)
{
    HWA_Object *obj = object(handle);
    if (obj == nullptr) {
        return HWA_EINVAL;
    }
    int32_t status = SystemP_SUCCESS;
    const uintptr_t key = HwiP_disable();
    if (obj->refCnt == 0u) {
        // Already closed: nothing to release a second time.
        status = HWA_ENOINIT;
    } else if (obj->configInProgress != 0u || obj->paramSetMapInProgress != 0u) {
        status = HWA_EBUSY;
    } else {
        obj->refCnt--;
        if (obj->refCnt == 0u) {
            clearBits(ctrl(obj, kReg1), kReg1Enable);
            HWA_doReset(reinterpret_cast<DSSHWACCRegs *>(static_cast<uintptr_t>(obj->hwAttrs->ctrlBaseAddr)));
            HWA_deleteInstance(obj);
        }
    }
    HwiP_restore(key);
    return status;
}

// Runs the reset pulse under the configuration lock, so it fails with HWA_EBUSY while another
// configuration call is in progress.
int32_t HWA_reset(HWA_Handle handle)
{
    HWA_Object *obj = object(handle);
    const int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    HWA_doReset(reinterpret_cast<DSSHWACCRegs *>(static_cast<uintptr_t>(obj->hwAttrs->ctrlBaseAddr)));
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return SystemP_SUCCESS;
}

// A flag of 1 turns the clock on before the enable bit; any other value clears the enable bit
// before the clock, so the engine is never enabled while its clock bit is clear.
int32_t HWA_enable(HWA_Handle handle, uint8_t flagEnDis)
{
    HWA_Object *obj = object(handle);
    const int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    if (flagEnDis == 1u) {
        setBits(ctrl(obj, kReg1), kReg1Clock);
        setBits(ctrl(obj, kReg1), kReg1Enable);
    } else {
        clearBits(ctrl(obj, kReg1), kReg1Enable);
        clearBits(ctrl(obj, kReg1), kReg1Clock);
    }
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return SystemP_SUCCESS;
}

int32_t HWA_setSoftwareTrigger(HWA_Handle handle)
{
    HWA_Object *obj = object(handle);
    const int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    // Read-modify-write of bit 0 of kReg3 only; other bits keep their values.
    HW_WR_FIELD32_RAW(ctrl(obj, kReg3), 1u, 0u, 1u);
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return SystemP_SUCCESS;
}

// Takes no lock beyond the open check. Callback and argument are stored under masked interrupts
// before the line is enabled, so the ISR never sees a half-written pair; a null callback is
// allowed and simply skipped by the ISR.
int32_t HWA_enableDoneInterrupt(HWA_Handle handle, HWA_Done_IntHandlerFuncPTR callbackFn, void *callbackArg)
{
    HWA_Object *obj = object(handle);
    int32_t status = SystemP_SUCCESS;
    const uintptr_t key = HwiP_disable();
    if (!isOpen(obj)) {
        status = HWA_ENOINIT;
    } else {
        obj->interruptCtxDone.callbackFn = callbackFn;
        obj->interruptCtxDone.callbackArg = callbackArg;
        HwiP_enableInt(obj->hwAttrs->intNumDone);
    }
    HwiP_restore(key);
    return status;
}

int32_t HWA_disableDoneInterrupt(HWA_Handle handle)
{
    HWA_Object *obj = object(handle);
    int32_t status = SystemP_SUCCESS;
    const uintptr_t key = HwiP_disable();
    if (!isOpen(obj)) {
        status = HWA_ENOINIT;
    } else {
        obj->interruptCtxDone.callbackFn = nullptr;
        obj->interruptCtxDone.callbackArg = nullptr;
        (void)HwiP_disableInt(obj->hwAttrs->intNumDone);
    }
    HwiP_restore(key);
    return status;
}

// The parameter-set lock validates the index. A null config, or a DMA request whose channel
// exceeds numDmaChannels - 1, gives HWA_EINVAL. A CPU interrupt requires
// isConcurrentAccessAllowed, else HWA_ENOTSUPP and the DMA part is skipped too. Both types may be
// set in one call.
int32_t HWA_enableParamSetInterrupt(HWA_Handle handle, uint8_t paramsetIdx, HWA_InterruptConfig *intrConfig)
{
    HWA_Object *obj = object(handle);
    int32_t status = HWA_getDriverAccess(obj, false, true, paramsetIdx);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    const HWA_Attrs *attrs = obj->hwAttrs;
    const uint32_t word0 = paramWord0(obj, paramsetIdx);
    if (intrConfig == nullptr) {
        status = HWA_EINVAL;
    } else if ((intrConfig->interruptTypeFlag & HWA_PARAMDONE_INTERRUPT_TYPE_DMA) != 0u &&
               intrConfig->dma.dstChannel > attrs->numDmaChannels - 1u) {
        status = HWA_EINVAL;
    } else {
        if ((intrConfig->interruptTypeFlag & HWA_PARAMDONE_INTERRUPT_TYPE_CPU) != 0u) {
            if (!attrs->isConcurrentAccessAllowed) {
                status = HWA_ENOTSUPP;
            } else {
                // The callback pair and the interrupt bit of word 0 change with interrupts masked,
                // so the ISR never sees the bit without the matching callback.
                const uintptr_t key = HwiP_disable();
                obj->interruptCtxParamSet[paramsetIdx].callbackFn = intrConfig->cpu.callbackFn;
                obj->interruptCtxParamSet[paramsetIdx].callbackArg = intrConfig->cpu.callbackArg;
                setBits(word0, kW0CpuIrq);
                HwiP_restore(key);
            }
        }
        if (status == SystemP_SUCCESS && (intrConfig->interruptTypeFlag & HWA_PARAMDONE_INTERRUPT_TYPE_DMA) != 0u) {
            // Only the low four bits of the channel go into the field: channel 5 writes 5; then
            // the DMA request bit is set.
            setField(word0, kW0DmaChanMask, kW0DmaChanShift, intrConfig->dma.dstChannel & 0xFu);
            setBits(word0, kW0DmaReq);
        }
    }
    HWA_releaseDriverAccess(obj, false, true, paramsetIdx);
    return status;
}

// Clears only the types named in the flag and always succeeds once the lock is taken; a flag with
// neither type changes nothing.
int32_t HWA_disableParamSetInterrupt(HWA_Handle handle, uint8_t paramsetIdx, uint8_t interruptTypeFlag)
{
    HWA_Object *obj = object(handle);
    const int32_t status = HWA_getDriverAccess(obj, false, true, paramsetIdx);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    const uint32_t word0 = paramWord0(obj, paramsetIdx);
    if ((interruptTypeFlag & HWA_PARAMDONE_INTERRUPT_TYPE_CPU) != 0u) {
        const uintptr_t key = HwiP_disable();
        obj->interruptCtxParamSet[paramsetIdx].callbackFn = nullptr;
        obj->interruptCtxParamSet[paramsetIdx].callbackArg = nullptr;
        clearBits(word0, kW0CpuIrq);
        HwiP_restore(key);
    }
    if ((interruptTypeFlag & HWA_PARAMDONE_INTERRUPT_TYPE_DMA) != 0u) {
        clearBits(word0, kW0DmaReq);
    }
    HWA_releaseDriverAccess(obj, false, true, paramsetIdx);
    return SystemP_SUCCESS;
}

// Copies the buffer word by word into the RAM window at ramBaseAddr + startIdx. A ramType above
// HWA_RAM_TYPE_INTERNAL_RAM, a null or empty buffer, or a range past HWA_RAM_SIZE_BYTES is
// refused. Example: startIdx 8 and dataSize 16 write four words at offsets 8 to 20; a size that is
// not a multiple of 4 drops its last one to three bytes.
int32_t HWA_configRam(HWA_Handle handle, uint8_t ramType, uint8_t *data, uint32_t dataSize, uint32_t startIdx)
{
    HWA_Object *obj = object(handle);
    int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    // The RAM takes whole 32-bit words: an offset that is not word-aligned is refused.
    if (ramType > HWA_RAM_TYPE_INTERNAL_RAM || data == nullptr || dataSize == 0u || dataSize > HWA_RAM_SIZE_BYTES ||
        startIdx >= HWA_RAM_SIZE_BYTES || startIdx + dataSize > HWA_RAM_SIZE_BYTES || (startIdx & 3u) != 0u) {
        status = HWA_EINVAL;
    } else {
        const uint32_t reg7 = ctrl(obj, kReg7);
        // Bit 24 of kReg7 is set for the internal RAM and cleared for the other type, then cleared
        // again after the copy in both cases.
        if (ramType == HWA_RAM_TYPE_INTERNAL_RAM) {
            setBits(reg7, 1u << 24);
        } else {
            clearBits(reg7, 1u << 24);
        }
        for (uint32_t i = 0; i < dataSize / 4u; ++i) {
            uint32_t word;
            // memcpy reads the word from the byte buffer whatever its alignment.
            std::memcpy(&word, data + 4u * i, sizeof word);
            HW_WR_REG32_RAW(obj->hwAttrs->ramBaseAddr + startIdx + 4u * i, word);
        }
        clearBits(reg7, 1u << 24);
    }
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return status;
}

// Any lock failure is reported as HWA_EINVAL rather than the lock's own status. A linear search of
// the mapping table returns the first matching index: EDMA channel 9 gives index 3. No match
// leaves hwaDestChan untouched.
int32_t HWA_getDMAChanIndex(HWA_Handle handle, uint8_t edmaChanId, uint8_t *hwaDestChan)
{
    HWA_Object *obj = object(handle);
    if (HWA_getDriverAccess(obj, true, false, 0u) != SystemP_SUCCESS) {
        return HWA_EINVAL;
    }
    int32_t status = HWA_EINVAL;
    if (hwaDestChan != nullptr) {
        for (uint32_t i = 0; i < obj->hwAttrs->numDmaChannels; ++i) {
            if (gHwaEDMAChanMapping[i] == edmaChanId) {
                *hwaDestChan = static_cast<uint8_t>(i);
                status = SystemP_SUCCESS;
                break;
            }
        }
    }
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return status;
}

// Describes a one-word DMA copy from the trigger source's done-signature register (4 bytes per
// source, so source 2 is kSigDmaChDone + 8) into kReg2, the register HWA_setDMA2ACCManualTrig
// writes: aCnt 4 bytes, bCnt and cCnt 1.
int32_t HWA_getDMAconfig(HWA_Handle handle, uint8_t dmaTriggerSource, HWA_SrcDMAConfig *dmaConfig)
{
    HWA_Object *obj = object(handle);
    int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    if (dmaConfig == nullptr || dmaTriggerSource > obj->hwAttrs->numDmaChannels - 1u) {
        status = HWA_EINVAL;
    } else {
        dmaConfig->srcAddr = ctrl(obj, kSigDmaChDone + 4u * dmaTriggerSource);
        dmaConfig->destAddr = ctrl(obj, kReg2);
        dmaConfig->aCnt = 4u;
        dmaConfig->bCnt = 1u;
        dmaConfig->cCnt = 1u;
    }
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return status;
}

int32_t HWA_getHWAMemInfo(HWA_Handle handle, HWA_MemInfo *memInfo)
{
    HWA_Object *obj = object(handle);
    int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    if (memInfo == nullptr) {
        status = HWA_EINVAL;
    } else {
        memInfo->baseAddress = obj->hwAttrs->accelMemBaseAddr;
        memInfo->numBanks = HWA_NUM_MEM_BANKS;
        // Bank size is the memory size divided evenly by HWA_NUM_MEM_BANKS, kept to 16 bits.
        memInfo->bankSize = static_cast<uint16_t>(obj->hwAttrs->accelMemSize / HWA_NUM_MEM_BANKS);
    }
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return status;
}

// The parameter-set lock is taken and released at once, so the call only checks that the handle is
// open and the index in range; the returned pointer is then used outside any lock. Failure returns
// null.
DSSHWACCPARAMRegs *HWA_getParamSetAddr(HWA_Handle handle, uint8_t paramsetIdx)
{
    HWA_Object *obj = object(handle);
    if (HWA_getDriverAccess(obj, false, true, paramsetIdx) != SystemP_SUCCESS) {
        return nullptr;
    }
    DSSHWACCPARAMRegs *regs = reinterpret_cast<DSSHWACCPARAMRegs *>(
        static_cast<uintptr_t>(obj->hwAttrs->paramBaseAddr + 32u * paramsetIdx));
    HWA_releaseDriverAccess(obj, false, true, paramsetIdx);
    return regs;
}

// As for parameter sets, the lock only validates the handle here; the block pointer is returned
// after release, or null on failure.
DSSHWACCRegs *HWA_getCommonCtrlAddr(HWA_Handle handle)
{
    HWA_Object *obj = object(handle);
    if (HWA_getDriverAccess(obj, true, false, 0u) != SystemP_SUCCESS) {
        return nullptr;
    }
    DSSHWACCRegs *regs = reinterpret_cast<DSSHWACCRegs *>(static_cast<uintptr_t>(obj->hwAttrs->ctrlBaseAddr));
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return regs;
}

// Size must be 1, 2 or 4. Example: a count of 300 with size 1 saturates to 255 and writes 0xFF;
// with size 2 it writes 0x2C then 0x01.
int32_t HWA_readCFARPeakCountReg(HWA_Handle handle, uint8_t *pbuf, uint8_t size)
{
    HWA_Object *obj = object(handle);
    int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    if (pbuf == nullptr || (size != 1u && size != 2u && size != 4u)) {
        status = HWA_EINVAL;
    } else {
        // The count, saturated to what the caller's buffer holds, little-endian.
        uint32_t count = HW_RD_REG32_RAW(ctrl(obj, kFftPeakCnt));
        // Size 4 is taken separately because a shift by 32 bits is undefined in C++.
        const uint32_t max = size == 4u ? 0xFFFFFFFFu : (1u << (8u * size)) - 1u;
        if (count > max) {
            count = max;
        }
        for (uint32_t i = 0; i < size; ++i) {
            pbuf[i] = static_cast<uint8_t>(count >> (8u * i));
        }
    }
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return status;
}

int32_t HWA_readStatsReg(HWA_Handle handle, HWA_Stats *stats)
{
    HWA_Object *obj = object(handle);
    int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    if (stats == nullptr) {
        status = HWA_EINVAL;
    } else {
        // kReg14 is the done-status register HWA_paramDoneISR reads; reading it here acknowledges
        // nothing.
        stats->paramDoneStatus = HW_RD_REG32_RAW(ctrl(obj, kReg14));
        stats->cfarPeakCount = HW_RD_REG32_RAW(ctrl(obj, kFftPeakCnt));
    }
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return status;
}

int32_t HWA_readDebugReg(HWA_Handle handle, HWA_DebugStats *debugStats)
{
    HWA_Object *obj = object(handle);
    int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    if (debugStats == nullptr) {
        status = HWA_EINVAL;
    } else {
        // Three separate reads, so the snapshot is not taken at one instant.
        debugStats->control = HW_RD_REG32_RAW(ctrl(obj, kReg1));
        debugStats->loopConfig = HW_RD_REG32_RAW(ctrl(obj, kReg16));
        debugStats->fftClip = HW_RD_REG32_RAW(ctrl(obj, kFftClip));
    }
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return status;
}

int32_t HWA_clearDebugReg(HWA_Handle handle)
{
    HWA_Object *obj = object(handle);
    const int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    // The clip-status clears open writes (their bit meanings are the hardware's).
    setBits(ctrl(obj, kFftClip), 1u << 16);
    setBits(ctrl(obj, kClrMiscClip), 1u);
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return SystemP_SUCCESS;
}

// The reverse of HWA_getDMAChanIndex: index 3 gives EDMA channel 9. Indices from numDmaChannels up
// are refused.
int32_t HWA_getEDMAChanId(HWA_Handle handle, uint8_t hwaDmaChan, uint8_t *edmaChanId)
{
    HWA_Object *obj = object(handle);
    int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    if (edmaChanId == nullptr || hwaDmaChan >= obj->hwAttrs->numDmaChannels) {
        status = HWA_EINVAL;
    } else {
        *edmaChanId = gHwaEDMAChanMapping[hwaDmaChan];
    }
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return status;
}

// Refused with HWA_EBUSY while the enable bit is set, that is after HWA_enable with 1 until
// HWA_enable with 0; otherwise it runs the same reset pulse as HWA_reset.
int32_t HWA_softwareResetAccumulators(HWA_Handle handle)
{
    HWA_Object *obj = object(handle);
    int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    if ((HW_RD_REG32_RAW(ctrl(obj, kReg1)) & kReg1Enable) != 0u) {
        status = HWA_EBUSY;
    } else {
        HWA_doReset(reinterpret_cast<DSSHWACCRegs *>(static_cast<uintptr_t>(obj->hwAttrs->ctrlBaseAddr)));
    }
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return status;
}

// Source 4 writes 0x10; all other bits of kReg2 are written as zero.
int32_t HWA_setDMA2ACCManualTrig(HWA_Handle handle, uint8_t dmaTriggerSrc)
{
    HWA_Object *obj = object(handle);
    int32_t status = HWA_getDriverAccess(obj, true, false, 0u);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    if (dmaTriggerSrc >= obj->hwAttrs->numDmaChannels) {
        status = HWA_EINVAL;
    } else {
        // The signature a DMA transfer would copy: one store, not a read-modify-write.
        HW_WR_REG32_RAW(ctrl(obj, kReg2), 1u << dmaTriggerSrc);
    }
    HWA_releaseDriverAccess(obj, true, false, 0u);
    return status;
}

// The source offset must lie inside the accelerator memory and fit the 16-bit field. Example: word
// 1 holding 0x12340000 with source 0x0200 becomes 0x12340200.
int32_t HWA_setSourceAddress(HWA_Handle handle, uint8_t paramsetIdx, uint32_t sourceAddress)
{
    HWA_Object *obj = object(handle);
    int32_t status = HWA_getDriverAccess(obj, false, true, paramsetIdx);
    if (status != SystemP_SUCCESS) {
        return status;
    }
    if (sourceAddress >= obj->hwAttrs->accelMemSize || sourceAddress > 0xFFFFu) {
        status = HWA_EINVAL;
    } else {
        // Word 1: source offset in bits 0-15, destination offset kept; stored once.
        const uint32_t word1 = paramWord0(obj, paramsetIdx) + 4u;
        HW_WR_REG32_RAW(word1, (HW_RD_REG32_RAW(word1) & 0xFFFF0000u) | sourceAddress);
    }
    HWA_releaseDriverAccess(obj, false, true, paramsetIdx);
    return status;
}

// Runs on the per-set completion interrupt. A closed object asserts and returns without touching
// the hardware.
void HWA_paramDoneISR(void *arg)
{
    HWA_Object *obj = static_cast<HWA_Object *>(arg);
    if (!isOpen(obj)) {
        DebugP_assert(0U);
        return;
    }
    // The status read is written back unchanged to kReg15, so only the bits seen here are
    // acknowledged, before any callback runs.
    const uint32_t status = HW_RD_REG32_RAW(ctrl(obj, kReg14));
    HW_WR_REG32_RAW(ctrl(obj, kReg15), status);
    uint32_t pending = status;
    // Callbacks run from the lowest index up and the loop stops once no bit is left: status 0x5
    // calls sets 0 and 2. Bits at or above numHwaParamSets are acknowledged but call nothing.
    for (uint32_t i = 0; pending != 0u && i < obj->hwAttrs->numHwaParamSets; ++i) {
        if ((pending & (1u << i)) != 0u) {
            const HWA_InterruptCtx &ctx = obj->interruptCtxParamSet[i];
            if (ctx.callbackFn != nullptr) {
                ctx.callbackFn(i, ctx.callbackArg);
            }
            pending &= ~(1u << i);
        }
    }
}

// Runs on the all-sets-done interrupt; it reads no hardware status and only calls the done
// callback, if one is set.
void HWA_allParamDoneISR(void *arg)
{
    HWA_Object *obj = static_cast<HWA_Object *>(arg);
    if (!isOpen(obj)) {
        DebugP_assert(0U);
        return;
    }
    if (obj->interruptCtxDone.callbackFn != nullptr) {
        obj->interruptCtxDone.callbackFn(obj->interruptCtxDone.callbackArg);
    }
}

}  // extern "C"
