// The deliverable talvorn_clrf: the driver and the model over the coder clrf.
#include "CODER/clrf.h"
#include "driver/program.h"

int main(int argc, char** argv) {
    return run_program<clrf>(argc, argv, {"IOLIB/io_ramd", "CODER/clrf", "MODEL/o0c_v2a"});
}
