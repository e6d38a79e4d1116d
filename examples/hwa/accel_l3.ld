/*
 * Device images of the accelerator example programs: the device's memory map
 * (device.ld) plus their large buffers, the "L3" section (input and output
 * tables the EDMA reads and writes).
 *
 * The section is linked at the bus view of local RAM (0x22000000 above the
 * CPU's view) and loaded at the CPU-view address of the same bytes, right
 * after the heap: the CPU and the EDMA then use one and the same address for
 * every L3 buffer, and the loader puts the initialised tables where that
 * address points. Link with -L<folder of device.ld>.
 */
INCLUDE device.ld

SECTIONS
{
    .l3 (0x22000000 + ALIGN(__heap_end, 8)) : AT(ALIGN(__heap_end, 8))
    {
        __l3_start = .;
        KEEP(*(.l3 .l3.*))
        __l3_end = .;
    }
}

ASSERT(LOADADDR(.l3) + SIZEOF(.l3) <= __STACK_END - __STACK_SIZE, "the L3 buffers do not fit below the stack")
