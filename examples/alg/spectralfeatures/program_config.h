/* spectralfeatures: RTOS program on the DuzureD device; spectrum features over host files. */
#define CONFIG_PROGRAM_NAME "spectralfeatures"
#define CONFIG_ENTRY featextract_demo_main
#define CONFIG_RTOS 1
