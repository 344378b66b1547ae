// Fuzz target: arbitrary bytes encoded by the coder that the first byte picks,
// and the container decoded again. The result must be exactly the input, and
// a decoder whose coder reads no byte beyond its payload must end exactly at
// the end of the container.
#include <cstring>

#include "fuzz/fuzz_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    with_selected_coder(data[0], [&]<class Coder>() {
        const uint8_t* input = data + 1;
        const size_t input_size = size - 1;
        in_stream_load(input, static_cast<uint32_t>(input_size));
        encode_as_programs_do<Coder>();
        // The container becomes the next run's source; copy it before the
        // output buffer is replaced.
        const uint32_t container_size = out_stream.len;
        uint8_t* container = in_stream_allocate(container_size);
        std::memcpy(container, out_stream.data, container_size);
        try {
            decode_container<Coder>();
        } catch (const corrupt_input&) {
            fuzz_require(false);
        }
        fuzz_require(out_stream.len == input_size);
        fuzz_require(input_size == 0 || std::memcmp(out_stream.data, input, input_size) == 0);
        fuzz_require(Coder::max_overread != 0 || in_stream.pos == container_size);
    });
    return 0;
}
