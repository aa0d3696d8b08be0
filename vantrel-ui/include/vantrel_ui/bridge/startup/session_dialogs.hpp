#pragma once
// What waits for the user's answer belongs to the project it was asked for.
//
// Every dialog the shell opens (the file dialogs of save, open, import,
// relink and the export's destination, and every question) is bound to the
// editor session of the project the window shows as it opens. Once the
// window shows another project, a dialog bound to the one it replaced closes
// as cancelled: its `done` is told no answer, so nothing it would have done
// reaches the project now open. An answer that comes in after the window
// began to show another project, before its dialog was closed, is refused
// the same way. A dialog opened before the window showed any project is
// bound to none.
//
// The window's own dialogs for the open project (the export, canvas and
// remove-media dialogs) close with it too, as their Escape closes them; an
// export that is running keeps its dialog, whose progress is the job's.
//
// The editor's close to the home screen leaves the project too: every dialog
// bound to it closes as cancelled, and so do the window's dialogs that act
// on it (the export, even while it runs, canvas, relink and remove-media
// dialogs); what they would do would reach a project no longer shown.
// Settings belong to no project and stay.
//
// A question that opens by itself (not inside the user's own key or click:
// a worker's result, the offer of work a crashed run left) while the user is
// in the middle of something (`UserBusy`: typing not sent in a box, a button
// held) waits unseen until the user has finished, so that it takes none of
// the keys typed for the box; one the user's own action asks opens at once,
// and so do the waiting ones when the user asks to see them (`raise`).
//
// Threads: UI thread.

#include "vantrel_ui/bridge/startup/dialogs.hpp"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQuickWindow;

namespace vantrel_ui {
class UiGlobals;
}

namespace vantrel_ui::startup {

class SessionDialogs final : public Dialogs {
 public:
  // The editor session the window shows; none before it shows any.
  using ShownSession = std::function<std::optional<std::uint64_t>()>;

  // Whether the user is in the middle of something that a question opening
  // now would break; none: never.
  using UserBusy = std::function<bool()>;

  SessionDialogs(std::unique_ptr<Dialogs> platform, ShownSession shown, UserBusy busy = {});
  ~SessionDialogs() override;

  Ask file(const FileDialogSpec& spec, std::function<void(std::optional<fs::path>)> done) override;
  Ask several_files(const FileDialogSpec& spec, std::function<void(std::optional<std::vector<fs::path>>)> done) override;
  Ask message(const MessageSpec& spec, std::function<void(std::optional<int>)> done) override;
  void close_message(const std::string& title) override;
  void close(Ask ask) override;
  void raise() override;
  void reveal(const fs::path& path) override;

  // The window shows another project: every dialog bound to another session
  // closes as cancelled.
  void project_replaced();
  // The window went to the home screen: every dialog bound to a project
  // closes as cancelled.
  void project_left();
  // How many dialogs wait for an answer.
  std::size_t waiting() const;
  // How many questions wait for the user to finish before they open.
  std::size_t held() const;
  // How often a held question is looked at again.
  static constexpr int held_check_ms = 100;
  // Lives as long as this object: the context of the connections that tell
  // it about the window.
  QObject* context() { return &context_; }

 private:
  struct Book;
  template <class Answer>
  std::function<void(std::optional<Answer>)> bound(Ask own, std::function<void(std::optional<Answer>)> done);

  // Opens the held questions that are still asked, oldest first.
  void open_held();

  std::unique_ptr<Dialogs> platform_;
  UserBusy busy_;
  struct Held {
    Ask own = 0;
    MessageSpec spec;
    std::function<void(std::optional<int>)> answered;
  };
  std::vector<Held> held_;
  // Shared with the answers of the open dialogs, which may come after this
  // object is gone.
  std::shared_ptr<Book> book_;
  QObject context_;
  QTimer held_check_;
};

// `platform` bound to the sessions of the project `globals` show, and the
// window's own dialogs of the project closed when it is replaced; a
// question that opens by itself waits while the user is in the middle of
// something in `window`.
std::unique_ptr<SessionDialogs> session_dialogs(std::unique_ptr<Dialogs> platform, UiGlobals& globals,
                                                QQuickWindow* window = nullptr);

}  // namespace vantrel_ui::startup
