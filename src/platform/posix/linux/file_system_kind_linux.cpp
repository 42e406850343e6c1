// On Linux the file system's type number, from fstatfs, says whether its pages are shared over
// a network or through a user-space server.
#include <sys/vfs.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/posix/file_system_kind.hpp"

namespace veltra::platform {

namespace {

// The magic numbers of linux/magic.h and of the file systems that keep theirs in their own
// sources: NFS, SMB, CIFS, SMB2, FUSE (and every file system served through it: sshfs,
// glusterfs, ...), 9P, AFS (two), Ceph, Coda, NCP, OCFS2, GFS2, Lustre, GPFS, OrangeFS,
// BeeGFS.
constexpr std::array<std::uint32_t, 17> kRemoteTypes = {
    0x00006969, 0x0000517B, 0xFF534D42, 0xFE534D42, 0x65735546, 0x01021997,
    0x5346414F, 0x6B414653, 0x00C36400, 0x73757245, 0x0000564C, 0x7461636F,
    0x01161970, 0x0BD00BD0, 0x47504653, 0x20030528, 0x19830326};

}  // namespace

FileSystemKind FileSystemKindOf(int fd) {
  struct statfs info {};
  if (::fstatfs(fd, &info) != 0) return FileSystemKind::kRemote;
  const auto type = static_cast<std::uint32_t>(info.f_type);
  return std::find(kRemoteTypes.begin(), kRemoteTypes.end(), type) != kRemoteTypes.end()
             ? FileSystemKind::kRemote
             : FileSystemKind::kLocal;
}

}  // namespace veltra::platform
