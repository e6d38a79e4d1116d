/* Names this program and selects config_check_main as its entry point. */
#define CONFIG_PROGRAM_NAME "config_check"
#define CONFIG_ENTRY config_check_main
