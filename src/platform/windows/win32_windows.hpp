// The Win32 API for the Windows host files. windows.h defines macros with the names of the
// program's own functions: RemoveDirectory (for RemoveDirectoryW, which would rename the DOS
// service) and Yield (empty, which would remove the machine's). The host files call the W
// functions by their own names.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef RemoveDirectory
#undef Yield
