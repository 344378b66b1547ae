// output_file on Windows: write beside the destination, then replace it in
// one rename (output/output_file.h says what differs from the POSIX form).
#include "output/output_file.h"

#include "PLATFORM/platform_text.h"
#include "output/pending_files.h"

#include <cwchar>
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

namespace {

constexpr size_t PENDING_PATH_CHARS = 4096;
wchar_t pending_path[PENDING_SLOTS][PENDING_PATH_CHARS];

// Nothing is held around the list's updates here: Windows runs the handler
// of console events on a thread of its own, and the worst a race can leave
// is one stray new file (a file the handler removes before its rename is
// reported as not written; the target stays as it was).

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

enum class destination_kind { absent, regular, other, refused };

// Links are left to the system; a read-only file is refused as the direct
// write refused it.
destination_kind inspect_destination(const char* path) {
    std::wstring wide = platform_widen(path);
    if (wide.empty()) return destination_kind::refused;
    HANDLE h = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        // Something that is there but cannot be opened, such as a link to a
        // missing place, could not be written through either.
        return GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES ? destination_kind::absent
                                                                           : destination_kind::refused;
    }
    destination_kind kind = destination_kind::regular;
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

// True when the file system takes `path` as the name of a new file. Only
// making the file tells: a name too long for it or with a character it
// refuses looks merely absent when opened (under wine too, where the limit is
// that of the Linux file system below), and the new file's shorter name
// would be taken, so that the fault showed only at the rename, after the
// coding. The probe is made and closed at once, and the system removes it
// with its last handle, also should the process end meanwhile. A file made
// at the path meanwhile shows the name is taken.
bool file_system_takes_name(const char* path) {
    HANDLE probe = CreateFileW(platform_widen(path).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (probe == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_EXISTS;
    CloseHandle(probe);
    return true;
}

// Leaves in `out` (PENDING_PATH_CHARS units) `path` in a form the wide
// calls take whatever the system's limit on paths. The new file's name is
// up to 16 characters longer than the target's, so the new file of a target
// whose full path fits in MAX_PATH (260 characters with the end) may not fit;
// where the system takes no longer paths, only the \\?\ form of the full
// path reaches it (a form the system takes as it is, so it is made from the
// full path, already in its final shape). Paths that fit stay as they are.
// False when the path does not fit in `out`.
bool reachable_path(const wchar_t* path, wchar_t* out) {
    // The full path is made behind room for the longest prefix, \\?\UNC.
    constexpr size_t PREFIX_ROOM = 7;
    wchar_t* full = out + PREFIX_ROOM;
    const DWORD length = GetFullPathNameW(path, PENDING_PATH_CHARS - PREFIX_ROOM, full, nullptr);
    if (length == 0 || length >= PENDING_PATH_CHARS - PREFIX_ROOM) return false;
    if (length < MAX_PATH || std::wcsncmp(full, L"\\\\?\\", 4) == 0 || std::wcsncmp(full, L"\\\\.\\", 4) == 0) {
        const size_t units = std::wcslen(path) + 1;
        if (units > PENDING_PATH_CHARS) return false;
        std::wmemcpy(out, path, units);
        return true;
    }
    // A share's path \\server\share\... becomes \\?\UNC\server\share\...
    const bool share = full[0] == L'\\' && full[1] == L'\\';
    const size_t prefix_length = share ? 7 : 4;
    const wchar_t* rest = share ? full + 1 : full;
    std::wmemmove(out + prefix_length, rest, length + 1 - static_cast<size_t>(rest - full));
    std::wmemcpy(out, share ? L"\\\\?\\UNC" : L"\\\\?\\", prefix_length);
    return true;
}

// Creates the new file under a fresh name; the name is left in `slot_path`.
// The file is shared for deletion, so that an interrupt can remove it while
// it is still open (it goes when the process ends).
std::FILE* create_new_file(const std::string& prefix, wchar_t* slot_path) {
    std::wstring wide_prefix = platform_widen(prefix.c_str());
    if (wide_prefix.empty()) return nullptr;
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        std::wstring name = wide_prefix + platform_widen(name_tag(static_cast<unsigned>(_getpid()) + GetTickCount()).c_str());
        if (!reachable_path(name.c_str(), slot_path)) return nullptr;
        HANDLE h = CreateFileW(slot_path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            if (GetLastError() == ERROR_FILE_EXISTS) continue;
            return nullptr;
        }
        int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
        std::FILE* f = fd < 0 ? nullptr : _fdopen(fd, "wb");
        if (f == nullptr) {
            if (fd < 0) CloseHandle(h); else _close(fd);
            DeleteFileW(slot_path);
            return nullptr;
        }
        return f;
    }
    return nullptr;
}

// Ctrl-C, Ctrl-Break, the console closed, and (for a console program that
// has not loaded user32, as this one) log-off and shutdown. The handler
// removes the new files and ends the process with the status Windows' own
// handler gives it, STATUS_CONTROL_C_EXIT (wine's own would give 0, which
// reads as success). A process ended by TerminateProcess runs nothing: its
// new file is left, the target is as it was.
BOOL WINAPI remove_pending_on_console_event(DWORD) {
    remove_pending_files();
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// Installed once, before the first new file exists.
void install_signal_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // A Ctrl-C the program was started to ignore stays ignored: the system
    // then calls no handler for it.
    SetConsoleCtrlHandler(remove_pending_on_console_event, TRUE);
}

}  // namespace

bool remove_pending(int slot) { return DeleteFileW(pending_path[slot]) != 0; }

bool platform_same_destination(const char* a, const char* b) {
    wchar_t full_a[PENDING_PATH_CHARS];
    wchar_t full_b[PENDING_PATH_CHARS];
    DWORD n_a = GetFullPathNameW(platform_widen(a).c_str(), PENDING_PATH_CHARS, full_a, nullptr);
    DWORD n_b = GetFullPathNameW(platform_widen(b).c_str(), PENDING_PATH_CHARS, full_b, nullptr);
    if (n_a == 0 || n_b == 0 || n_a >= PENDING_PATH_CHARS || n_b >= PENDING_PATH_CHARS) return false;
    // Names differ only in case on the same file.
    return CompareStringOrdinal(full_a, -1, full_b, -1, TRUE) == CSTR_EQUAL;
}

bool output_file::create(const char* path) {
    discard();
    if (*path == '\0') return false;
    destination_ = path;
    switch (inspect_destination(path)) {
        case destination_kind::refused:
            return false;
        case destination_kind::other:
            file_ = _wfopen(platform_widen(path).c_str(), L"wb");
            way_ = writing::directly;
            return file_ != nullptr;
        case destination_kind::absent:
            if (!file_system_takes_name(path)) return false;
            break;
        case destination_kind::regular:
            break;
    }
    install_signal_handlers();
    int slot = free_slot();
    if (slot < 0) return false;
    std::string directory, name;
    split_path(destination_, directory, name);
    file_ = create_new_file(directory + temporary_name(name), pending_path[slot]);
    if (file_ == nullptr) return false;
    slot_ = slot;
    pending_live[slot] = 1;
    way_ = writing::new_file;
    return true;
}

bool output_file::prepare(const void* data, size_t size) {
    data_ = data;
    size_ = size;
    if (way_ != writing::new_file) return file_ != nullptr;
    bool written = std::fwrite(data, 1, size, file_) == size && std::fflush(file_) == 0 && _commit(_fileno(file_)) == 0;
    if (!written) discard();
    return written;
}

bool output_file::commit() {
    if (file_ == nullptr) return false;
    std::FILE* f = file_;
    file_ = nullptr;
    if (way_ == writing::directly) {
        way_ = writing::nothing;
        bool written = std::fwrite(data_, 1, size_, f) == size_ && std::fflush(f) == 0;
        return std::fclose(f) == 0 && written;
    }
    bool closed = std::fclose(f) == 0;
    bool replaced = closed && replace_file(pending_path[slot_], destination_);
    if (!replaced) remove_pending(slot_);
    pending_live[slot_] = 0;
    slot_ = -1;
    way_ = writing::nothing;
    return replaced;
}

void output_file::discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    way_ = writing::nothing;
    if (slot_ < 0) return;
    remove_pending(slot_);
    pending_live[slot_] = 0;
    slot_ = -1;
}

// A replaced file cannot be taken back here: the two are put in place in
// order, as close together as they come.
committed commit_in_order(output_file& first, output_file& second) {
    if (!first.commit()) return committed::not_first;
    return second.commit() ? committed::both : committed::not_second;
}
