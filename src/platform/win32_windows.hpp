// The Win32 API for the Windows host files. windows.h makes RemoveDirectory a macro for
// RemoveDirectoryW, which would rename the DOS service of that name; the host files call the
// W functions by their own names.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef RemoveDirectory
