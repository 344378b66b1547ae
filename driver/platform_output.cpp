// output_file: write beside the destination, then replace it in one rename.
#include "driver/platform.h"

#include "driver/platform_text.h"

#include <csignal>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
using path_char = wchar_t;
#else
using path_char = char;
#endif

// The new files not yet renamed, where a signal handler can find them: fixed
// buffers filled before their entry is marked live, since a handler may only
// read memory and call unlink. A run has at most two at once (the target and
// "rkgraph.tim").
constexpr int PENDING_SLOTS = 2;
constexpr size_t PENDING_PATH_CHARS = 4096;
path_char pending_path[PENDING_SLOTS][PENDING_PATH_CHARS];
volatile std::sig_atomic_t pending_live[PENDING_SLOTS];

// The signals that end a run early: each removes the new files, then ends the
// process as the signal would have.
#if defined(_WIN32)
const int ENDING_SIGNALS[] = {SIGINT, SIGTERM};
#else
const int ENDING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
#endif

// Keeps the prefix of the destination's name in the new file's name short
// enough that the whole name fits in a directory entry.
constexpr size_t NAME_PREFIX_BYTES = 100;

// Splits `path` into its directory part (with the trailing separator, empty
// for the current directory) and its last component.
void split_path(const std::string& path, std::string& directory, std::string& name) {
#if defined(_WIN32)
    size_t cut = path.find_last_of("/\\:");
#else
    size_t cut = path.find_last_of('/');
#endif
    directory = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string temporary_name(const std::string& destination) {
    std::string directory, name;
    split_path(destination, directory, name);
    return directory + "." + name.substr(0, NAME_PREFIX_BYTES) + ".talvorn-";
}

int free_slot() {
    for (int i = 0; i < PENDING_SLOTS; ++i) {
        if (!pending_live[i]) return i;
    }
    return -1;
}

#if defined(_WIN32)

void remove_file(const wchar_t* path) { DeleteFileW(path); }

// Signals stay as they are around the list's updates here: Windows runs the
// console's interrupt handler on a thread of its own, and the worst a race
// can leave is one stray new file.
struct signals_held {
    signals_held() {}
};

// A file that another process holds open for a moment (another run
// replacing the same target, a virus scanner, an indexer) refuses to be
// replaced; such a refusal is retried for up to about a second.
bool replace_file(const wchar_t* from, const std::string& to) {
    constexpr int ATTEMPTS = 100;
    constexpr DWORD PAUSE_MS = 10;
    std::wstring wide_to = platform_widen(to.c_str());
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(from, wide_to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
            return true;
        }
        DWORD error = GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt == ATTEMPTS) {
            return false;
        }
        Sleep(PAUSE_MS);
    }
}

bool sync_file(std::FILE* f) { return _commit(_fileno(f)) == 0; }

void sync_directory(const std::string&) {}

enum class destination_kind { absent_or_regular, other, refused };

// Links are left to the system; a read-only file is refused as the direct
// write refused it.
destination_kind inspect_destination(const char* path, std::string& destination) {
    destination = path;
    std::wstring wide = platform_widen(path);
    if (wide.empty()) return destination_kind::refused;
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Something that is there but cannot be opened, such as a link to a
        // missing place, could not be written through either.
        return GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES ? destination_kind::absent_or_regular
                                                                           : destination_kind::refused;
    }
    destination_kind kind = destination_kind::absent_or_regular;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) != FILE_TYPE_DISK) {
        kind = destination_kind::other;
    } else if (GetFileInformationByHandle(h, &info) == 0 ||
               (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) != 0) {
        kind = destination_kind::refused;
    }
    CloseHandle(h);
    return kind;
}

// Creates the new file under a fresh name; the name is left in `slot_path`.
// The file is shared for deletion, so that an interrupt can remove it while
// it is still open (it goes when the process ends).
std::FILE* create_new_file(const std::string& prefix, wchar_t* slot_path) {
    static unsigned counter = 0;
    std::wstring wide_prefix = platform_widen(prefix.c_str());
    if (wide_prefix.empty()) return nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned tag = static_cast<unsigned>(_getpid()) * 2654435761u + GetTickCount() + counter++;
        std::wstring name = wide_prefix;
        for (int i = 0; i < 6; ++i, tag /= 36) name += L"0123456789abcdefghijklmnopqrstuvwxyz"[tag % 36];
        if (name.size() >= PENDING_PATH_CHARS) return nullptr;
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return nullptr;
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
        std::FILE* f = fd < 0 ? nullptr : _fdopen(fd, "wb");
        if (f == nullptr) {
            if (fd < 0) CloseHandle(h); else _close(fd);
            DeleteFileW(name.c_str());
            return nullptr;
        }
        std::memcpy(slot_path, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
        return f;
    }
    return nullptr;
}

std::FILE* open_direct(const char* path) { return _wfopen(platform_widen(path).c_str(), L"wb"); }

#else

void remove_file(const char* path) { unlink(path); }

