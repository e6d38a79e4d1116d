// I2C driver: controller mode, interrupt-driven or polled, and target mode
// (addressed by another controller), interrupt-driven.
#include "i2c.h"

#include <cstddef>

#include <kernel/dpl/AddrTranslateP.h>
#include <kernel/dpl/ClockP.h>
#include <kernel/dpl/DebugP.h>
#include <kernel/dpl/SystemP.h>

#include "hw_access.h"

I2C_DrvObj gI2cDrvObj;

namespace {

constexpr uint32_t kICOAR = offsetof(RGL_app_i2cRegs, ICOAR);
constexpr uint32_t kICIMR = offsetof(RGL_app_i2cRegs, ICIMR);
constexpr uint32_t kICSTR = offsetof(RGL_app_i2cRegs, ICSTR);
constexpr uint32_t kICCLKL = offsetof(RGL_app_i2cRegs, ICCLKL);
constexpr uint32_t kICCLKH = offsetof(RGL_app_i2cRegs, ICCLKH);
constexpr uint32_t kICCNT = offsetof(RGL_app_i2cRegs, ICCNT);
constexpr uint32_t kICDRR = offsetof(RGL_app_i2cRegs, ICDRR);
constexpr uint32_t kICSAR = offsetof(RGL_app_i2cRegs, ICSAR);
constexpr uint32_t kICDXR = offsetof(RGL_app_i2cRegs, ICDXR);
constexpr uint32_t kICMDR = offsetof(RGL_app_i2cRegs, ICMDR);
constexpr uint32_t kICIVR = offsetof(RGL_app_i2cRegs, ICIVR);
constexpr size_t kMaxByteCount = 0xFFFFU;  // ICCNT is 16 bits wide
constexpr uint32_t kICPSC = offsetof(RGL_app_i2cRegs, ICPSC);

constexpr uint32_t kErrBits = I2C_INT_ARB_LOST | I2C_INT_NO_ACK | I2C_INT_STOP_CONDITION; // 0x23
constexpr uint32_t kIsrMask = 0x923U;
constexpr uint32_t kModeBits = I2C_MDR_TRX | 0x0100U | I2C_MDR_RM;  // bits 9:7
constexpr uint32_t kProbeBusyPolls = 10000U;
constexpr uint32_t kProbeSleepUs = 30000U;
constexpr uint32_t kOwnAddrDuringInit = 0x10U;
constexpr uint32_t kInitMode = I2C_MDR_FREE | I2C_MDR_MST;  // 0x4400
constexpr uint32_t kTargetEnables = 0x7EU;  // everything but arbitration lost

// Interrupt vector codes (ICIVR).
constexpr uint32_t kVecNoAck = 2U;
constexpr uint32_t kVecAccessReady = 3U;
constexpr uint32_t kVecReceiveReady = 4U;
constexpr uint32_t kVecTransmitReady = 5U;
constexpr uint32_t kVecStop = 6U;

inline uint32_t rd(uint32_t base, uint32_t off) { return HW_RD_REG32_RAW(base + off); }
inline void wr(uint32_t base, uint32_t off, uint32_t v) { HW_WR_REG32_RAW(base + off, v); }
inline void set_bits(uint32_t base, uint32_t off, uint32_t bits) { wr(base, off, rd(base, off) | bits); }
inline void clr_bits(uint32_t base, uint32_t off, uint32_t bits) { wr(base, off, rd(base, off) & ~bits); }
// Every controller-mode ICMDR update also sets the controller bit.
inline void mdr_set(uint32_t base, uint32_t bits) { set_bits(base, kICMDR, bits | I2C_MDR_MST); }

inline uint32_t xa_flag(const I2C_Transaction *t) { return t->expandSA ? I2C_MDR_XA : 0U; }

void set_transmitter(uint32_t base, const I2C_Transaction *t)
{
    clr_bits(base, kICMDR, kModeBits);
    mdr_set(base, I2C_MDR_TRX | xa_flag(t));
}

void set_receiver(uint32_t base, const I2C_Transaction *t)
{
    clr_bits(base, kICMDR, kModeBits);
    mdr_set(base, xa_flag(t));
}

// Clock set-up from the bit-rate code.
void set_clocks(uint32_t base, uint32_t funcClk, uint8_t code)
{
    uint32_t internal = 4000000U;
    uint32_t busHz = 100000U;
    switch (code) {
    case I2C_400KHZ: internal = 12000000U; busHz = 400000U; break;
    case I2C_1P0MHZ: internal = 12000000U; busHz = 1000000U; break;
    case I2C_3P4MHZ: internal = 12000000U; busHz = 3400000U; break;
    default: break;
    }
    const uint32_t d = (internal / busHz) >> 1;
    // 3.4 MHz from a 12 MHz internal clock leaves d = 1: the counts cannot go
    // below 0, so that code runs at the fastest rate the divider gives.
    const uint32_t count = d > 6U ? d - 6U : 0U;
    wr(base, kICPSC, funcClk / internal - 1U);
    wr(base, kICCLKL, count);
    wr(base, kICCLKH, count);
}

void driver_callback(I2C_Handle handle, I2C_Transaction *, int32_t)
{
    SemaphoreP_post(&handle->object->transferComplete);
}

void start_transfer(I2C_Handle handle, I2C_Transaction *t);
bool wait_bus_free(uint32_t base);

// Ends the current transaction with `result` and starts the next queued one.
void complete(I2C_Handle handle, int32_t result)
{
    I2C_Object *o = handle->object;
    o->state = I2C_STATE_IDLE;
    o->transferStatus = result;
    I2C_Transaction *t = o->currentTransaction;
    if (t == nullptr) {
        return;
    }
    t->readCount -= o->readCountIdx;
    t->writeCount -= o->writeCountIdx;
    o->i2cParams.transferCallbackFxn(handle, t, result);
    if (o->headPtr == o->tailPtr) {
        o->currentTransaction = nullptr;
        o->headPtr = nullptr;
        o->tailPtr = nullptr;
    } else {
        o->headPtr = o->headPtr->nextPtr;
        start_transfer(handle, o->headPtr);
    }
}

void controller_isr(I2C_Handle handle)
{
    I2C_Object *o = handle->object;
    const uint32_t base = o->baseAddr;
    uint32_t e = rd(base, kICSTR) & kIsrMask;
    if ((e & I2C_INT_STOP_CONDITION) != 0U && o->writeCountIdx == 0U && o->readCountIdx == 0U) {
        e &= ~I2C_INT_STOP_CONDITION;
    }
    if (e == 0U || o->state == I2C_STATE_ERROR) {
        switch (o->state) {
        case I2C_STATE_IDLE:
        case I2C_STATE_ERROR: {
            const int32_t result = o->state == I2C_STATE_IDLE ? I2C_STS_SUCCESS : I2C_STS_ERR;
            wr(base, kICSTR, I2C_INT_STOP_CONDITION);
            clr_bits(base, kICIMR, I2C_INT_STOP_CONDITION);
            complete(handle, result);
            break;
        }
        case I2C_STATE_WRITE:
            if (o->writeCountIdx != 0U) {
                wr(base, kICDXR, *o->writeBufIdx++);
                o->writeCountIdx--;
                if (o->writeCountIdx == 0U) {
                    clr_bits(base, kICIMR, I2C_INT_TRANSMIT_READY);
                    if (o->readCountIdx != 0U) {
                        set_bits(base, kICIMR, I2C_INT_ADRR_READY_ACESS);
                    } else {
                        o->state = I2C_STATE_IDLE;
                    }
                }
            } else if (o->readCountIdx != 0U) {
                // Register access ready: the write is out, read after a repeated start.
                o->state = I2C_STATE_READ;
                clr_bits(base, kICIMR, I2C_INT_ADRR_READY_ACESS);
                wr(base, kICSTR, I2C_INT_ADRR_READY_ACESS);
                wr(base, kICCNT, (uint32_t)o->readCountIdx);
                set_receiver(base, o->currentTransaction);
                set_bits(base, kICIMR, I2C_INT_RECV_READY);
                mdr_set(base, I2C_MDR_STT);
            } else {
                wr(base, kICSTR, I2C_INT_ADRR_READY_ACESS);
            }
            break;
        case I2C_STATE_READ:
            if (o->readCountIdx != 0U) {
                *o->readBufIdx++ = (uint8_t)rd(base, kICDRR);
                o->readCountIdx--;
            } else {
                (void)rd(base, kICDRR);
            }
            if (o->readCountIdx == 0U) {
                o->state = I2C_STATE_IDLE;
                clr_bits(base, kICIMR, I2C_INT_RECV_READY);
                mdr_set(base, I2C_MDR_STP);
            }
            break;
        default:
            o->state = I2C_STATE_ERROR;
            break;
        }
        return;
    }
    o->state = I2C_STATE_ERROR;
    o->intStatusErr = e;
    int32_t result = I2C_STS_ERR;
    if ((e & I2C_INT_NO_ACK) != 0U) {
        result = I2C_STS_ERR_NO_ACK;
        wr(base, kICSTR, I2C_INT_NO_ACK);
    } else if ((e & I2C_INT_ARB_LOST) != 0U) {
        result = I2C_STS_ERR_ARBITRATION_LOST;
        wr(base, kICSTR, I2C_INT_ARB_LOST);
    }
    mdr_set(base, I2C_MDR_STP);
    wr(base, kICIMR, 0U);
    wr(base, kICSTR, I2C_INT_ALL);
    complete(handle, result);
}

// Target: the next byte for the remote controller, or a filler byte once
// the write bytes are used up (or there were none), so that every transmit
// request is served and the remote controller's read ends.
void target_send(I2C_Object *o)
{
    uint32_t byte = 0U;
    if (o->writeCountIdx != 0U) {
        byte = *o->writeBufIdx++;
        o->writeCountIdx--;
    }
    wr(o->baseAddr, kICDXR, byte);
}

// Target: addressed by the remote controller, at a start or a repeated start.
void target_addressed(I2C_Handle handle)
{
    I2C_Object *o = handle->object;
    const uint32_t base = o->baseAddr;
    if (o->state == I2C_STATE_IDLE) {
        o->state = I2C_STATE_TARGET_ADDRESSED;
        wr(base, kICSTR, I2C_INT_ALL);
        wr(base, kICIMR, kTargetEnables);
    } else {
        I2C_Transaction *t = o->currentTransaction;
        if (o->i2cParams.transferMode == I2C_MODE_CALLBACK) {
            // The part before the repeated start is reported with its own
            // counts; then the buffers, with their full counts, serve the
            // part after it from their beginning.
            const size_t readCount = t->readCount;
            const size_t writeCount = t->writeCount;
            t->readCount -= o->readCountIdx;
            t->writeCount -= o->writeCountIdx;
            o->i2cParams.transferCallbackFxn(handle, t, I2C_STS_RESTART);
            t->readCount = readCount;
            t->writeCount = writeCount;
            o->writeBufIdx = static_cast<const uint8_t *>(t->writeBuf);
            o->writeCountIdx = t->writeCount;
            o->readBufIdx = static_cast<uint8_t *>(t->readBuf);
            o->readCountIdx = t->readCount;
        }
        // In blocking mode the driver's own callback would wake the caller
        // now and again at the stop: the transaction just goes on, and its
        // counts at the end cover both parts.
        o->state = I2C_STATE_TARGET_RESTARTED;
    }
    if ((rd(base, kICSTR) & I2C_INT_TRANSMIT_READY) != 0U && o->writeCountIdx != 0U) {
        target_send(o);
    }
    wr(base, kICSTR, I2C_STS_ADRR_TARGET);
}

void target_isr(I2C_Handle handle)
{
    I2C_Object *o = handle->object;
    const uint32_t base = o->baseAddr;
    // Being addressed is served before any data request that came with it,
    // so that the data belong to the right part of the transaction.
    if ((rd(base, kICSTR) & I2C_STS_ADRR_TARGET) != 0U) {
        target_addressed(handle);
        return;
    }
    switch (rd(base, kICIVR) & 0x7U) {
    case kVecNoAck:
        wr(base, kICIMR, 0U);
        wr(base, kICSTR, I2C_INT_ALL);
        complete(handle, I2C_STS_ERR_NO_ACK);
        break;
    case kVecAccessReady:
        wr(base, kICSTR, I2C_INT_ADRR_READY_ACESS);
        break;
    case kVecReceiveReady: {
        const uint8_t byte = static_cast<uint8_t>(rd(base, kICDRR));
        if (o->readCountIdx != 0U) {
            *o->readBufIdx++ = byte;
            o->readCountIdx--;
        } else {
            o->readDropped++;  // no room: reported at the stop
        }
        wr(base, kICSTR, I2C_INT_RECV_READY);
        break;
    }
    case kVecTransmitReady:
        target_send(o);
        break;
    case kVecStop:
        wr(base, kICSTR, I2C_INT_ALL);
        // Bytes the read buffer could not hold make the transaction a failure
        // (counted over both parts of a repeated start).
        complete(handle, o->readDropped == 0U ? I2C_STS_SUCCESS : I2C_STS_ERR);
        if (o->currentTransaction == nullptr) {
            clr_bits(base, kICIMR, 0x7FU);
        }
        break;
    default:
        break;
    }
}

void i2c_isr(void *arg)
{
    I2C_Handle handle = static_cast<I2C_Handle>(arg);
    I2C_Object *o = handle->object;
    if (o->currentTransaction == nullptr) {
        // Nothing in flight: quiet the module so that a pending status
        // cannot raise the interrupt again and again.
        wr(o->baseAddr, kICIMR, 0U);
        wr(o->baseAddr, kICSTR, I2C_INT_ALL);
        return;
    }
    if (o->currentTransaction->controllerMode) {
        controller_isr(handle);
    } else {
        target_isr(handle);
    }
}

void start_interrupt(I2C_Handle handle, I2C_Transaction *t)
{
    I2C_Object *o = handle->object;
    const uint32_t base = o->baseAddr;
    wr(base, kICSTR, I2C_INT_ALL);
    wr(base, kICIMR, kErrBits);
    if (t->writeCount != 0U) {
        wr(base, kICCNT, (uint32_t)t->writeCount);
        set_transmitter(base, t);
        o->state = I2C_STATE_WRITE;
        set_bits(base, kICIMR, 0x13U);
        if (t->readCount == 0U) {
            mdr_set(base, I2C_MDR_STP);
        }
    } else {
        o->state = I2C_STATE_READ;
        wr(base, kICCNT, (uint32_t)t->readCount);
        set_receiver(base, t);
        set_bits(base, kICIMR, 0x0BU);
    }
    mdr_set(base, I2C_MDR_STT);
}

// The polled transfer's time limit: the transaction's timeout in ticks
// (SystemP_WAIT_FOREVER_TICKS: none).
class PollDeadline {
public:
    explicit PollDeadline(uint32_t timeout) : start_(ClockP_getTicks()), timeout_(timeout) {}
    bool expired() const
    {
        return timeout_ != SystemP_WAIT_FOREVER_TICKS && (ClockP_getTicks() - start_) >= timeout_;
    }

private:
    uint32_t start_;
    uint32_t timeout_;
};

// Waits until one of `bits` is set in the status; false when time ran out.
bool wait_set(uint32_t base, uint32_t bits, const PollDeadline &deadline)
{
    while ((rd(base, kICSTR) & bits) == 0U) {
        if (deadline.expired()) {
            return false;
        }
    }
    return true;
}

// Waits while the bus is busy; false when time ran out.
bool wait_bus_idle(uint32_t base, const PollDeadline &deadline)
{
    while ((rd(base, kICSTR) & I2C_STS_BUS_BUSY) != 0U) {
        if (deadline.expired()) {
            return false;
        }
    }
    return true;
}

int32_t err_result(uint32_t status)
{
    return (status & I2C_INT_ARB_LOST) != 0U ? I2C_STS_ERR_ARBITRATION_LOST : I2C_STS_ERR_NO_ACK;
}

void configure_module(I2C_Handle handle);

// Runs the write, then the read, each to its stop or its first error; false
// when the transaction's time ran out first.
bool run_polled(I2C_Object *o, I2C_Transaction *t, const PollDeadline &deadline, int32_t *result)
{
    const uint32_t base = o->baseAddr;
    if (o->writeCountIdx != 0U) {
        if (!wait_bus_idle(base, deadline)) {
            return false;
        }
        wr(base, kICSTR, I2C_INT_ALL);
        wr(base, kICCNT, (uint32_t)o->writeCountIdx);
        set_transmitter(base, t);
        wr(base, kICDXR, *o->writeBufIdx++);
        o->writeCountIdx--;
        mdr_set(base, I2C_MDR_STT);
        if (!wait_set(base, I2C_STS_BUS_BUSY | kErrBits, deadline)) {
            return false;
        }
        uint32_t st = 0U;
        while (o->writeCountIdx != 0U) {
            if (!wait_set(base, I2C_INT_TRANSMIT_READY | kErrBits, deadline)) {
                return false;
            }
            st = rd(base, kICSTR) & (I2C_INT_ARB_LOST | I2C_INT_NO_ACK);
            if (st != 0U) {
                break;
            }
            wr(base, kICDXR, *o->writeBufIdx++);
            o->writeCountIdx--;
        }
        if (st == 0U) {
            if (!wait_set(base, I2C_INT_ADRR_READY_ACESS | I2C_INT_ARB_LOST | I2C_INT_NO_ACK, deadline)) {
                return false;
            }
            st = rd(base, kICSTR) & (I2C_INT_ARB_LOST | I2C_INT_NO_ACK);
        }
        if (st != 0U) {
            *result = err_result(st);
        }
        if (o->readCountIdx == 0U || *result != I2C_STS_SUCCESS) {
            mdr_set(base, I2C_MDR_STP);
            if (!wait_set(base, I2C_INT_STOP_CONDITION, deadline)) {
                return false;
            }
        }
    }
    if (o->readCountIdx != 0U && *result == I2C_STS_SUCCESS) {
        wr(base, kICSTR, I2C_INT_ALL);
        wr(base, kICCNT, (uint32_t)o->readCountIdx);
        set_receiver(base, t);
        mdr_set(base, I2C_MDR_STT);
        if (!wait_set(base, I2C_STS_BUS_BUSY | kErrBits, deadline)) {
            return false;
        }
        while (o->readCountIdx != 0U) {
            if (!wait_set(base, I2C_INT_RECV_READY | I2C_INT_ARB_LOST | I2C_INT_NO_ACK, deadline)) {
                return false;
            }
            const uint32_t st = rd(base, kICSTR) & (I2C_INT_ARB_LOST | I2C_INT_NO_ACK);
            if (st != 0U) {
                *result = err_result(st);
                break;
            }
            *o->readBufIdx++ = (uint8_t)rd(base, kICDRR);
            o->readCountIdx--;
        }
        mdr_set(base, I2C_MDR_STP);
        if (!wait_set(base, I2C_INT_STOP_CONDITION, deadline)) {
            return false;
        }
    }
    return true;
}

// A polled transfer; one that runs out of its time is stopped by a reset of
// the module and returns the time-out.
int32_t transfer_polled(I2C_Handle handle, I2C_Transaction *t)
{
    I2C_Object *o = handle->object;
    const PollDeadline deadline(t->timeout);
    int32_t result = I2C_STS_SUCCESS;
    if (!run_polled(o, t, deadline, &result)) {
        configure_module(handle);
        result = I2C_STS_ERR_TIMEOUT;
    }
    t->writeCount -= o->writeCountIdx;
    t->readCount -= o->readCountIdx;
    o->currentTransaction = nullptr;
    o->state = I2C_STATE_IDLE;
    return result;
}

void start_transfer(I2C_Handle handle, I2C_Transaction *t)
{
    I2C_Object *o = handle->object;
    o->currentTransaction = t;
    o->writeBufIdx = static_cast<const uint8_t *>(t->writeBuf);
    o->writeCountIdx = t->writeCount;
    o->readBufIdx = static_cast<uint8_t *>(t->readBuf);
    o->readCountIdx = t->readCount;
    o->intStatusErr = 0U;
    o->readDropped = 0U;
    if (!t->controllerMode) {
        // Target: wait to be addressed.
        const uint32_t base = o->baseAddr;
        wr(base, kICSTR, I2C_INT_ALL);
        wr(base, kICIMR, I2C_INT_ADRR_TARGET);
        wr(base, kICCNT, 0U);
        wr(base, kICMDR, I2C_MDR_FREE);
        set_bits(base, kICMDR, I2C_MDR_IRS);
        if (t->expandSA) {
            set_bits(base, kICMDR, I2C_MDR_XA);
        }
        return;
    }
    if (handle->hwAttrs->enableIntr) {
        // A transaction that failed ends with a stop still going out: the
        // start waits for it, or that stop would end this transaction too.
        (void)wait_bus_free(o->baseAddr);
    }
    wr(o->baseAddr, kICSAR, t->targetAddress);
    if (handle->hwAttrs->enableIntr) {
        start_interrupt(handle, t);
    }
}

// Waits until the bus is free; false when it stays busy.
bool wait_bus_free(uint32_t base)
{
    wr(base, kICSTR, I2C_INT_ALL);
    uint32_t polls = 0U;
    while ((rd(base, kICSTR) & I2C_STS_BUS_BUSY) != 0U && polls < kProbeBusyPolls) {
        wr(base, kICSTR, I2C_STS_BUS_BUSY);
        polls++;
    }
    const bool busy = (rd(base, kICSTR) & I2C_STS_BUS_BUSY) != 0U;
    wr(base, kICSTR, I2C_INT_ALL);
    return !busy;
}

// Holds the module in reset (which drops a transfer and lets go of the bus),
// then sets it up as open does.
void configure_module(I2C_Handle handle)
{
    const I2C_Object *o = handle->object;
    const I2C_HwAttrs *attrs = handle->hwAttrs;
    const uint32_t base = o->baseAddr;
    clr_bits(base, kICMDR, I2C_MDR_IRS);
    set_clocks(base, attrs->funcClk, o->i2cParams.bitRate);
    wr(base, kICSTR, I2C_INT_ALL);
    clr_bits(base, kICIMR, I2C_INT_ALL);
    wr(base, kICOAR, kOwnAddrDuringInit);
    wr(base, kICMDR, kInitMode);
    set_bits(base, kICMDR, I2C_MDR_IRS);
    wr(base, kICOAR, attrs->ownTargetAddr);
}

// Stops the transaction in flight (interrupts masked by the caller): the
// module is reset so that it writes none of the caller's buffers later; the
// counts are reduced to the bytes moved, as at completion.
void abort_transfer(I2C_Handle handle)
{
    I2C_Object *o = handle->object;
    configure_module(handle);
    I2C_Transaction *t = o->currentTransaction;
    if (t != nullptr) {
        t->readCount -= o->readCountIdx;
        t->writeCount -= o->writeCountIdx;
    }
    o->currentTransaction = nullptr;
    o->headPtr = nullptr;
    o->tailPtr = nullptr;
    o->state = I2C_STATE_IDLE;
}

}  // namespace

