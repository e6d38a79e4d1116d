/* rangevelocityfeatures: bare-metal program on the ZurovoD device; range-Doppler features over host files. */
#define CONFIG_PROGRAM_NAME "rangevelocityfeatures"
#define CONFIG_ENTRY featextract_demo_main
#define CONFIG_RTOS 0
