// File names on Windows: the programs carry every path as UTF-8 and hand it
// to the system's wide (UTF-16) calls, so that any name survives. Used only
// by PLATFORM/platform_windows.cpp and the Windows code of the output files
// (output/output_file_windows.cpp).
#pragma once

#if defined(_WIN32)
#include <string>

// UTF-8 to UTF-16; an empty string for bytes that are not UTF-8.
std::wstring platform_widen(const char* utf8);
#endif
