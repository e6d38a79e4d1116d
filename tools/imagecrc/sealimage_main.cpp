// sealimage_main.cpp - command-line entry of the image CRC tool.
#include "sealimage.h"

int main(int argc, char **argv)
{
    return SealImage_run(argc, argv, &SealImage_stdio, stdout, stderr);
}
