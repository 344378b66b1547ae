// A status line on standard error while the bench runs, only when standard
// error is a terminal: in a file or a pipe it would be noise.
#pragma once

#include <string>

class progress_line {
public:
    progress_line();
    // Replaces the line with "[input/count] name: step".
    void show(size_t input, size_t count, const std::string& name, const std::string& step);
    // Clears the line, so that messages and results start on a clean line.
    void clear();

private:
    bool enabled_;
    size_t shown_ = 0;  // characters on the line now
};
