/*
 * Memory map of test images on the emulated Cortex-M4F (QEMU mps2-an386).
 *
 *   0x00400000  CODE: vector table, code and constants. This is the alias of
 *               the machine's 4 MiB SSRAM1 (as on the device, whose local
 *               RAM is at 0x00400000). Read-only under the MPU.
 *   0x20000000  RAM (4 MiB): the test stack first, so that an overflow
 *               leaves RAM and faults however far it runs; then the
 *               exception stack, data, bss and the heap.
 *
 * Everything else (address 0 and the SSRAM1 alias below CODE, the RAM's
 * alias at 0x20400000, the large unmapped ranges that the machine silently
 * ignores) has no access under the MPU (machine.cpp).
 *
 * Sizes a test program may set (kit_pure_test passes them with --defsym):
 * __kit_test_stack_size, __kit_test_heap_size, __kit_test_time_limit_ms.
 */
ENTRY(kit_m4_reset)

__kit_stack_size = DEFINED(__kit_test_stack_size) ? __kit_test_stack_size : 0x4000;
__kit_heap_size = DEFINED(__kit_test_heap_size) ? __kit_test_heap_size : 0x20000;
__kit_time_limit_ms = DEFINED(__kit_test_time_limit_ms) ? __kit_test_time_limit_ms : 20000;
__kit_main_stack_size = 0x1000;

MEMORY
{
    CODE (rx) : ORIGIN = 0x00400000, LENGTH = 4M
    RAM (rw)  : ORIGIN = 0x20000000, LENGTH = 4M
}

__kit_code_origin = ORIGIN(CODE);
__kit_code_length = LENGTH(CODE);
__kit_ram_origin = ORIGIN(RAM);
__kit_ram_length = LENGTH(RAM);

SECTIONS
{
    .text :
    {
        KEEP(*(.kit_m4_vectors))
        *(.text .text.*)
        KEEP(*(.init))
        KEEP(*(.fini))
    } > CODE

    .rodata : ALIGN(4) { *(.rodata .rodata.*) } > CODE

    .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } > CODE
    .ARM.exidx : { *(.ARM.exidx* .gnu.linkonce.armexidx.*) } > CODE

    .init_array : ALIGN(4)
    {
        PROVIDE_HIDDEN(__preinit_array_start = .);
        KEEP(*(.preinit_array))
        PROVIDE_HIDDEN(__preinit_array_end = .);
        PROVIDE_HIDDEN(__init_array_start = .);
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array))
        PROVIDE_HIDDEN(__init_array_end = .);
        PROVIDE_HIDDEN(__fini_array_start = .);
        KEEP(*(SORT(.fini_array.*)))
        KEEP(*(.fini_array))
        PROVIDE_HIDDEN(__fini_array_end = .);
    } > CODE

    .stack (NOLOAD) :
    {
        __kit_stack_bottom = .;
        . += __kit_stack_size;
        __kit_stack_top = .;
    } > RAM

    .main_stack (NOLOAD) : ALIGN(8)
    {
        . += __kit_main_stack_size;
        __kit_main_stack_top = .;
    } > RAM

    /* The porting layer's vector table, should a test pull it in (it is
       written at run time, hence in RAM); test images run on their own. */
    .kit_vectors : ALIGN(512) { *(.vectors) } > RAM

    .data : ALIGN(8) { *(.data .data.*) } > RAM

    .bss (NOLOAD) : ALIGN(8)
    {
        __bss_start__ = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end__ = .;
    } > RAM

    .heap (NOLOAD) : ALIGN(8)
    {
        __kit_heap_start = .;
        . += __kit_heap_size;
        __kit_heap_end = .;
    } > RAM

    PROVIDE(end = __kit_heap_start);
    /* The porting layer's start-up code names the stack top this way. */
    PROVIDE(__STACK_END = __kit_stack_top);

    ASSERT(__kit_stack_bottom == ORIGIN(RAM), "the test stack must start RAM")
    ASSERT(__kit_stack_size % 8 == 0, "the stack size must be a multiple of 8")
}
