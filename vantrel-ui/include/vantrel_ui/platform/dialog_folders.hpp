#pragma once
// Where a file dialog opens when its caller names no folder, as the system's
// own dialogs do: where the user last chose something in that kind of dialog
// during this run, else the documents folder, else the profile; never the
// folder the program happened to be started from. Qt-free; one thread.

#include <filesystem>
#include <map>
#include <string>

namespace vantrel_ui::platform {

namespace fs = std::filesystem;

class DialogFolders {
 public:
  // The folder a dialog of `kind` opens in. A remembered folder that is no
  // longer there is passed over.
  fs::path start_for(const std::string& kind) const;
  // The user chose `chosen` in a dialog of `kind`: the next one opens in the
  // chosen file's folder, or in `chosen` itself when it is a folder.
  void remember(const std::string& kind, const fs::path& chosen, bool chosen_is_folder);

 private:
  std::map<std::string, fs::path> last_;
};

}  // namespace vantrel_ui::platform
