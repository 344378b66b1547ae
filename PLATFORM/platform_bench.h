// What only the bench asks of the platform: pinning to a processor, the
// processor's name and the process's page faults. A unit of its own, which
// the programs do not link (PLATFORM/platform.h has what they share).
#pragma once

#include <cstdint>
#include <string>

// Lets the calling process run only on processor `processor` (the system's
// number for it), as the bench's --cpu asks. Returns "" on success, else why
// not (a processor that does not exist or is not allowed, a system without
// the call).
std::string platform_pin_to_processor(unsigned processor);

// The processor's name and, where the system tells them, its family and
// model numbers: "NAME (family F model M)"; "unknown processor" where the
// system does not say.
std::string platform_processor_name();

// Page faults of this process so far (minor ones: memory first touched);
// 0 where the system does not say.
uint64_t platform_minor_faults();
