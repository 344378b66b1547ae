/*
 * Throws the decode error from its own translation unit; callers see only a [[noreturn]]
 * declaration.
 */
#include "MODEL/corrupt_input.h"

void raise_corrupt_input() { throw corrupt_input(); }
