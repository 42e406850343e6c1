// Where a file's pages live, for the choice between a shared mapping and positioned transfers.
// On a local disk a store into a shared mapping changes that byte of the file and no other. On
// a network or FUSE file system a dirty page is sent back whole, over whatever another machine
// wrote to the rest of the page meanwhile; there a byte is written with a positioned write.
// Two forms of the look, one chosen by the build.
#pragma once

#include <functional>

namespace veltra::platform {

enum class FileSystemKind {
  kLocal,   // the pages are this machine's: a mapping shares them with every other writer
  kRemote,  // a network or FUSE file system, or one the host cannot tell
};

// The kind of the file system that holds the file open on `fd`; kRemote when it cannot be told.
FileSystemKind FileSystemKindOf(int fd);

// How the DOS services tell the kind of an open file's file system: FileSystemKindOf unless
// a test makes a file system look otherwise.
using FileSystemProbe = std::function<FileSystemKind(int fd)>;

}  // namespace veltra::platform
