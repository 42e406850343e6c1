// The DOS services over Win32. Names go to Windows as they are (drive letters, \ and /, the
// case of letters ignored by the file system), converted from code page 437; the drives are
// the real ones. Each drive's current directory starts as the process's and is this object's
// own afterwards: changing it does not move the process's, as on POSIX.
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

#include "platform/dos.hpp"
#include "platform/dos_open_mode.hpp"
#include "platform/windows/owned_handle_windows.hpp"

namespace veltra::platform {

class DosWindows : public Dos {
 public:
  // The process's environment and current directories.
  DosWindows();
  // A given environment ("NAME=value" strings) and current directory (absolute, with a drive
  // letter); the current drive is that directory's.
  DosWindows(std::vector<std::string> environment, std::string current_directory);

  void Version(std::uint8_t& major, std::uint8_t& minor) override;

  DosError Open(std::string_view name, std::uint8_t mode, std::uint16_t& handle) override;
  DosError Close(std::uint16_t handle) override;
  DosError Read(std::uint16_t handle, std::span<char> buffer, std::size_t& transferred) override;
  DosError Write(std::uint16_t handle, std::span<const char> buffer,
                 std::size_t& transferred) override;
  DosError Seek(std::uint16_t handle, std::int64_t offset, SeekMethod method,
                std::int64_t& position) override;
  DosError Commit(std::uint16_t handle) override;
  DosError IsDiskFile(std::uint16_t handle, bool& disk_file) override;
  DosError NamesOpenFile(std::string_view name, std::uint16_t handle, bool& same) override;
  DosError DescribeOpenFile(std::uint16_t handle, OpenFileFacts& facts) override;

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

  // The full Windows path of a name, in UTF-8.
  HostName DescribeName(std::string_view name) override;
  // The Win32 error code behind the last failed request.
  int LastHostError() const override { return last_host_error_; }

 private:
  // An open file. A disk file is read and written at the position kept here, by positioned
  // ReadFile and WriteFile; a device or pipe moves by its own.
  struct OpenFile {
    OwnedHandle handle;
    bool disk = false;
    std::int64_t at = 0;
    bool writable = false;  // opened with write access: there may be buffers to commit
    bool open() const { return static_cast<bool>(handle); }
  };

  // The full Win32 path a name stands for, made absolute against the current directory of
  // its drive.
  std::wstring Resolve(std::string_view name);
  // The current directory of a drive letter, "X:\..." without a trailing backslash below
  // the root.
  std::wstring DriveDirectory(char letter);
  OpenFile* Find(std::uint16_t handle);
  // The DOS answer for a failed Win32 call, a device error going to the critical handler.
  DosError Fail(unsigned long win32_error);

  // The open file a path was last found to lead to, and what that file is (which an open
  // handle never stops being), so that the pass's checks, again and again, ask only what the
  // name leads to now. The file is known by its number on its volume and the path the system
  // keeps for it (the volume spelt in it), both asked of a handle without a query of the
  // volume: under Wine each volume query is a call to another process, about 0.5 ms. Where the
  // system cannot tell one of them, by the volume's serial number and the file's index.
  struct NameCheck {
    std::uint16_t handle = 0;
    std::wstring path;
    bool by_number = false;
    std::uint64_t number = 0;
    std::wstring final_path;
    unsigned long volume = 0;
    unsigned long index_high = 0;
    unsigned long index_low = 0;
  };
  // What the file open on `file` is, for checks of `path` against it; a DOS error when it
  // cannot tell.
  DosError KnowOpenFile(std::uint16_t handle, void* file, std::wstring path, NameCheck& known);
  // Whether `path` leads to the file the check knows; a DOS error when it cannot tell.
  DosError SameAsKnown(const std::wstring& path, const NameCheck& known, bool& same);

  std::vector<std::string> environment_;
  NameCheck name_check_;
  std::map<char, std::wstring> directories_;
  char current_drive_ = 'C';
  DosHandleSlots<OpenFile> files_;
  CriticalErrorHandler* critical_handler_ = nullptr;
  int last_host_error_ = 0;
};

}  // namespace veltra::platform
