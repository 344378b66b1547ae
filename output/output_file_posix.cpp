// output_file on Linux and other POSIX systems: write beside the destination,
// then replace it in one rename.
#include "output/output_file.h"

#include "output/pending_files.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif

namespace {

// The new files by the directory they are in and their name there, so that
// a handler removes them whatever the length of the directory's path.
struct pending_file {
    int directory;
    char name[256];  // a directory entry's name and its end
};
pending_file pending[PENDING_SLOTS];

// Every signal whose default action ends the process, but SIGKILL and
// SIGSTOP, which cannot be caught; the real-time signals are added where
// they are installed. SIGXFSZ is ignored instead, so that a write past the
// file size limit fails and the run cleans up as on a full disk.
const int ENDING_SIGNALS[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,
#if defined(SIGSTKFLT)
    SIGSTKFLT,
#endif
#if defined(SIGIO)
    SIGIO,
#endif
#if defined(SIGPWR)
    SIGPWR,
#endif
};

template <class F>
void for_each_ending_signal(F&& f) {
    for (int sig : ENDING_SIGNALS) f(sig);
#if defined(SIGRTMIN)
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
#endif
}

// Blocks the ending signals while the list of new files and the disk
// disagree (between creating a file and marking it live, between the rename
// and marking it gone), and while a file is written in place.
struct signals_held {
    sigset_t previous;
    signals_held() {
        sigset_t set;
        sigemptyset(&set);
        for_each_ending_signal([&](int sig) { sigaddset(&set, sig); });
        sigprocmask(SIG_BLOCK, &set, &previous);
    }
    ~signals_held() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

bool write_all(int fd, const void* data, size_t size, off_t offset = -1) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = offset < 0 ? write(fd, p, size) : pwrite(fd, p, size, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<size_t>(n);
        if (offset >= 0) offset += n;
    }
    return true;
}

// The refusals after which the old file is written in place: a directory
// that takes no new file or no rename (permissions, a sticky directory, a
// read-only mount of the directory), a file mounted over the path, or an
// owner, attribute or mode the file system or this user cannot give a new
// file. Anything else (a full disk, an I/O error) fails the run.
bool may_write_in_place(int error) {
    return error == EACCES || error == EPERM || error == EROFS || error == EBUSY || error == EXDEV ||
           error == EOPNOTSUPP || error == ENOTSUP;
}

#if defined(O_PATH)
// A directory this user may search and write but not list is a place for the
// new file all the same.
constexpr int DIRECTORY_FLAGS = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int DIRECTORY_FLAGS = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

#if defined(__linux__)
// fs.protected_symlinks: a link in a sticky, world-writable directory is
// followed only by its owner, or where the directory's owner owns it too.
// Where the setting cannot be read the rule is taken to hold.
bool may_follow(int directory, const struct stat& link) {
    int fd = open("/proc/sys/fs/protected_symlinks", O_RDONLY | O_CLOEXEC);
    char setting = '1';
    if (fd >= 0) {
        if (read(fd, &setting, 1) != 1) setting = '1';
        close(fd);
    }
    struct stat st {};
    if (setting == '0') return true;
    if (fstat(directory, &st) != 0) return false;
    return (st.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH) || link.st_uid == geteuid() ||
           link.st_uid == st.st_uid;
}

// Reads the symbolic link `name` in `directory` into `target`, through a
// descriptor of the link itself, so that the owner the rule looks at is the
// owner of the link read. False where `name` is no link (it may not exist);
// `refused` is then set where it is one that cannot be followed.
bool read_link(int directory, const std::string& name, std::string& target, bool& refused) {
    refused = false;
    int link = openat(directory, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (link < 0) {
        refused = errno != ENOENT;
        return false;
    }
    struct stat st {};
    char text[4096];
    ssize_t n = -1;
    bool is_link = fstat(link, &st) == 0 && S_ISLNK(st.st_mode);
    if (is_link && may_follow(directory, st)) n = readlinkat(link, "", text, sizeof text);
    close(link);
    refused = is_link && (n <= 0 || static_cast<size_t>(n) >= sizeof text);
    if (!is_link || refused) return false;
    target.assign(text, static_cast<size_t>(n));
    return true;
}

// The directory of this process's own descriptors, whose entries lead to
// open files, not to names: /dev/stdout and /dev/fd/N lead there.
bool is_own_descriptor_directory(int directory) {
    struct stat st {};
    struct stat own {};
    if (fstat(directory, &st) != 0) return false;
    for (const char* path : {"/proc/self/fd", "/proc/thread-self/fd"}) {
        if (stat(path, &own) == 0 && own.st_dev == st.st_dev && own.st_ino == st.st_ino) return true;
    }
    return false;
}
#else
bool read_link(int directory, const std::string& name, std::string& target, bool& refused) {
    struct stat st {};
    char text[4096];
    refused = false;
    if (fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) return false;
    ssize_t n = readlinkat(directory, name.c_str(), text, sizeof text);
    refused = n <= 0 || static_cast<size_t>(n) >= sizeof text;
    if (refused) return false;
    target.assign(text, static_cast<size_t>(n));
    return true;
}

bool is_own_descriptor_directory(int) { return false; }
#endif

// Opens the directory in which writing `path` makes or replaces a file and
// leaves the file's name there in `name`. Symbolic links at the end of the
// path are followed as the kernel follows them (those before it the kernel
// follows itself), each read through a descriptor of the directory it is
// in, so that a link planted after a look is never followed by its name.
// `descriptor` is N where the path leads to this process's descriptor N,
// -1 otherwise. -1 for a loop, a link the kernel would not follow, a
// missing directory.
int open_directory_of(const char* path, std::string& name, int& descriptor) {
    constexpr int MAX_LINKS = 40;
    descriptor = -1;
    std::string directory_path, target;
    split_path(path, directory_path, name);
    int directory = open(directory_path.empty() ? "." : directory_path.c_str(), DIRECTORY_FLAGS);
    for (int hops = 0; directory >= 0 && !name.empty() && name.size() < sizeof pending[0].name; ++hops) {
        if (is_own_descriptor_directory(directory)) {
            char* end = nullptr;
            long number = std::strtol(name.c_str(), &end, 10);
            if (*end != '\0' || number < 0 || number > INT_MAX) break;
            descriptor = static_cast<int>(number);
            return directory;
        }
        bool refused = false;
        if (!read_link(directory, name, target, refused)) {
            if (refused) break;
            return directory;
        }
        if (hops == MAX_LINKS) break;
        split_path(target, directory_path, name);
        int next = target[0] == '/' ? open(directory_path.c_str(), DIRECTORY_FLAGS)
                                    : openat(directory, directory_path.empty() ? "." : directory_path.c_str(),
                                             DIRECTORY_FLAGS);
        close(directory);
        directory = next;
    }
    if (directory >= 0) close(directory);
    return -1;
}

// Creates the new file in `directory` under a fresh name, left in `slot_name`.
int create_new_file(int directory, const std::string& prefix, char* slot_name, mode_t mode) {
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::string name = prefix + name_tag(static_cast<unsigned>(getpid()) ^ static_cast<unsigned>(now.tv_nsec));
        if (name.size() >= sizeof pending[0].name) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(slot_name, name.c_str(), name.size() + 1);
        int fd = openat(directory, slot_name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

#if defined(__linux__)
// What vouches for the old bytes rather than saying who may use the file: a
// file capability (which a write drops, as it must never reach new content)
// and the integrity records that measured the old bytes.
bool about_the_old_bytes(const char* name) {
    for (const char* kept_back : {"security.capability", "security.ima", "security.evm"}) {
        if (std::strcmp(name, kept_back) == 0) return true;
    }
    return false;
}

// Copies the extended attributes of `from` to `to`, the ACL
// ("system.posix_acl_access") among them, but those about the old bytes. A
// new file that inherited an ACL from its directory loses it where the old
// file had none. False, with errno set, when one of them cannot be copied.
bool carry_extended_attributes(int from, int to) {
    ssize_t size = flistxattr(from, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;  // none on this file system
    std::vector<char> names(static_cast<size_t>(size) + 1);
    size = flistxattr(from, names.data(), names.size());
    if (size < 0) return false;
    const char* const ACL = "system.posix_acl_access";
    bool acl_carried = false;
    std::vector<char> value;
    for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
        if (about_the_old_bytes(name)) continue;
        ssize_t length = fgetxattr(from, name, nullptr, 0);
        if (length < 0) return false;
        value.resize(static_cast<size_t>(length) + 1);
        length = fgetxattr(from, name, value.data(), value.size());
        if (length < 0 || fsetxattr(to, name, value.data(), static_cast<size_t>(length), 0) != 0) return false;
        acl_carried |= std::strcmp(name, ACL) == 0;
    }
    return acl_carried || fremovexattr(to, ACL) == 0 || errno == ENODATA || errno == ENOTSUP;
}

// A directory that takes new files but lets none go (append-only, chattr +a)
// would keep the new file for good once the rename is refused.
bool keeps_every_file(int directory) {
    int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool keeps = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
    close(fd);
    return keeps;
}
#else
bool carry_extended_attributes(int, int) { return true; }
bool keeps_every_file(int) { return false; }
#endif

// Gives the new file `to` what decides who may use the old file `from`: the
// owner and group first (a change of owner clears setuid and setgid), then
// the extended attributes and ACLs, then the permission bits, setuid and
// setgid included. Done before the bytes are written, so that the write
// clears setuid and setgid where a write by this user into the old file
// would (one without privilege). False, with errno set, when one of them
// cannot be given.
bool carry_access(int from, int to) {
    struct stat old {};
    struct stat made {};
    if (fstat(from, &old) != 0 || fstat(to, &made) != 0) return false;
    if (old.st_uid != made.st_uid || old.st_gid != made.st_gid) {
        uid_t owner = old.st_uid != made.st_uid ? old.st_uid : static_cast<uid_t>(-1);
        gid_t group = old.st_gid != made.st_gid ? old.st_gid : static_cast<gid_t>(-1);
        if (fchown(to, owner, group) != 0) return false;
    }
    return carry_extended_attributes(from, to) && fchmod(to, old.st_mode & 07777) == 0;
}

// Makes sure, before a byte of the old file changes, that the whole result
// will fit into it where the system can tell: the file size limit, and the
// room on the disk, reserved without changing the file's size. Where the
// reservation fails, the room it took past the file's end is given back.
bool reserve_in_place(int fd, size_t size) {
    rlimit limit {};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) {
        errno = EFBIG;
        return false;
    }
#if defined(__linux__)
    struct stat before {};
    struct stat after {};
    if (size == 0 || fstat(fd, &before) != 0) return size == 0;
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size)) == 0 || errno == EOPNOTSUPP) return true;
    int error = errno;
    if (fstat(fd, &after) == 0 && after.st_blocks > before.st_blocks) ftruncate(fd, before.st_size);
    errno = error;
    return false;
#else
    return true;
#endif
}

