// Construction, drives and directories of the DOS services over POSIX.
#include "platform/posix/dos_posix.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>

#include "platform/environment.hpp"

namespace veltra::platform {

namespace {

constexpr std::string_view kDriveVariable = "VELTRA_DRIVE_";

// Falls back to "/" when getcwd fails, for instance because the directory was removed, so drive C:
// still starts at an absolute path.
std::string ProcessDirectory() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "/";
  return buffer;
}

std::string Absolute(const std::string& path, const std::string& base) {
  if (!path.empty() && path.front() == '/') return path;
  return base + "/" + path;
}

// The part of a host path below a root, "" at the root itself; nothing when it is outside.
std::optional<std::string> Below(const std::string& path, const std::string& root) {
  // "/" already ends in the separator, so the general test below would look one character too far:
  // "/a/b" gives "a/b" here.
  if (root == "/") return path.substr(1);
  if (path == root) return std::string();
  // The character after the root must be a slash, or "/srv/dos2" would count as lying below
  // "/srv/dos"; the size test comes first to keep that index in range.
  if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
      path[root.size()] == '/') {
    return path.substr(root.size() + 1);
  }
  return std::nullopt;
}

}  // namespace

DosPosix::DosPosix() : DosPosix(ProcessEnvironment(), ProcessDirectory()) {}

DosPosix::DosPosix(std::vector<std::string> environment, std::string current_directory)
    : environment_(std::move(environment)) {
  // Paths are compared as strings later, so "/home/bbs/" becomes "/home/bbs"; a lone "/" stays.
  while (current_directory.size() > 1 && current_directory.back() == '/') {
    current_directory.pop_back();
  }
  // C: exists from here on and SelectDrive accepts known letters only, so
  // drives_.at(current_drive_) always finds an entry.
  drives_['C'] = Drive{current_directory, ""};
  for (const std::string& entry : environment_) {
    std::size_t equals = entry.find('=');
    // Exactly one character may stand between the prefix and the equals sign: the prefix has 13,
    // so in "VELTRA_DRIVE_D=/srv" the sign is at index 14.
    bool names_a_drive = equals == kDriveVariable.size() + 1 &&
                         entry.compare(0, kDriveVariable.size(), kDriveVariable) == 0;
    if (!names_a_drive || equals + 1 == entry.size()) continue;
    char letter = entry[kDriveVariable.size()];
    if (letter < 'A' || letter > 'Z') continue;
    // Written plainly (no "." or ".." left), so that ".." in a name can be held at the root.
    std::string root = std::filesystem::path(Absolute(entry.substr(equals + 1), current_directory))
                           .lexically_normal()
                           .string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    Drive& drive = drives_[letter];
    drive.root = root;
    // C: keeps the starting directory even when that lies outside its configured root; any other
    // drive starts at its root.
    if (letter != 'C') drive.current = root;
  }
}

void DosPosix::Version(std::uint8_t& major, std::uint8_t& minor) {
  major = 5;
  minor = 0;
}

const DosPosix::Drive* DosPosix::FindDrive(char letter) const {
  auto found = drives_.find(letter);
  return found == drives_.end() ? nullptr : &found->second;
}

HostPath DosPosix::Resolve(std::string_view name, MustExist must_exist) const {
  DosName parsed = ParseDosName(name);
  if (parsed.host_absolute) return WalkComponents("/", parsed.components, must_exist);
  char letter = parsed.drive.value_or(current_drive_);
  // May be null: a name from the root of an unknown drive is still tried, under a root inferred
  // from the current drive's directory. Only a name relative to such a drive fails.
  const Drive* drive = FindDrive(letter);
  if (parsed.from_root) {
    std::string root = drive != nullptr && !drive->root.empty()
                           ? drive->root
                           : InferDriveRoot(drives_.at(current_drive_).current, parsed.components);
    // The root is passed as the floor as well, so ".." cannot climb out of the drive.
    return WalkComponents(root, parsed.components, must_exist, root);
  }
  if (drive == nullptr) return {dos_error::kPathNotFound, {}};
  return WalkComponents(drive->current, parsed.components, must_exist,
                        drive->root.empty() ? std::string("/") : drive->root);
}

