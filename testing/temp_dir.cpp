// SPDX-License-Identifier: GPL-2.0-or-later
#include "testing/temp_dir.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testkit {

// Makes a uniquely named folder under the system's temporary one, writes files and subfolders into
// it, and deletes the whole tree when the object dies; read_file stands apart and takes any path.
TempDir::TempDir(const std::string& prefix) {
  path_ = std::filesystem::temp_directory_path().string() + "/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X's inside path_ itself, so from here on path_ is the real name.
  if (::mkdtemp(path_.data()) == nullptr)
    throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
}

TempDir::~TempDir() {
  // A test may have taken its own rights away.
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary);
  out << bytes;
  // Buffered bytes go out here, so a failed open or a full disk throws instead of passing unseen.
  if (!out.flush()) throw std::runtime_error("cannot write " + file(name));
}

std::string TempDir::make_subdir(const std::string& name) const {
  std::string dir = file(name);
  std::filesystem::create_directory(dir);
  return dir;
}

std::string read_file(const std::string& path, bool missing_is_empty) {
  std::ifstream in(path, std::ios::binary);
  // Only a path that does not exist reads as empty; one that exists but cannot be opened still
  // throws.
  if (!in && missing_is_empty && !std::filesystem::exists(path)) return "";
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

}  // namespace testkit
