#pragma once
// A fresh folder of its own for a test that writes project files, removed
// with everything in it when the test ends, and a file's bytes as text.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "vantrel_common/temp_file.hpp"

namespace scratch {

namespace fs = std::filesystem;

struct Folder {
  fs::path path;
  Folder() {
    std::string t = (fs::temp_directory_path() / "vantrel-persist-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  // The temporary files of saves in it.
  std::vector<fs::path> temporaries() const {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(path)) {
      if (vantrel_common::temp_file::is_temporary_name(e.path().filename().string())) out.push_back(e.path());
    }
    return out;
  }
};

inline std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace scratch
