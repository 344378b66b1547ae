// What an output_file holds open while it writes, as each platform names it:
// the base of output_file (output/output_file.h), whose members read these
// fields as their own.
#pragma once

#include <cstdio>
#include <string>

#if defined(_WIN32)
struct output_handles {
    std::FILE* file_ = nullptr;  // the new file, or the destination written directly
    std::string destination_;    // the path replaced by commit()
};
#else
struct output_handles {
    int existing_ = -1;   // the destination, open for writing; -1 while it does not exist
    int directory_ = -1;  // the destination's directory, where the new file is
    int new_file_ = -1;
    std::string name_;    // the destination's name in that directory
    // What commit_in_order may take back after this file's commit: the old
    // file swapped under the new file's name, or a destination that did not
    // exist before.
    enum class undo { nothing, swap_back, remove } undo_ = undo::nothing;
};
#endif
