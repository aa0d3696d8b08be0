#pragma once
// Fakes of the shell's outside world: the dialogs (answered by the test) and
// the preview worker's commands (recorded as text).

#include "vantrel_ui/bridge/startup/dialogs.hpp"
#include "vantrel_ui/bridge/startup/editor_commands.hpp"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vantrel_ui::testing {

using namespace vantrel_ui::startup;

struct FakeEditor final : EditorCommands {
  std::vector<std::string> sent;
  void autosave() override { sent.push_back("autosave"); }
  void let_unsaved_work_go() override { sent.push_back("let go"); }
  void keep_left_work() override { sent.push_back("keep left"); }
  void new_session(bool if_saved) override { sent.push_back(if_saved ? "new if saved" : "new"); }
  void open(const fs::path& p, bool if_saved) override {
    sent.push_back((if_saved ? "open if saved:" : "open:") + p.string());
  }
  void save(const std::optional<fs::path>& p, bool replace_changed, const fs::path& replacing) override {
    sent.push_back(std::string(replace_changed ? "replace:" : "save:") + (p ? p->string() : "") +
                   (replacing.empty() ? "" : " over " + replacing.string()));
  }
  void restore_autosave(const fs::path& slot, const std::optional<std::string>& source) override {
    sent.push_back("restore:" + slot.filename().string() + ":" + source.value_or("null"));
  }
  void import_media(const fs::path& p) override { sent.push_back("import:" + p.string()); }
  void relink(const std::string& id, const fs::path& p) override { sent.push_back("relink:" + id + ":" + p.string()); }
  void relink_folder(const fs::path& p) override { sent.push_back("relink_folder:" + p.string()); }
};

// Dialogs that wait: each request is kept until the test answers it.
struct FakeDialogs final : Dialogs {
  struct FileAsk {
    FileDialogSpec spec;
    std::function<void(std::optional<fs::path>)> done;
    Ask ask = 0;
    // Set for a dialog that takes several files; `done` then answers for it.
    std::function<void(std::optional<std::vector<fs::path>>)> done_several;
  };
  struct MessageAsk {
    MessageSpec spec;
    std::function<void(std::optional<int>)> done;
    Ask ask = 0;
  };
  std::deque<FileAsk> files;
  std::deque<MessageAsk> messages;
  std::vector<fs::path> revealed;
  int raised = 0;  // how often the open dialogs were brought to the front
  Ask last = 0;

  Ask file(const FileDialogSpec& spec, std::function<void(std::optional<fs::path>)> done) override {
    files.push_back({spec, std::move(done), ++last, {}});
    return last;
  }
  Ask several_files(const FileDialogSpec& spec,
                    std::function<void(std::optional<std::vector<fs::path>>)> done) override {
    auto shared = std::make_shared<std::function<void(std::optional<std::vector<fs::path>>)>>(std::move(done));
    files.push_back({spec,
                     [shared](std::optional<fs::path> p) {
                       (*shared)(p ? std::optional<std::vector<fs::path>>({*p}) : std::nullopt);
                     },
                     ++last, [shared](std::optional<std::vector<fs::path>> chosen) { (*shared)(std::move(chosen)); }});
    return last;
  }
  Ask message(const MessageSpec& spec, std::function<void(std::optional<int>)> done) override {
    messages.push_back({spec, std::move(done), ++last});
    return last;
  }
  // As the toolkit's dialogs do: a closed dialog answers with nothing.
  void close(Ask ask) override {
    if (!close_in(files, ask)) close_in(messages, ask);
  }
  void raise() override { ++raised; }
  void take_keys(Ask ask) override { keys_taken.push_back(ask); }
  // The asks of the messages shown aside that were told to take the keys.
  std::vector<Ask> keys_taken;
  void close_message(const std::string& title) override {
    std::vector<MessageAsk> closed;
    for (auto it = messages.begin(); it != messages.end();) {
      if (it->spec.title == title) {
        closed.push_back(std::move(*it));
        it = messages.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& ask : closed) ask.done(std::nullopt);
  }
  void reveal(const fs::path& path) override { revealed.push_back(path); }

  template <class Asks>
  static bool close_in(Asks& asks, Ask ask) {
    for (auto it = asks.begin(); it != asks.end(); ++it) {
      if (it->ask != ask) continue;
      auto closed = std::move(*it);
      asks.erase(it);
      closed.done(std::nullopt);
      return true;
    }
    return false;
  }

  void answer_file(std::optional<fs::path> p) {
    auto ask = std::move(files.front());
    files.pop_front();
    ask.done(std::move(p));
  }
  // Answers a dialog that takes several files with all of them.
  void answer_files(std::vector<fs::path> chosen) {
    auto ask = std::move(files.front());
    files.pop_front();
    ask.done_several(std::move(chosen));
  }
  void answer_message(std::optional<int> button) {
    auto ask = std::move(messages.front());
    messages.pop_front();
    ask.done(button);
  }
};

}  // namespace vantrel_ui::testing
