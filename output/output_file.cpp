// output_file, what both platforms share: the new file's name and the list
// of new files that the handlers of the ending signals remove. Each
// platform's replacement is in output/output_file_posix.cpp or
// output/output_file_windows.cpp.
#include "output/pending_files.h"

volatile std::sig_atomic_t pending_live[PENDING_SLOTS];

namespace {

// The new file's name keeps at most this many bytes of the destination's
// name. With the 16 it adds (".", ".talvorn-", six characters) it stays within
// a directory entry whatever the destination's name: 255 bytes on Linux, 255
// UTF-16 units on Windows (no character takes more UTF-16 units than UTF-8
// bytes).
constexpr size_t NAME_PREFIX_BYTES = 100;

// The length of the first `limit` bytes of `name`, or fewer: a cut that
// would fall inside a UTF-8 character moves back to where it starts, so that
// a name that is UTF-8 (every name on Windows, where the wide calls refuse
// half a character) stays UTF-8. A character has at most 3 bytes after its
// first, so a name that is not UTF-8 loses at most 3 bytes more.
size_t name_prefix_length(const std::string& name, size_t limit) {
    if (name.size() <= limit) return name.size();
    size_t cut = limit;
    auto continues = [&](size_t i) { return (static_cast<unsigned char>(name[i]) & 0xC0) == 0x80; };
    for (int back = 0; back < 3 && cut > 0 && continues(cut); ++back) --cut;
    return cut;
}

#if defined(_WIN32)
constexpr const char* PATH_SEPARATORS = "/\\:";
#else
constexpr const char* PATH_SEPARATORS = "/";
#endif

}  // namespace

void split_path(const std::string& path, std::string& directory, std::string& name) {
    size_t cut = path.find_last_of(PATH_SEPARATORS);
    directory = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    name = cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string temporary_name(const std::string& name) {
    std::string temporary(".");
    temporary.append(name, 0, name_prefix_length(name, NAME_PREFIX_BYTES));
    temporary.append(".talvorn-");
    return temporary;
}

std::string name_tag(unsigned seed) {
    static unsigned counter = 0;
    unsigned tag = seed * 2654435761u + counter++ * 40503u;
    std::string text;
    for (int i = 0; i < 6; ++i, tag /= 36) text += "0123456789abcdefghijklmnopqrstuvwxyz"[tag % 36];
    return text;
}

int free_slot() {
    for (int i = 0; i < PENDING_SLOTS; ++i) {
        if (!pending_live[i]) return i;
    }
    return -1;
}

void remove_pending_files() {
    for (int i = 0; i < PENDING_SLOTS; ++i) {
        if (pending_live[i]) remove_pending(i);
    }
}

