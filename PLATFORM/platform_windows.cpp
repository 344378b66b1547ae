// The platform layer on Windows (the programs' own platform).
#include "PLATFORM/platform.h"

#include "PLATFORM/platform_text.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>

#include <io.h>
#include <windows.h>

uint64_t platform_clock_ms() {
    // clock() measures wall time there, in milliseconds.
    static_assert(CLOCKS_PER_SEC == 1000, "the clock must count milliseconds");
    return static_cast<uint64_t>(std::clock());
}

std::wstring platform_widen(const char* utf8) {
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, -1, wide.data(), n);
    wide.resize(static_cast<size_t>(n - 1));
    return wide;
}

// The C runtime's own parse of the wide command line, by the rules its
// narrow argv was made with, so that the two lists agree. It needs no other
// DLL (CommandLineToArgvW would load shell32 and with it user32, and a
// console program that loads user32 no longer hears of a log-off or a
// shutdown).
struct crt_startup_info {
    int new_mode;
};
extern "C" int __cdecl __wgetmainargs(int* argc, wchar_t*** argv, wchar_t*** env, int expand_wildcards,
                                      crt_startup_info* info);

void platform_utf8_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    crt_startup_info info{0};
    if (__wgetmainargs(&count, &wide, &environment, 0, &info) < 0 || wide == nullptr) return;
    // Should the two parses ever disagree, the narrow arguments stand.
    if (count != argc) return;
    for (int i = 0; i < argc; ++i) {
        int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        if (n <= 0) continue;
        // Kept until the process ends, as argv is.
        char* utf8 = new char[static_cast<size_t>(n)];
        WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, utf8, n, nullptr, nullptr);
        argv[i] = utf8;
    }
}

void platform_print_utf8(const char* text) {
    HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
    DWORD mode = 0;
    std::wstring wide = platform_widen(text);
    if (console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode) != 0 && !wide.empty()) {
        std::fflush(stdout);
        DWORD written = 0;
        if (WriteConsoleW(console, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) != 0) return;
    }
    std::fputs(text, stdout);
}

namespace {

bool file_identity(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
    return h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info) != 0;
}

}  // namespace

file_facts platform_file_facts(std::FILE* f) {
    file_facts facts;
    HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
    if (h == INVALID_HANDLE_VALUE) return facts;
    // Devices (NUL, CON) and pipes are not disk files and have no file
    // information to ask for.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        facts.kind = file_kind::other;
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!file_identity(h, info)) return facts;
    facts.kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? file_kind::directory
                                                                   : file_kind::regular;
    facts.size = (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    return facts;
}

bool platform_same_file(std::FILE* f, const char* path) {
    BY_HANDLE_FILE_INFORMATION open_info;
    if (!file_identity(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))), open_info)) return false;
    HANDLE other = CreateFileW(platform_widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION other_info;
    bool same = file_identity(other, other_info) &&
                open_info.dwVolumeSerialNumber == other_info.dwVolumeSerialNumber &&
                open_info.nFileIndexHigh == other_info.nFileIndexHigh &&
                open_info.nFileIndexLow == other_info.nFileIndexLow;
    CloseHandle(other);
    return same;
}

std::FILE* platform_open_source(const char* path, file_facts& facts) {
    std::FILE* f = _wfopen(platform_widen(path).c_str(), L"rb");
    if (f != nullptr) facts = platform_file_facts(f);
    return f;
}

void platform_open_standard_streams() {}

bool platform_is_terminal(std::FILE* f) { return _isatty(_fileno(f)) != 0; }

void* platform_allocate_buffer(size_t size) { return std::malloc(size == 0 ? 1 : size); }
