/*
 * Gives a test a new, uniquely named folder and removes it with its contents when the object goes
 * away.
 */
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <string>

struct TempFolder {
  std::filesystem::path path;
  TempFolder() {
    std::string t = (std::filesystem::temp_directory_path() / "vantrel-cache-test-XXXXXX").string();
    path = ::mkdtemp(t.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
