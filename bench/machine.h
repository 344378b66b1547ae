// Where the numbers were measured: processor, compiler and build flags.
#pragma once

#include "bench/results.h"

machine_facts describe_machine();
