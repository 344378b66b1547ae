// The program talvorn_<coder>: the driver and the model over one coder, named
// by the build (TALVORN_CODER, the type, declared in TALVORN_CODER_HEADER).
#include TALVORN_CODER_HEADER
#include "driver/program.h"

int main(int argc, char** argv) { return run_program<TALVORN_CODER>(argc, argv); }