extern "C" {

int32_t I2C_init(void)
{
    for (uint32_t i = 0U; i < gI2cConfigNum; i++) {
        gI2cConfig[i].object->isOpen = false;
    }
    gI2cDrvObj.lock = nullptr;
    const int32_t status = SemaphoreP_constructMutex(&gI2cDrvObj.lockObj);
    if (status == SystemP_SUCCESS) {
        gI2cDrvObj.lock = &gI2cDrvObj.lockObj;
    }
    return status;
}

void I2C_deinit(void)
{
    if (gI2cDrvObj.lock != nullptr) {
        SemaphoreP_destruct(&gI2cDrvObj.lockObj);
        gI2cDrvObj.lock = nullptr;
    }
}

void I2C_Params_init(I2C_Params *params)
{
    if (params != nullptr) {
        params->transferMode = I2C_MODE_BLOCKING;
        params->transferCallbackFxn = nullptr;
        params->bitRate = I2C_100KHZ;
    }
}

void I2C_Transaction_init(I2C_Transaction *transaction)
{
    if (transaction != nullptr) {
        transaction->writeBuf = nullptr;
        transaction->writeCount = 0U;
        transaction->readBuf = nullptr;
        transaction->readCount = 0U;
        transaction->targetAddress = 0U;
        transaction->nextPtr = nullptr;
        transaction->arg = nullptr;
        transaction->timeout = SystemP_WAIT_FOREVER_TICKS;
        transaction->controllerMode = true;
        transaction->expandSA = false;
    }
}

I2C_Handle I2C_open(uint32_t index, const I2C_Params *params)
{
    if (index >= gI2cConfigNum || gI2cDrvObj.lock == nullptr) {
        return nullptr;
    }
    I2C_Handle handle = &gI2cConfig[index];
    I2C_Object *o = handle->object;
    const I2C_HwAttrs *attrs = handle->hwAttrs;
    // Callback mode needs the interrupt: nothing else completes a queued transaction.
    if (params != nullptr && params->transferMode == I2C_MODE_CALLBACK &&
        (!attrs->enableIntr || params->transferCallbackFxn == nullptr)) {
        return nullptr;
    }
    (void)SemaphoreP_pend(&gI2cDrvObj.lockObj, SystemP_WAIT_FOREVER_TICKS);
    if (o->isOpen) {
        SemaphoreP_post(&gI2cDrvObj.lockObj);
        return nullptr;
    }
    o->isOpen = true;
    o->baseAddr = (uint32_t)(uintptr_t)AddrTranslateP_getLocalAddr(attrs->baseAddr);
    if (params != nullptr) {
        o->i2cParams = *params;
    } else {
        I2C_Params_init(&o->i2cParams);
    }
    if (attrs->enableIntr) {
        HwiP_Params hp;
        HwiP_Params_init(&hp);
        hp.intNum = attrs->intNum;
        hp.eventId = (uint16_t)attrs->eventId;
        hp.callback = i2c_isr;
        hp.args = handle;
        const int32_t st = HwiP_construct(&o->hwiObj, &hp);
        DebugP_assert(st == SystemP_SUCCESS);
    }
    int32_t st = SemaphoreP_constructMutex(&o->mutex);
    DebugP_assert(st == SystemP_SUCCESS);
    if (o->i2cParams.transferMode == I2C_MODE_BLOCKING) {
        st = SemaphoreP_constructBinary(&o->transferComplete, 0U);
        DebugP_assert(st == SystemP_SUCCESS);
        o->i2cParams.transferCallbackFxn = driver_callback;
    }
    (void)st;
    o->state = I2C_STATE_IDLE;
    o->currentTransaction = nullptr;
    o->headPtr = nullptr;
    o->tailPtr = nullptr;
    o->transferStatus = I2C_STS_SUCCESS;

    configure_module(handle);
    SemaphoreP_post(&gI2cDrvObj.lockObj);
    return handle;
}

void I2C_close(I2C_Handle handle)
{
    if (handle == nullptr || !handle->object->isOpen) {
        return;
    }
    I2C_Object *o = handle->object;
    (void)SemaphoreP_pend(&gI2cDrvObj.lockObj, SystemP_WAIT_FOREVER_TICKS);
    // Transactions still queued or on the bus are dropped without their
    // callbacks: the module is held in reset before anything is destroyed,
    // so nothing writes their buffers afterwards.
    const uintptr_t key = HwiP_disable();
    clr_bits(o->baseAddr, kICIMR, 0x7FU);
    clr_bits(o->baseAddr, kICMDR, I2C_MDR_IRS);
    o->headPtr = nullptr;
    o->tailPtr = nullptr;
    o->currentTransaction = nullptr;
    o->state = I2C_STATE_IDLE;
    HwiP_restore(key);
    if (handle->hwAttrs->enableIntr) {
        HwiP_destruct(&o->hwiObj);
    }
    SemaphoreP_destruct(&o->mutex);
    if (o->i2cParams.transferMode == I2C_MODE_BLOCKING) {
        SemaphoreP_destruct(&o->transferComplete);
    }
    o->isOpen = false;
    SemaphoreP_post(&gI2cDrvObj.lockObj);
}

int32_t I2C_transfer(I2C_Handle handle, I2C_Transaction *transaction)
{
    // The module counts the bytes of each direction in its 16-bit ICCNT.
    if (handle == nullptr || transaction == nullptr || !handle->object->isOpen ||
        (transaction->writeCount == 0U && transaction->readCount == 0U) || transaction->writeCount > kMaxByteCount ||
        transaction->readCount > kMaxByteCount) {
        return I2C_STS_ERR;
    }
    // Bytes to move need a buffer to take them from or put them in.
    if ((transaction->writeCount != 0U && transaction->writeBuf == nullptr) ||
        (transaction->readCount != 0U && transaction->readBuf == nullptr)) {
        return I2C_STS_ERR;
    }
    // Target mode is served by the interrupt only.
    if (!transaction->controllerMode && !handle->hwAttrs->enableIntr) {
        return I2C_STS_ERR;
    }
    if (transaction->timeout == 0U) {
        transaction->timeout = SystemP_WAIT_FOREVER_TICKS;
    }
    I2C_Object *o = handle->object;
    const I2C_HwAttrs *attrs = handle->hwAttrs;
    const bool callbackMode = o->i2cParams.transferMode == I2C_MODE_CALLBACK;
    if (callbackMode) {
        const uintptr_t key = HwiP_disable();
        // A transaction still queued is refused: linking it again would cut
        // the queue behind it.
        for (const I2C_Transaction *q = o->headPtr; q != nullptr; q = q->nextPtr) {
            if (q == transaction) {
                HwiP_restore(key);
                return I2C_STS_ERR;
            }
        }
        if (o->headPtr != nullptr) {
            transaction->nextPtr = nullptr;
            o->tailPtr->nextPtr = transaction;
            o->tailPtr = transaction;
            HwiP_restore(key);
            return I2C_STS_SUCCESS;
        }
        transaction->nextPtr = nullptr;
        o->headPtr = transaction;
        o->tailPtr = transaction;
        HwiP_restore(key);
    }
    (void)SemaphoreP_pend(&o->mutex, SystemP_WAIT_FOREVER_TICKS);
    int32_t result = I2C_STS_SUCCESS;
    if (attrs->enableIntr) {
        if (!callbackMode) {
            if (o->headPtr != nullptr) {
                // An earlier transfer timed out and is still on the bus.
                SemaphoreP_post(&o->mutex);
                return I2C_STS_ERR;
            }
            // A late completion of a timed-out transfer must not end this one.
            (void)SemaphoreP_pend(&o->transferComplete, SystemP_NO_WAIT_TICKS);
            o->headPtr = transaction;
            o->tailPtr = transaction;
        }
        (void)HwiP_disableInt(attrs->intNum);
        start_transfer(handle, transaction);
        HwiP_enableInt(attrs->intNum);
        if (!callbackMode) {
            if (SemaphoreP_pend(&o->transferComplete, transaction->timeout) != SystemP_SUCCESS) {
                const uintptr_t key = HwiP_disable();
                const bool inFlight = o->currentTransaction == transaction;
                if (inFlight) {
                    abort_transfer(handle);
                }
                HwiP_restore(key);
                if (inFlight) {
                    result = I2C_STS_ERR_TIMEOUT;
                } else {
                    // It completed between the time-out and the stop: take
                    // the post it left and report how it ended.
                    (void)SemaphoreP_pend(&o->transferComplete, SystemP_NO_WAIT_TICKS);
                    result = o->transferStatus;
                }
            } else {
                // The completion result itself: an error that ends the
                // transaction with -1 must not read as success.
                result = o->transferStatus;
            }
        }
    } else {
        start_transfer(handle, transaction);
        result = transfer_polled(handle, transaction);
    }
    SemaphoreP_post(&o->mutex);
    return result;
}

int32_t I2C_probe(I2C_Handle handle, uint32_t targetAddress)
{
    if (handle == nullptr || !handle->object->isOpen) {
        return I2C_STS_ERR;
    }
    const uint32_t base = handle->object->baseAddr;
    const uint32_t savedMask = rd(base, kICIMR);
    clr_bits(base, kICIMR, I2C_INT_ALL);
    int32_t result = I2C_STS_ERR;
    if (wait_bus_free(base)) {
        wr(base, kICSAR, targetAddress);
        wr(base, kICDXR, 0U);
        wr(base, kICCNT, 1U);
        set_bits(base, kICMDR, I2C_MDR_STT | I2C_MDR_STP | I2C_MDR_MST | I2C_MDR_TRX);
        ClockP_usleep(kProbeSleepUs);
        bool acked = true;
        if ((rd(base, kICSTR) & I2C_INT_NO_ACK) != 0U) {
            acked = false;
            wr(base, kICSTR, I2C_INT_ALL);
            mdr_set(base, I2C_MDR_STP);
            (void)wait_bus_free(base);
        }
        wr(base, kICCNT, 0U);
        wr(base, kICSTR, I2C_INT_ALL);
        const bool freeBus = wait_bus_free(base);
        result = (acked && freeBus) ? I2C_STS_SUCCESS : I2C_STS_ERR;
    }
    wr(base, kICIMR, savedMask);
    return result;
}

}  // extern "C"
