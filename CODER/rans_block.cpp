#include "CODER/rans_block.h"

// Zero-filled at the start, like any object of static storage without an
// initialiser; only the pages of the blocks an encoder fills are touched.
uint32_t rans_blocks::interval[RANS_BLOCKS * RANS_BLOCK];
