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
// A question that answers the user's own command (`Opens::OnCommand`) opens
// at once and takes the keys, once the typing not sent in the window's boxes
// has gone out (`CommitTyped`). One that opens by itself (`Opens::ByItself`;
// not inside the user's own key or click: the offer of work a crashed run
// left) while the user is in the middle of something (`UserBusy`: a box
// holds the keys, a button held) shows aside: seen at once, it leaves every
// key to the box; it takes them once the user is no longer busy, or clicks
// it, or asks to see what stands in the way (`raise`).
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
  // Sends what is typed and not sent yet in the window's boxes.
  using CommitTyped = std::function<void()>;

  SessionDialogs(std::unique_ptr<Dialogs> platform, ShownSession shown, UserBusy busy = {},
                 CommitTyped commit = {});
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
  // How many questions show aside, without the keys, still open.
  std::size_t aside() const;
  // How often the user is looked at again while a question shows aside.
  static constexpr int aside_check_ms = 100;
  // Lives as long as this object: the context of the connections that tell
  // it about the window.
  QObject* context() { return &context_; }

 private:
  struct Book;
  template <class Answer>
  std::function<void(std::optional<Answer>)> bound(Ask own, std::function<void(std::optional<Answer>)> done);

  // The questions shown aside take the keys.
  void give_keys_to_aside();

  std::unique_ptr<Dialogs> platform_;
  UserBusy busy_;
  CommitTyped commit_;
  // The questions shown aside, oldest first.
  std::vector<Ask> aside_;
  // Shared with the answers of the open dialogs, which may come after this
  // object is gone.
  std::shared_ptr<Book> book_;
  QObject context_;
  QTimer aside_check_;
};

// `platform` bound to the sessions of the project `globals` show, and the
// window's own dialogs of the project closed when it is replaced; a
// question that opens by itself shows aside while the user is in the middle
// of something in `window`, and one the user asked for sends the typing first.
std::unique_ptr<SessionDialogs> session_dialogs(std::unique_ptr<Dialogs> platform, UiGlobals& globals,
                                                QQuickWindow* window = nullptr);

}  // namespace vantrel_ui::startup
