/*
 * Memory map of a firmware image on the device's local RAM.
 *
 *   0x00400000  vector table (80 words), then code and constants
 *   0x00420000  0x00422FFF: fixed buffers some programs use; nothing is linked here
 *   0x00423000  data, bss, the C-runtime heap (if any)
 *   stack       8 KiB ending at __STACK_END (0x0045A000; a program with a
 *               C-runtime heap below its stack defines __kit_stack_top)
 */
ENTRY(_c_int00)

__STACK_SIZE = 0x2000;
__STACK_END = DEFINED(__kit_stack_top) ? __kit_stack_top : 0x0045A000;
__HEAP_SIZE = DEFINED(__kit_heap_size) ? __kit_heap_size : 0;

MEMORY
{
    RAM_LO (rwx) : ORIGIN = 0x00400000, LENGTH = 0x00020000
    RAM_HI (rw)  : ORIGIN = 0x00423000, LENGTH = 0x0003F000
}

SECTIONS
{
    .vectors : { KEEP(*(.vectors)) } > RAM_LO

    .text : ALIGN(4)
    {
        *(.text .text.*)
        KEEP(*(.init))
        KEEP(*(.fini))
    } > RAM_LO

    .rodata : ALIGN(4) { *(.rodata .rodata.*) } > RAM_LO

    .ARM.extab : { *(.ARM.extab* .gnu.linkonce.armextab.*) } > RAM_LO
    .ARM.exidx : { *(.ARM.exidx* .gnu.linkonce.armexidx.*) } > RAM_LO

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
    } > RAM_LO

    .data : ALIGN(4) { *(.data .data.*) } > RAM_HI

    .bss (NOLOAD) : ALIGN(4)
    {
        __bss_start__ = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end__ = .;
    } > RAM_HI

    .heap (NOLOAD) : ALIGN(8)
    {
        __heap_start = .;
        end = .;
        . += __HEAP_SIZE;
        __heap_end = .;
    } > RAM_HI

    .stack (__STACK_END - __STACK_SIZE) (NOLOAD) :
    {
        . += __STACK_SIZE;
    }

    ASSERT(__heap_end <= __STACK_END - __STACK_SIZE, "the image does not fit below its stack")
    ASSERT(__STACK_END <= 0x00480000, "the stack lies outside local RAM")

    /DISCARD/ : { *(.ARM.attributes.discard) }
}
