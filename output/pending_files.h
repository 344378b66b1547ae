// What the two platforms' output files share (output/output_file.cpp): the
// new file's name and the list of new files that the handlers of the ending
// signals remove. Included by output/output_file_posix.cpp and
// output/output_file_windows.cpp only.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

// A run has at most two new files at once (the target and "rkgraph.tim").
constexpr int PENDING_SLOTS = 2;
// Entries of the list the signal handlers remove; an entry's name is filled
// before it is marked live, since a handler may only read memory and remove
// files. Each platform keeps the names beside it.
extern volatile std::sig_atomic_t pending_live[PENDING_SLOTS];

// A free entry of the list, or -1.
int free_slot();
// Removes the new file of entry `slot` (each platform's own); true when it
// is gone.
bool remove_pending(int slot);
// Reads only the list and removes files, as a signal handler may.
void remove_pending_files();

// Splits `path` into its directory part (with the trailing separator, empty
// for the current directory) and its last component.
void split_path(const std::string& path, std::string& directory, std::string& name);

// The new file's name for a destination named `name`, without its six
// distinguishing characters.
std::string temporary_name(const std::string& name);

// Six characters that make a new file's name unlikely to be taken; the
// caller tries again with the next ones when it is.
std::string name_tag(unsigned seed);
constexpr int NAME_ATTEMPTS = 100;
