// "jscode": the procedure; see jscode.h.
#include "sources/jscode/jscode.h"

int jscode_source(int message, ModuleCall* call) {
    (void)message;
    (void)call;
    return 0;
}
