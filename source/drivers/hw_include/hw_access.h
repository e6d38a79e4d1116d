/*
 * Register-access helpers and basic types shared by every driver.
 *
 * Each helper performs exactly one bus access of the stated width (field
 * writes: one read, then one write), through a volatile access so that the
 * compiler neither merges, widens, reorders nor drops it. Field writes are
 * plain read-modify-write sequences: not atomic, no lock, no barrier.
 *
 * In the simulation build every access is routed by its address to the
 * device simulator; register blocks are not memory there, so a direct
 * dereference of a register address stops the run with that address.
 */
#ifndef HW_ACCESS_H_
#define HW_ACCESS_H_

#include <stdint.h>

#if defined(KIT_SIM)
#include "simcpu.h"
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** 16-bit unsigned boolean used in some driver signatures. */
typedef uint16_t Bool;
#ifndef TRUE
#define TRUE ((Bool)1)
#endif
#ifndef FALSE
#define FALSE ((Bool)0)
#endif

/** Register-layer result of success. */
#define RGL_PASS (0)

#if defined(KIT_SIM)

static inline uint32_t HW_RD_REG32_RAW(uint32_t addr) { return simcpu_read(addr, 4U); }
static inline void HW_WR_REG32_RAW(uint32_t addr, uint32_t value) { simcpu_write(addr, 4U, value); }
static inline uint16_t HW_RD_REG16_RAW(uint32_t addr) { return (uint16_t)simcpu_read(addr, 2U); }
static inline void HW_WR_REG16_RAW(uint32_t addr, uint16_t value) { simcpu_write(addr, 2U, value); }
static inline uint8_t HW_RD_REG8_RAW(uint32_t addr) { return (uint8_t)simcpu_read(addr, 1U); }
static inline void HW_WR_REG8_RAW(uint32_t addr, uint8_t value) { simcpu_write(addr, 1U, value); }
static inline uint32_t RGL_REG32_RD_RAW(const volatile uint32_t *reg)
{
    return simcpu_read(simcpu_busAddress(reg), 4U);
}
/* The 32-bit address of a pointer (the run stops if it does not fit). */
static inline uint32_t HW_addr32(const volatile void *ptr) { return simcpu_busAddress(ptr); }
static inline void RGL_REG32_WR_RAW(volatile uint32_t *reg, uint32_t v)
{
    simcpu_write(simcpu_busAddress(reg), 4U, v);
}

#else

static inline uint32_t HW_RD_REG32_RAW(uint32_t addr) { return *(volatile const uint32_t *)(uintptr_t)addr; }
static inline void HW_WR_REG32_RAW(uint32_t addr, uint32_t value) { *(volatile uint32_t *)(uintptr_t)addr = value; }
static inline uint16_t HW_RD_REG16_RAW(uint32_t addr) { return *(volatile const uint16_t *)(uintptr_t)addr; }
static inline void HW_WR_REG16_RAW(uint32_t addr, uint16_t value) { *(volatile uint16_t *)(uintptr_t)addr = value; }
static inline uint8_t HW_RD_REG8_RAW(uint32_t addr) { return *(volatile const uint8_t *)(uintptr_t)addr; }
static inline void HW_WR_REG8_RAW(uint32_t addr, uint8_t value) { *(volatile uint8_t *)(uintptr_t)addr = value; }
static inline uint32_t RGL_REG32_RD_RAW(const volatile uint32_t *reg) { return *reg; }
static inline void RGL_REG32_WR_RAW(volatile uint32_t *reg, uint32_t v) { *reg = v; }
/* The 32-bit address of a pointer. */
static inline uint32_t HW_addr32(const volatile void *ptr) { return (uint32_t)(uintptr_t)ptr; }

#endif

static inline uint32_t HW_RD_FIELD32_RAW(uint32_t addr, uint32_t mask, uint32_t shift)
{
    return (HW_RD_REG32_RAW(addr) & mask) >> shift;
}

static inline void HW_WR_FIELD32_RAW(uint32_t addr, uint32_t mask, uint32_t shift, uint32_t value)
{
    uint32_t reg = HW_RD_REG32_RAW(addr);
    HW_WR_REG32_RAW(addr, (reg & ~mask) | ((value << shift) & mask));
}

static inline uint16_t HW_RD_FIELD16_RAW(uint32_t addr, uint16_t mask, uint32_t shift)
{
    return (uint16_t)((uint32_t)(HW_RD_REG16_RAW(addr) & mask) >> shift);
}

static inline void HW_WR_FIELD16_RAW(uint32_t addr, uint16_t mask, uint32_t shift, uint16_t value)
{
    uint16_t reg = HW_RD_REG16_RAW(addr);
    HW_WR_REG16_RAW(addr, (uint16_t)((reg & (uint16_t)~mask) | (((uint32_t)value << shift) & mask)));
}

static inline void RGL_REG32_FINS_RAW(volatile uint32_t *reg, uint32_t mask, uint32_t shift, uint32_t v)
{
    uint32_t r = RGL_REG32_RD_RAW(reg);
    RGL_REG32_WR_RAW(reg, (r & ~mask) | ((v << shift) & mask));
}

#ifdef __cplusplus
}
#endif

#endif /* HW_ACCESS_H_ */
