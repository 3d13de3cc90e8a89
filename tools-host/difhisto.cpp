// Starts the histogram difference run in the working folder: reads
// "difhisto/pelvor_exp_NNNN.png" and writes "difoutput.tga". Exit code 0 when the chart was written.
#include "tools/difhisto.h"

int main() { return difhisto_run() == 0 ? 0 : 1; }
