/*
 * Returns just two variables, with PATH pointed at a folder named as nonexistent.
 */
#include "testkit/state_folder.hpp"

namespace veltra::testkit {

std::vector<std::string> StateFolderEnvironment(const std::filesystem::path& state) {
  return {"PATH=/nonexistent", "XDG_STATE_HOME=" + state.string()};
}

}  // namespace veltra::testkit
