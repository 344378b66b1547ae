// The deliverable talvorn_kolm_lb: the driver and the model over the coder kolm_lb.
#include "CODER/kolm_lb.h"
#include "driver/program.h"

int main(int argc, char** argv) {
    return run_program<kolm_lb>(argc, argv, {"io_ramd", "kolm_lb", "o0c_v2a"});
}
