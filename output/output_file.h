// The output files of a run: each written beside its destination and renamed
// onto it once whole, or on Linux and other POSIX systems, where that cannot
// be, into it in place. What both platforms share is in
// output/output_file.cpp, each one's replacement in
// output/output_file_posix.cpp and output/output_file_windows.cpp (CMake
// compiles one of the two).
#pragma once

#include <cstddef>

#include "output/output_handles.h"

// How far commit_in_order got: both files in place, or which one failed.
enum class committed { both, not_first, not_second };

// A file written in full before anything of what it replaces is lost.
//
// On both platforms: a path that names a regular file or nothing yet gets a
// new file beside the destination (".NAME.talvorn-XXXXXX", created in the
// destination's own directory and so on its file system; NAME at most the
// first 100 bytes of the destination's name, whole characters); prepare()
// writes the bytes there and flushes it to the disk; commit() renames it onto
// the destination. Until commit() succeeds the destination is as it was;
// discard(), the destructor and every signal whose default would end the
// process (on Windows every console event that ends it) remove the new file.
// A path that names a device, a terminal or a pipe is written directly at
// commit(), since it cannot be replaced and must not be.
//
// On Linux and other POSIX systems, prepare() first carries what decides who
// may use the old file (owner and group, ACLs and the extended attributes
// that are not about the old bytes, then the permission bits), so that the
// write clears what a write by this user clears. The destination is opened
// for writing (not created, not truncated) before anything else, and once
// more as the shell's '>' opens it (with O_CREAT), so the system decides
// whether this user may write it as it does for '>': a read-only file, a
// FIFO nobody reads, a link the kernel's link protection refuses, and on
// Linux another user's file or FIFO that fs.protected_regular or
// fs.protected_fifos keeps are refused.
// Through a symbolic link the file it leads to is the one replaced (a
// dangling link's destination is created); on Linux each link is read
// through a descriptor of its directory and followed only where the kernel
// would follow it. Other hard links to the old file keep its old bytes.
//
// Where no new file can be made or put in place but the old one may be
// written (a directory that takes no new files or lets none go, a sticky
// directory, a file mounted over the path, an owner, attribute or mode this
// user cannot give a new file), the whole result is written into the old
// file in place, after the result is complete: not atomic, but the file
// keeps its owner, mode and ACLs. prepare() reserves the room first, without
// changing the file's size, so that a full disk or a file size limit fails
// the run before a byte of it changes. Written directly are a device such
// as /dev/null, a terminal, a pipe, and a path that names one of the
// process's own descriptors (/dev/stdout, /proc/self/fd/N), written to that
// descriptor.
//
// On Windows the new file takes the permissions its folder gives (no owner,
// ACL or attribute is carried), and there is no writing in place: where no
// new file can be made or renamed onto the destination the run fails, the
// destination as it was. The destination is not opened for writing first: a
// read-only file, a directory or a name that is there but cannot be opened
// is refused, a missing one is first made and removed once to see that the
// file system takes the name, and links are left to the system (the rename
// replaces a link itself). A rename refused because another process holds
// the destination is retried for about a second, and a new file whose path
// would pass the system's limit on paths is reached in its \\?\ form.
class output_file : private output_handles {
public:
    output_file() = default;
    output_file(const output_file&) = delete;
    output_file& operator=(const output_file&) = delete;
    ~output_file() { discard(); }

    // False, with nothing created, when the file cannot be made: a missing
    // or read-only directory, a path through a regular file, a name the file
    // system does not take, a directory or a file at the path that this user
    // may not write.
    bool create(const char* path);
    // Writes `size` bytes at `data`, which must stay as they are until
    // commit(), into the new file and makes it whole on the disk, or reserves
    // their room in the old file. False when any step fails; the destination
    // is then as it was and the new file gone.
    bool prepare(const void* data, size_t size);
    // Puts the prepared bytes in place. False when that fails; a replaced
    // destination is then as it was, one written in place may be damaged.
    bool commit();
    // Closes and removes the new file; the destination stays as it was.
    void discard();

    friend committed commit_in_order(output_file& first, output_file& second);

private:
    enum class writing { nothing, new_file, in_place, directly };
    writing way_ = writing::nothing;
    const void* data_ = nullptr;
    size_t size_ = 0;
    int slot_ = -1;  // entry in the list the signal handlers remove; -1: none
#if !defined(_WIN32)
    // commit_in_order's steps where a rename can be taken back: a commit that
    // keeps what take_back() needs until settle().
    bool commit_undoably();
    void take_back();
    void settle();
#endif
};

// Commits `first`, then `second`, the ending signals held across both, so
// that a run ends with both in place or neither where the system allows:
// where `second` fails, `first` is put back as it was (on Linux, a file that
// replaced another by a rename that swapped the two, or a file that did not
// exist before; a file written in place or directly stays written). On
// Windows nothing is held or taken back: the two are put in place in order,
// as close together as they come.
committed commit_in_order(output_file& first, output_file& second);

// True when writing `a` and writing `b` would put two results into one file:
// the same name in the same directory once symbolic links are followed, or
// the same existing file. On Windows: the same full path, the case of the
// letters aside.
bool platform_same_destination(const char* a, const char* b);
