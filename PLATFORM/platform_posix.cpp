// The platform layer on Linux and other POSIX systems.
#include "PLATFORM/platform.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

uint64_t platform_clock_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void platform_utf8_arguments(int, char**) {}

void platform_open_standard_streams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is `fd` itself, the lower ones being open.
        int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0 && null_fd != fd) close(null_fd);
    }
}

void platform_print_utf8(const char* text) { std::fputs(text, stdout); }

file_facts platform_file_facts(std::FILE* f) {
    file_facts facts;
    struct stat st {};
    if (fstat(fileno(f), &st) != 0) return facts;
    if (S_ISREG(st.st_mode)) {
        facts.kind = file_kind::regular;
    } else if (S_ISDIR(st.st_mode)) {
        facts.kind = file_kind::directory;
    } else {
        facts.kind = file_kind::other;
    }
    facts.size = static_cast<uint64_t>(st.st_size);
    return facts;
}

std::FILE* platform_open_source(const char* path, file_facts& facts) {
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // Reads of a regular file never wait; the flag only kept the open from
    // waiting for a writer, and a pipe is refused by its kind anyway.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, "rb");
    if (f == nullptr) {
        close(fd);
        return nullptr;
    }
    facts = platform_file_facts(f);
    return f;
}

bool platform_same_file(std::FILE* f, const char* path) {
    struct stat open_st {};
    struct stat path_st {};
    if (fstat(fileno(f), &open_st) != 0 || stat(path, &path_st) != 0) return false;
    return open_st.st_dev == path_st.st_dev && open_st.st_ino == path_st.st_ino;
}

bool platform_is_terminal(std::FILE* f) { return isatty(fileno(f)) != 0; }

void* platform_allocate_buffer(size_t size) {
#if defined(__linux__)
    // Huge pages where the system gives them on request: the first touch of
    // a 2 MiB page is one fault, where 4 KiB pages take 512.
    constexpr size_t huge_page = size_t{1} << 21;
    if (size >= 2 * huge_page && size <= SIZE_MAX - huge_page) {
        const size_t whole_pages = (size + huge_page - 1) & ~(huge_page - 1);
        void* p = std::aligned_alloc(huge_page, whole_pages);
        // Advice only: where it is refused the pages are ordinary ones.
        if (p != nullptr) madvise(p, whole_pages, MADV_HUGEPAGE);
        return p;
    }
#endif
    return std::malloc(size == 0 ? 1 : size);
}
