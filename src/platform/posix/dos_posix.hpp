// The DOS services over POSIX. Names are mapped as dos_paths.hpp describes; drive C: is the
// current drive. A drive's root is the host directory named by VELTRA_DRIVE_<letter> in the
// environment, or else the nearest ancestor of the current directory under which the rest of
// the name exists (so files kept under an emulator's drive folder are found when the program
// starts in a folder among them), else "/". The drives that can be selected are C: and the
// letters with a VELTRA_DRIVE_ variable.
//
// The current directory is this object's own: changing it does not move the process's.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "platform/dos.hpp"
#include "platform/dos_errors.hpp"
#include "platform/posix/dos_handles.hpp"
#include "platform/posix/dos_paths.hpp"
#include "platform/posix/file_system_kind.hpp"

namespace veltra::platform {

class DosPosix : public Dos {
 public:
  // The process's environment and current directory.
  DosPosix();
  // A given environment ("NAME=value" strings) and current host directory (absolute).
  DosPosix(std::vector<std::string> environment, std::string current_directory);

  void Version(std::uint8_t& major, std::uint8_t& minor) override;

  DosError Open(std::string_view name, std::uint8_t mode, std::uint16_t& handle) override;
  DosError Close(std::uint16_t handle) override;
  DosError Read(std::uint16_t handle, std::span<char> buffer, std::size_t& transferred) override;
  DosError Write(std::uint16_t handle, std::span<const char> buffer,
                 std::size_t& transferred) override;
  DosError Seek(std::uint16_t handle, std::int64_t offset, SeekMethod method,
                std::int64_t& position) override;
  DosError Commit(std::uint16_t handle) override;
  DosError ReadAt(std::uint16_t handle, std::int64_t offset, std::span<char> buffer,
                  std::size_t& transferred) override;
  DosError WriteAt(std::uint16_t handle, std::int64_t offset, std::span<const char> buffer,
                   std::size_t& transferred) override;
  DosError IsDiskFile(std::uint16_t handle, bool& disk_file) override;
  DosError NamesOpenFile(std::string_view name, std::uint16_t handle, bool& same) override;
  DosError OpenWindow(std::uint16_t handle, std::int64_t offset, std::size_t size,
                      FileWindow& window) override;
  bool WindowFaulted(const FileWindow& window) override;
  void ReadAhead(const FileWindow& window) override;
  DosError SwapByte(FileWindow& window, std::int64_t offset, std::uint8_t expected,
                    std::uint8_t desired, SwapOutcome& outcome) override;
  DosError FileSize(std::uint16_t handle, std::int64_t& size) override;
  // How a window tells a file on a local disk, which it maps, from one on a network or FUSE
  // file system, which it reads into a copy and whose bytes it writes with positioned writes.
  void SetFileSystemProbe(FileSystemProbe probe) { file_system_kind_ = std::move(probe); }

  DosError FindFirst(std::string_view spec, std::uint8_t attributes, FindState& state) override;
  DosError FindNext(FindState& state) override;

  std::uint8_t CurrentDrive() override;
  DosError SelectDrive(std::uint8_t drive) override;
  DosError CurrentDirectory(std::uint8_t drive, std::string& path) override;
  DosError ChangeDirectory(std::string_view path) override;
  DosError MakeDirectory(std::string_view path) override;
  DosError RemoveDirectory(std::string_view path) override;

  std::vector<std::string> Environment() override { return environment_; }

  CriticalErrorHandler* CriticalHandler() override { return critical_handler_; }
  void SetCriticalHandler(CriticalErrorHandler* handler) override { critical_handler_ = handler; }

  HostName DescribeName(std::string_view name) override;
  DosError DescribeOpenFile(std::uint16_t handle, OpenFileFacts& facts) override;
  int LastHostError() const override { return last_host_error_; }

 private:
  // A drive's current directory and, when configured, its root.
  struct Drive {
    std::string current;  // host path
    std::string root;     // host path; empty when inferred for each name
  };

  // The host path a name stands for, walked as far as must_exist asks.
  HostPath Resolve(std::string_view name, MustExist must_exist) const;
  const Drive* FindDrive(char letter) const;
  // The DOS answer for a failed host call, a device error going to the critical handler.
  DosError Fail(int error_number) {
    last_host_error_ = error_number;
    return DosErrorFromErrno(critical_handler_, error_number);
  }
  // The DOS answer to a read or write the host refused.
  DosError TransferFailure(int error_number);

  // The last name found to lead to an open file, and where it led.
  struct NameCheck {
    std::uint16_t handle = 0;
    std::string name;
    std::string path;  // host path
    dev_t device = 0;
    ino_t inode = 0;
  };

  std::vector<std::string> environment_;
  NameCheck name_check_;
  std::map<char, Drive> drives_;
  char current_drive_ = 'C';
  HandleTable handles_;
  std::map<std::uint16_t, std::string> opened_as_;  // the host path each handle was opened by
  CriticalErrorHandler* critical_handler_ = nullptr;
  int last_host_error_ = 0;
  FileSystemProbe file_system_kind_ = FileSystemKindOf;
};

}  // namespace veltra::platform
