/*
 * Save and resume of the core's context around low-power deep sleep.
 *
 * Power_enterLPDS(enterFxn): pushes r4-r11 and the return address on the
 * current stack, stores MSP, PSP, PRIMASK, FAULTMASK, BASEPRI and CONTROL in
 * Power_contextSave.m4Regs, stores the address of Power_resumeLPDS (Thumb
 * bit set) as the resume address and calls enterFxn. enterFxn returns only
 * when its wait ended without a power-down; Power_enterLPDS then pops what it
 * pushed and returns 1.
 *
 * Power_resumeLPDS: where the core starts after the wake-up. It restores
 * CONTROL, MSP, PSP, PRIMASK, FAULTMASK and BASEPRI (using no stack before
 * MSP is back), pops r4-r11 and the return address from the restored stack
 * and returns 0 from Power_enterLPDS.
 */
    .syntax unified
    .thumb
    .text

    /* Offsets in Power_MCURegisters. */
    .equ M4_MSP, 0
    .equ M4_PSP, 4
    .equ M4_PRIMASK, 12
    .equ M4_FAULTMASK, 16
    .equ M4_BASEPRI, 20
    .equ M4_CONTROL, 24

    .global Power_enterLPDS
    .type Power_enterLPDS, %function
    .thumb_func
Power_enterLPDS:
    push {r4-r11, lr}
    mov r4, r0
    ldr r1, =Power_contextSave
    mrs r2, msp
    str r2, [r1, #M4_MSP]
    mrs r2, psp
    str r2, [r1, #M4_PSP]
    mrs r2, primask
    str r2, [r1, #M4_PRIMASK]
    mrs r2, faultmask
    str r2, [r1, #M4_FAULTMASK]
    mrs r2, basepri
    str r2, [r1, #M4_BASEPRI]
    mrs r2, control
    str r2, [r1, #M4_CONTROL]
    ldr r0, =Power_resumeLPDS
    bl PRCMLPDSRestoreInfoSet
    blx r4
    movs r0, #1
    pop {r4-r11, pc}
    .size Power_enterLPDS, . - Power_enterLPDS

    .global Power_resumeLPDS
    .type Power_resumeLPDS, %function
    .thumb_func
Power_resumeLPDS:
    nop
    nop
    nop
    nop
    dsb
    isb
    ldr r1, =Power_contextSave
    ldr r2, [r1, #M4_CONTROL]
    msr control, r2
    isb
    ldr r2, [r1, #M4_MSP]
    msr msp, r2
    ldr r2, [r1, #M4_PSP]
    msr psp, r2
    ldr r2, [r1, #M4_PRIMASK]
    msr primask, r2
    ldr r2, [r1, #M4_FAULTMASK]
    msr faultmask, r2
    ldr r2, [r1, #M4_BASEPRI]
    msr basepri, r2
    pop {r4-r11, lr}
    dsb
    isb
    movs r0, #0
    bx lr
    .size Power_resumeLPDS, . - Power_resumeLPDS

    .pool
