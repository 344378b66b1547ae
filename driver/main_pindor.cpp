// The deliverable talvorn_pindor: the driver and the model over the coder pindor.
#include "CODER/pindor.h"
#include "driver/program.h"

int main(int argc, char** argv) {
    return run_program<pindor>(argc, argv, {"IOLIB/io_ramd", "CODER/pindor", "MODEL/o0c_v2a"});
}
