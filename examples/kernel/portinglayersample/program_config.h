/* portinglayersample: bare-metal program on the DuzureD device. */
#define CONFIG_PROGRAM_NAME "portinglayersample"
#define CONFIG_ENTRY portinglayersample_main
