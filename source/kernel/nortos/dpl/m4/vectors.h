/*
 * The 80-word vector table at the start of RAM, shared by the bare-metal and
 * RTOS handler modules, which differ only in words 11 (service call) and 14
 * (pend switch). Words are 32-bit code addresses in both builds.
 */
#ifndef KIT_VECTORS_H_
#define KIT_VECTORS_H_

#define KIT_STR_(x) #x
#define KIT_STR(x) KIT_STR_(x)

#if defined(KIT_SIM)
#include "simcpu.h"
/* The simulated core takes its main stack top from word 0 as the device does. */
#define KIT_VECTOR_SECTION ".data.kit_vectors,\"aw\""
#define KIT_VECTOR_STACK_TOP KIT_STR(SIMCPU_MAIN_STACK_TOP_WORD)
#else
#define KIT_VECTOR_SECTION ".vectors,\"aw\""
#define KIT_VECTOR_STACK_TOP "__STACK_END"
#endif

/* Defines gHwiP_vectorTable with the given service-call and pend-switch handlers. */
#define KIT_DEFINE_VECTOR_TABLE(svcHandler, pendSvHandler)                   \
    __asm__("  .section " KIT_VECTOR_SECTION "\n"                            \
            "  .balign 512\n"                                                 \
            "  .global gHwiP_vectorTable\n"                                   \
            "  .type gHwiP_vectorTable, %object\n"                            \
            "gHwiP_vectorTable:\n"                                            \
            "  .4byte " KIT_VECTOR_STACK_TOP "\n"                             \
            "  .4byte _c_int00\n"                                             \
            "  .4byte HwiP_nmi_handler\n"                                     \
            "  .4byte HwiP_hardFault_handler\n"                               \
            "  .4byte HwiP_memFault_handler\n"                                \
            "  .4byte HwiP_busFault_handler\n"                                \
            "  .4byte HwiP_usageFault_handler\n"                              \
            "  .rept 4\n  .4byte HwiP_reserved_handler\n  .endr\n"            \
            "  .4byte " #svcHandler "\n"                                      \
            "  .4byte HwiP_debugMon_handler\n"                                \
            "  .4byte HwiP_reserved_handler\n"                                \
            "  .4byte " #pendSvHandler "\n"                                   \
            "  .4byte HwiP_interrupt_handler\n"                               \
            "  .rept 64\n  .4byte HwiP_reserved_handler\n  .endr\n"           \
            "  .size gHwiP_vectorTable, 320\n"                                \
            "  .previous\n")

#endif /* KIT_VECTORS_H_ */
