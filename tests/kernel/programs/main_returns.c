/* Returns from main: the boot code must end the image with status 1. */
#include <stdio.h>

int main(void)
{
    printf("main ran\n");
    return 0;
}