// Writes the whole result over the old file, its room reserved before.
bool write_in_place(int fd, const void* data, size_t size) {
    return write_all(fd, data, size, 0) && ftruncate(fd, static_cast<off_t>(size)) == 0 && fsync(fd) == 0;
}

// Makes the rename itself durable. Some file systems cannot sync a
// directory; the file's own bytes are on the disk already, so that is not a
// failure of the run.
void sync_directory(int directory) {
    int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

void close_if_open(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Renames `from` onto `to` in `directory`, so that the rename can be taken
// back: where `to` exists the two are swapped, the old file left under the
// name `from`; where it does not, it must not appear meanwhile. Where the
// file system cannot do either, a plain rename, which cannot be taken back.
bool rename_undoably(int directory, const char* from, const char* to, bool exists, bool& undoable) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    if (renameat2(directory, from, directory, to, exists ? RENAME_EXCHANGE : RENAME_NOREPLACE) == 0) {
        undoable = true;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EEXIST && errno != ENOENT) return false;
#else
    (void)exists;
#endif
    undoable = false;
    return renameat(directory, from, directory, to) == 0;
}

extern "C" void remove_pending_and_end(int sig) {
    remove_pending_files();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Installed once, before the first new file exists. A signal that does not
// have its default action when the program starts (ignored, as under nohup,
// or taken by a sanitizer or profiler) stays as it is.
void install_signal_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    auto take = [](int sig, void (*handler)(int)) {
        struct sigaction previous {};
        if (sigaction(sig, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL) return;
        struct sigaction action {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    };
    for_each_ending_signal([&](int sig) { take(sig, remove_pending_and_end); });
    take(SIGXFSZ, SIG_IGN);
}

}  // namespace

bool remove_pending(int slot) { return unlinkat(pending[slot].directory, pending[slot].name, 0) == 0; }

bool platform_same_destination(const char* a, const char* b) {
    std::string name_a, name_b;
    int descriptor_a = -1, descriptor_b = -1;
    int directory_a = open_directory_of(a, name_a, descriptor_a);
    int directory_b = open_directory_of(b, name_b, descriptor_b);
    struct stat st_a {};
    struct stat st_b {};
    bool same = directory_a >= 0 && directory_b >= 0 && fstat(directory_a, &st_a) == 0 &&
                fstat(directory_b, &st_b) == 0 && st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino &&
                name_a == name_b;
    close_if_open(directory_a);
    close_if_open(directory_b);
    if (same) return true;
    return stat(a, &st_a) == 0 && stat(b, &st_b) == 0 && st_a.st_dev == st_b.st_dev && st_a.st_ino == st_b.st_ino;
}

namespace {

// The shell's '>' opens with O_CREAT, and only such an open meets
// fs.protected_regular and fs.protected_fifos (another user's file or FIFO
// in a sticky directory). `path`, opened as `opened`, is opened so once more
// and must still be that file. Should it have gone meanwhile, the open made
// a file, which is removed again: mode 0 tells it from any other.
bool opens_as_for_the_shell(const char* path, const struct stat& opened) {
    int again = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (again < 0) return false;
    struct stat reopened {};
    bool same = fstat(again, &reopened) == 0 && reopened.st_dev == opened.st_dev && reopened.st_ino == opened.st_ino;
    close(again);
    if (!same && S_ISREG(reopened.st_mode) && reopened.st_size == 0 && (reopened.st_mode & 07777) == 0) {
        std::string name;
        int descriptor = -1;
        int directory = open_directory_of(path, name, descriptor);
        struct stat named {};
        if (directory >= 0 && fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == reopened.st_dev && named.st_ino == reopened.st_ino) {
            unlinkat(directory, name.c_str(), 0);
        }
        close_if_open(directory);
    }
    return same;
}

}  // namespace

bool output_file::create(const char* path) {
    discard();
    if (*path == '\0') return false;
    // Neither created nor truncated here; the system applies its rules for
    // writing the path, the link protection among them.
    existing_ = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (existing_ >= 0) {
        // The flag only kept the open from waiting for a reader of a FIFO.
        if (fstat(existing_, &st) != 0 || fcntl(existing_, F_SETFL, fcntl(existing_, F_GETFL) & ~O_NONBLOCK) != 0 ||
            ((S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode)) && !opens_as_for_the_shell(path, st))) {
            discard();
            return false;
        }
        if (!S_ISREG(st.st_mode)) {
            way_ = writing::directly;
            return true;
        }
    } else if (errno != ENOENT) {
        return false;
    }
    int descriptor = -1;
    directory_ = open_directory_of(path, name_, descriptor);
    if (directory_ >= 0 && descriptor >= 0) {
        // A file the shell opened for this process (`>> log` and /dev/stdout):
        // written where and as that descriptor writes, never replaced.
        int access = fcntl(descriptor, F_GETFL);
        close_if_open(existing_);
        close_if_open(directory_);
        if (access < 0 || (access & O_ACCMODE) == O_RDONLY) return false;
        existing_ = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
        way_ = writing::directly;
        return existing_ >= 0;
    }
    struct stat named {};
    if (directory_ < 0 ||
        (existing_ >= 0 && (fstatat(directory_, name_.c_str(), &named, 0) != 0 || named.st_dev != st.st_dev ||
                            named.st_ino != st.st_ino))) {
        // The name the links lead to is not the file that was opened: the
        // links changed meanwhile.
        discard();
        return false;
    }
    if (keeps_every_file(directory_)) {
        // No new file that could not be removed again: an old file is
        // written in place, and no new one is made where the run may fail.
        if (existing_ < 0) {
            discard();
            return false;
        }
        way_ = writing::in_place;
        return true;
    }
    install_signal_handlers();
    signals_held held;
    int slot = free_slot();
    if (slot < 0) {
        discard();
        return false;
    }
    // A new target is created as any file is, with 0666 less the umask or
    // the directory's default ACL; a replacement stays private until it is
    // given the old file's owner and mode.
    new_file_ = create_new_file(directory_, temporary_name(name_), pending[slot].name, existing_ >= 0 ? 0600 : 0666);
    if (new_file_ >= 0) {
        pending[slot].directory = directory_;
        slot_ = slot;
        pending_live[slot] = 1;
        way_ = writing::new_file;
        return true;
    }
    if (existing_ >= 0 && may_write_in_place(errno)) {
        way_ = writing::in_place;
        return true;
    }
    discard();
    return false;
}

bool output_file::prepare(const void* data, size_t size) {
    data_ = data;
    size_ = size;
    if (way_ == writing::new_file && existing_ >= 0 && !carry_access(existing_, new_file_)) {
        if (!may_write_in_place(errno)) {
            discard();
            return false;
        }
        signals_held held;
        close_if_open(new_file_);
        remove_pending(slot_);
        pending_live[slot_] = 0;
        slot_ = -1;
        way_ = writing::in_place;
    }
    bool ready = false;
    if (way_ == writing::new_file) {
        // Truncated as '>' truncates, which clears setuid and setgid also
        // where there is nothing to write.
        ready = write_all(new_file_, data, size) && ftruncate(new_file_, static_cast<off_t>(size)) == 0 &&
                fsync(new_file_) == 0 && close(new_file_) == 0;
        new_file_ = -1;
    } else if (way_ == writing::in_place) {
        ready = reserve_in_place(existing_, size);
    } else {
        ready = way_ == writing::directly;
    }
    if (!ready) discard();
    return ready;
}

bool output_file::commit() {
    bool done = false;
    if (way_ == writing::directly) {
        done = write_all(existing_, data_, size_);
    } else if (way_ == writing::new_file) {
        signals_held held;
        done = renameat(directory_, pending[slot_].name, directory_, name_.c_str()) == 0;
        int error = errno;
        bool removed = done || remove_pending(slot_);
        pending_live[slot_] = 0;
        slot_ = -1;
        if (done) {
            sync_directory(directory_);
        } else if (removed && existing_ >= 0 && may_write_in_place(error)) {
            // A new file that could not be removed would be left beside the
            // result: then the run fails instead.
            done = reserve_in_place(existing_, size_) && write_in_place(existing_, data_, size_);
        }
    } else if (way_ == writing::in_place) {
        signals_held held;
        done = write_in_place(existing_, data_, size_);
    }
    discard();
    return done;
}

// As commit(), but a file that replaced another or a name by a rename keeps
// what take_back() needs until settle().
bool output_file::commit_undoably() {
    if (way_ != writing::new_file) return commit();
    bool undoable = false;
    if (!rename_undoably(directory_, pending[slot_].name, name_.c_str(), existing_ >= 0, undoable)) return commit();
    sync_directory(directory_);
    if (existing_ >= 0 && undoable) {
        undo_ = undo::swap_back;  // the old file is now under the new file's name, still listed
        return true;
    }
    undo_ = undoable ? undo::remove : undo::nothing;
    pending_live[slot_] = 0;
    slot_ = -1;
    return true;
}

void output_file::take_back() {
    if (undo_ == undo::swap_back) {
        bool undoable = false;
        if (!rename_undoably(directory_, pending[slot_].name, name_.c_str(), true, undoable) || !undoable) {
            // Not swapped back (a plain rename may have put it back): the
            // old file is not removed with the new file's name.
            signals_held held;
            pending_live[slot_] = 0;
            slot_ = -1;
        }
    } else if (undo_ == undo::remove) {
        unlinkat(directory_, name_.c_str(), 0);
    }
    undo_ = undo::nothing;
    discard();
}

void output_file::settle() {
    undo_ = undo::nothing;
    discard();
}

committed commit_in_order(output_file& first, output_file& second) {
    std::optional<signals_held> held(std::in_place);
    if (!first.commit_undoably()) return committed::not_first;
    // A target written directly (a pipe, a FIFO, a terminal) waits on its
    // reader, for good if the reader stops: the ending signals must still
    // end such a run, and its bytes cannot be taken back anyway.
    if (second.way_ == output_file::writing::directly) held.reset();
    const bool written = second.commit();
    if (!held) held.emplace();
    if (written) {
        first.settle();
        return committed::both;
    }
    first.take_back();
    return committed::not_second;
}

void output_file::discard() {
    way_ = writing::nothing;
    close_if_open(new_file_);
    if (slot_ >= 0) {
        signals_held held;
        remove_pending(slot_);
        pending_live[slot_] = 0;
        slot_ = -1;
    }
    close_if_open(existing_);
    close_if_open(directory_);
}
