// The deliverable talvorn_trevanok: the driver and the model over the coder trevanok.
#include "CODER/trevanok.h"
#include "driver/program.h"

int main(int argc, char** argv) {
    return run_program<trevanok>(argc, argv, {"IOLIB/io_ramd", "CODER/trevanok", "MODEL/o0c_v2a"});
}
