// SPDX-License-Identifier: GPL-2.0-or-later
// A folder of its own for one test or benchmark, removed with all it holds,
// and the file reading they share.
#pragma once

#include <string>

namespace testkit {

class TempDir {
 public:
  // Made under the temporary folder as <prefix>XXXXXX.
  explicit TempDir(const std::string& prefix = "quox2-e2e-");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;  // throws when it cannot
  std::string make_subdir(const std::string& name) const;

 private:
  std::string path_;
};

// The whole file; throws std::runtime_error when it cannot be read, unless
// a file that is not there is to read as empty.
std::string read_file(const std::string& path, bool missing_is_empty = false);

}  // namespace testkit
