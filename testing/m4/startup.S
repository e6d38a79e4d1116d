/*
 * Vector table and reset entry of test images on the emulated Cortex-M4F
 * (QEMU mps2-an386).
 *
 * Reset: FPU on (CPACR, then barriers) before anything else, the vector
 * table base, .bss zeroed, the test stack filled with a pattern (its
 * high-water mark is reported at the end), then thread mode switched to the
 * test stack (PSP) so that exceptions, the fault handlers' included, run on
 * a stack of their own (MSP). The C and C++ runtime is set up by
 * kit_m4_start (machine.cpp).
 */
    .syntax unified
    .cpu cortex-m4
    .fpu fpv4-sp-d16
    .thumb

    .equ SCB_CPACR, 0xE000ED88
    .equ SCB_VTOR,  0xE000ED08
    .equ CPACR_CP10_CP11_FULL, (0xF << 20)
    .equ CONTROL_SPSEL, 2
    .equ STACK_FILL, 0x5AC3A5C3

/* 16 system exceptions and the machine's 32 interrupts. */
    .section .kit_m4_vectors, "a", %progbits
    .balign 256
    .global kit_m4_vectors
    .type kit_m4_vectors, %object
kit_m4_vectors:
    .4byte __kit_main_stack_top
    .4byte kit_m4_reset
    .rept 14
    .4byte kit_m4_exception_entry
    .endr
    .rept 32
    .4byte kit_m4_exception_entry
    .endr
    .size kit_m4_vectors, . - kit_m4_vectors

    .text

    .global kit_m4_reset
    .type kit_m4_reset, %function
    .thumb_func
kit_m4_reset:
    ldr   r0, =SCB_CPACR
    ldr   r1, [r0]
    orr   r1, r1, #CPACR_CP10_CP11_FULL
    str   r1, [r0]
    dsb
    isb

    ldr   r0, =SCB_VTOR
    ldr   r1, =kit_m4_vectors
    str   r1, [r0]

    ldr   r0, =__bss_start__
    ldr   r1, =__bss_end__
    movs  r2, #0
1:  cmp   r0, r1
    bhs   2f
    str   r2, [r0], #4
    b     1b

2:  ldr   r0, =__kit_stack_bottom
    ldr   r1, =__kit_stack_top
    ldr   r2, =STACK_FILL
3:  cmp   r0, r1
    bhs   4f
    str   r2, [r0], #4
    b     3b

4:  ldr   r0, =__kit_stack_top
    msr   psp, r0
    movs  r0, #CONTROL_SPSEL
    msr   control, r0
    isb
    bl    kit_m4_start
    b     .
    .size kit_m4_reset, . - kit_m4_reset

/*
 * Every other exception: kit_m4_exception(frame) with the exception frame on
 * the stack that was in use; it returns only for the time-limit tick.
 */
    .global kit_m4_exception_entry
    .type kit_m4_exception_entry, %function
    .thumb_func
kit_m4_exception_entry:
    tst   lr, #4
    ite   eq
    mrseq r0, msp
    mrsne r0, psp
    push  {r4, lr}
    bl    kit_m4_exception
    pop   {r4, pc}
    .size kit_m4_exception_entry, . - kit_m4_exception_entry

    .section .note.GNU-stack, "", %progbits
