// The deliverable talvorn_vorkade: the driver and the model over the coder vorkade.
#include "CODER/vorkade.h"
#include "driver/program.h"

int main(int argc, char** argv) {
    return run_program<vorkade>(argc, argv, {"io_ramd", "vorkade", "o0c_v2a"});
}