HostName DosPosix::DescribeName(std::string_view name) {
  HostName described;
  HostPath walked = Resolve(name, MustExist::kDirectory);
  // A failed walk is no error here; the path just stays as HostName starts it.
  if (walked.error == dos_error::kNone) described.path = walked.path;
  DosName parsed = ParseDosName(name);
  if (parsed.from_root && !parsed.host_absolute) {
    const Drive* drive = FindDrive(parsed.drive.value_or(current_drive_));
    if (drive == nullptr || drive->root.empty()) {
      described.drive_root = InferDriveRoot(drives_.at(current_drive_).current, parsed.components);
    }
  }
  return described;
}

std::uint8_t DosPosix::CurrentDrive() {
  return static_cast<std::uint8_t>(current_drive_ - 'A');
}

DosError DosPosix::SelectDrive(std::uint8_t drive) {
  char letter = static_cast<char>('A' + drive);
  // Drives count from 0 for A:, so 2 selects C:. On failure the current drive is unchanged.
  if (drive > 25 || FindDrive(letter) == nullptr) return dos_error::kInvalidDrive;
  current_drive_ = letter;
  return dos_error::kNone;
}

DosError DosPosix::CurrentDirectory(std::uint8_t drive, std::string& path) {
  // Here 0 means the current drive and letters count from 1, so 3 is C:, unlike in SelectDrive.
  char letter = drive == 0 ? current_drive_ : static_cast<char>('A' + drive - 1);
  const Drive* state = drive > 26 ? nullptr : FindDrive(letter);
  if (state == nullptr) return dos_error::kInvalidDrive;
  std::optional<std::string> below;
  if (!state->root.empty()) below = Below(state->current, state->root);
  // Without a configured root, or with a current directory outside it, the path is given from the
  // host's "/": "/home/bbs" becomes "home\bbs".
  if (!below) below = Below(state->current, "/");
  path = WithBackslashes(below.value_or(std::string()));
  return dos_error::kNone;
}

DosError DosPosix::ChangeDirectory(std::string_view path) {
  if (path.empty()) return dos_error::kPathNotFound;
  // A drive letter in the path changes that drive's directory without selecting the drive.
  char letter = ParseDosName(path).drive.value_or(current_drive_);
  auto drive = drives_.find(letter);
  if (drive == drives_.end()) return dos_error::kPathNotFound;
  HostPath target = Resolve(path, MustExist::kWhole);
  // The walk also succeeds for a plain file, hence the second test. The drive's directory is
  // assigned only after both pass.
  if (target.error != dos_error::kNone || !IsDirectory(target.path)) {
    return dos_error::kPathNotFound;
  }
  drive->second.current = target.path;
  return dos_error::kNone;
}

DosError DosPosix::MakeDirectory(std::string_view path) {
  DosName parsed = ParseDosName(path);
  // A bare root or drive letter names nothing to make.
  if (parsed.components.empty()) return dos_error::kPathNotFound;
  HostPath target = Resolve(path, MustExist::kDirectory);
  if (target.error != dos_error::kNone) return target.error;
  // DOS names ignore case, so a name that differs only in case is already taken.
  std::size_t slash = target.path.find_last_of('/');
  // For "/NEW" the slash is at 0 and the cut would leave an empty parent, so "/" is given instead.
  std::string parent = slash == 0 ? "/" : target.path.substr(0, slash);
  if (FindEntry(parent, target.path.substr(slash + 1))) return dos_error::kAccessDenied;
  if (::mkdir(target.path.c_str(), 0777) != 0) return Fail(errno);
  return dos_error::kNone;
}

DosError DosPosix::RemoveDirectory(std::string_view path) {
  if (path.empty()) return dos_error::kPathNotFound;
  HostPath target = Resolve(path, MustExist::kWhole);
  if (target.error != dos_error::kNone) return dos_error::kPathNotFound;
  for (const auto& [letter, drive] : drives_) {
    // The directories of all drives count, not just the selected one's, since rmdir itself would
    // not know that another drive stands there.
    if (drive.current == target.path) return dos_error::kRemoveCurrentDirectory;
  }
  if (::rmdir(target.path.c_str()) != 0) return Fail(errno);
  return dos_error::kNone;
}

}  // namespace veltra::platform
