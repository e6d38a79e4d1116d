/*
 * Device image of velocityunittest: the device's memory map (device.ld) plus
 * its large buffers, the "L3" section (the radar cube and the reference
 * matrix the EDMA reads), which do not fit below the stack: they lie in the
 * upper local RAM above it (0x0045A000-0x004BFFFF), linked at the bus view
 * (0x22000000 above the CPU's view), which the CPU reaches too, so that the
 * CPU and the EDMA use one address. Link with -L<folder of device.ld>.
 */
INCLUDE device.ld

SECTIONS
{
    .l3 (0x22000000 + 0x0045A000) (NOLOAD) : AT(0x0045A000)
    {
        __l3_start = .;
        KEEP(*(.l3 .l3.*))
        __l3_end = .;
    }
}

ASSERT(LOADADDR(.l3) + SIZEOF(.l3) <= 0x004C0000, "the L3 buffers do not fit the upper local RAM")
