/* targetsorter: RTOS program on the ZurovoD device; the target classifier over host files. */
#define CONFIG_PROGRAM_NAME "targetsorter"
#define CONFIG_ENTRY classifier_demo_main
#define CONFIG_RTOS 1

#define DEMO_CLASSIFIER_HEADER <alg/classifier/target/classifier.h>
#define DEMO_REPORT_BYTES_NEEDED 1
#define DEMO_FILE_CFG "../../../testBench/fileCfgIn_2layers.bin"
#define DEMO_FILE_FEAT "../../../testBench/fileFeatIn_2layers.bin"
#define DEMO_FILE_PRED_REF "../../../testBench/filePredRef_2layers.bin"
#define DEMO_FILE_PRED_OUT "../../../testBench/filePredOut_2layers.bin"
#define DEMO_FILE_CYCLE_OUT "../../../testBench/fileCycleOut_2layers.bin"
