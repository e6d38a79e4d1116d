/* gesturesorter: bare-metal program on the ZurovoD device; the gesture classifier over host files. */
#define CONFIG_PROGRAM_NAME "gesturesorter"
#define CONFIG_ENTRY classifier_demo_main
#define CONFIG_RTOS 0

#define DEMO_CLASSIFIER_HEADER <alg/classifier/gesture/classifier.h>
#define DEMO_REPORT_BYTES_NEEDED 0
#define DEMO_FILE_CFG "../../../testBench/fileCfgIn.bin"
#define DEMO_FILE_FEAT "../../../testBench/fileFeatIn.bin"
#define DEMO_FILE_PRED_REF "../../../testBench/filePredRef.bin"
#define DEMO_FILE_PRED_OUT "../../../testBench/filePredOut.bin"
#define DEMO_FILE_CYCLE_OUT "../../../testBench/fileCycleOut.bin"