// Blocks the ending signals while the list of new files and the disk
// disagree: between creating a file and marking it live, and between the
// rename and marking it gone.
struct signals_held {
    sigset_t previous;
    signals_held() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : ENDING_SIGNALS) sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &previous);
    }
    ~signals_held() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

bool replace_file(const char* from, const std::string& to) { return std::rename(from, to.c_str()) == 0; }

bool sync_file(std::FILE* f) { return fsync(fileno(f)) == 0; }

// Makes the rename itself durable. Some file systems cannot sync a
// directory; the file's own bytes are on the disk already, so that is not a
// failure of the run.
void sync_directory(const std::string& destination) {
    std::string directory, name;
    split_path(destination, directory, name);
    int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Follows symbolic links from `path` to the name that is not one (it may not
// exist yet: a dangling link's destination is created). False for a loop.
bool resolve_links(const char* path, std::string& resolved) {
    constexpr int MAX_LINKS = 40;
    resolved = path;
    for (int hops = 0; hops < MAX_LINKS; ++hops) {
        struct stat st {};
        if (lstat(resolved.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char link[PENDING_PATH_CHARS];
        ssize_t n = readlink(resolved.c_str(), link, sizeof link);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof link) return false;
        std::string directory, name;
        split_path(resolved, directory, name);
        resolved = link[0] == '/' ? std::string(link, static_cast<size_t>(n))
                                  : directory + std::string(link, static_cast<size_t>(n));
    }
    return false;
}

enum class destination_kind { absent_or_regular, other, refused };

mode_t new_file_mode = 0;

destination_kind inspect_destination(const char* path, std::string& destination) {
    struct stat st {};
    // What the path leads to, links followed: a device or pipe (also behind
    // /dev/stdout, whose links are not names of files) is written directly.
    if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        return S_ISDIR(st.st_mode) ? destination_kind::refused : destination_kind::other;
    }
    if (!resolve_links(path, destination)) return destination_kind::refused;
    if (stat(destination.c_str(), &st) == 0) {
        // A file this user may not write stays protected, as the direct
        // write protected it.
        if (access(destination.c_str(), W_OK) != 0) return destination_kind::refused;
        new_file_mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        new_file_mode = 0666 & ~mask;
    }
    return destination_kind::absent_or_regular;
}

std::FILE* create_new_file(const std::string& prefix, char* slot_path) {
    std::string name = prefix + "XXXXXX";
    if (name.size() >= PENDING_PATH_CHARS) return nullptr;
    std::memcpy(slot_path, name.c_str(), name.size() + 1);
    int fd = mkstemp(slot_path);
    if (fd < 0) return nullptr;
    std::FILE* f = nullptr;
    if (fchmod(fd, new_file_mode) == 0) f = fdopen(fd, "wb");
    if (f == nullptr) {
        close(fd);
        unlink(slot_path);
    }
    return f;
}

std::FILE* open_direct(const char* path) { return std::fopen(path, "wb"); }

#endif

extern "C" void remove_pending_and_end(int sig) {
    for (int i = 0; i < PENDING_SLOTS; ++i) {
        if (pending_live[i]) remove_file(pending_path[i]);
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

// Installed once, before the first new file exists. A signal ignored when
// the program started (as under nohup) stays ignored.
void install_signal_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    for (int sig : ENDING_SIGNALS) {
#if defined(_WIN32)
        std::signal(sig, remove_pending_and_end);
#else
        struct sigaction previous {};
        sigaction(sig, nullptr, &previous);
        if (previous.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = remove_pending_and_end;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
#endif
    }
}

}  // namespace

bool output_file::create(const char* path) {
    discard();
    if (*path == '\0') return false;
    switch (inspect_destination(path, destination_)) {
        case destination_kind::refused:
            return false;
        case destination_kind::other:
            file_ = open_direct(path);
            return file_ != nullptr;
        case destination_kind::absent_or_regular:
            break;
    }
    install_signal_handlers();
    signals_held held;
    int slot = free_slot();
    if (slot < 0) return false;
    file_ = create_new_file(temporary_name(destination_), pending_path[slot]);
    if (file_ == nullptr) return false;
    slot_ = slot;
    pending_live[slot] = 1;
    return true;
}

bool output_file::commit() {
    if (file_ == nullptr) return false;
    std::FILE* f = file_;
    file_ = nullptr;
    if (slot_ < 0) {
        bool flushed = std::fflush(f) == 0;
        return std::fclose(f) == 0 && flushed;
    }
    bool synced = std::fflush(f) == 0 && sync_file(f);
    bool closed = std::fclose(f) == 0;
    signals_held held;
    bool replaced = synced && closed && replace_file(pending_path[slot_], destination_);
    if (!replaced) remove_file(pending_path[slot_]);
    pending_live[slot_] = 0;
    slot_ = -1;
    if (replaced) sync_directory(destination_);
    return replaced;
}

void output_file::discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (slot_ < 0) return;
    signals_held held;
    remove_file(pending_path[slot_]);
    pending_live[slot_] = 0;
    slot_ = -1;
}
