/*
 * Pin multiplexing: writes a list of pad settings into the pad-configuration
 * block (0x5A000000) under its control-module unlock.
 */
#ifndef PINMUX_H_
#define PINMUX_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/** Offset that ends a pad list. */
#define PINMUX_END (0xFFFFFFFFU)

/** One pad setting: the whole pad register value at a byte offset from 0x5A000000. */
typedef struct {
    uint32_t offset;
    uint32_t settings;
} Pinmux_PerCfg_t;

/**
 * Applies a pad list ended by an entry whose offset is PINMUX_END, in list
 * order; a null list does nothing. domainId is not used: the pads are always
 * those of the pad-configuration block.
 */
void Pinmux_config(const Pinmux_PerCfg_t *pinmuxCfg, uint32_t domainId);

#ifdef __cplusplus
}
#endif

#endif /* PINMUX_H_ */
