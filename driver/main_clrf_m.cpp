// The deliverable talvorn_clrf_m: the driver and the model over the coder clrf_m.
#include "CODER/clrf_m.h"
#include "driver/program.h"

int main(int argc, char** argv) {
    return run_program<clrf_m>(argc, argv, {"IOLIB/io_ramd", "CODER/clrf_m", "MODEL/o0c_v2a"});
}
