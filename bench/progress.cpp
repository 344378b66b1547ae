/*
 * Redraws one status line in place: show writes no newline and records the text's length, which
 * the next show or clear uses to blank what is left.
 */
#include "bench/progress.h"

#include <cstdio>
#include <fmt/format.h>

#include "PLATFORM/platform.h"

progress_line::progress_line() : enabled_(platform_is_terminal(stderr)) {}

void progress_line::show(size_t input, size_t count, const std::string& name, const std::string& step) {
    if (!enabled_) return;
    const std::string text = fmt::format("[{}/{}] {}: {}", input, count, name, step);
    // Padded to the previous line's length, so that nothing of it is left.
    std::fprintf(stderr, "\r%-*s", static_cast<int>(shown_), text.c_str());
    std::fflush(stderr);
    shown_ = text.size();
}

void progress_line::clear() {
    // With nothing on the line, clear writes nothing, so repeated calls do no harm.
    if (!enabled_ || shown_ == 0) return;
    std::fprintf(stderr, "\r%*s\r", static_cast<int>(shown_), "");
    std::fflush(stderr);
    shown_ = 0;
}
