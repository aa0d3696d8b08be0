#include "vantrel_ui/bridge/startup/session_dialogs.hpp"

#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/bridge/base/user_input.hpp"
#include "vantrel_ui/bridge/handlers/worker_commands.hpp"
#include "vantrel_ui/globals/all.hpp"

#include <vantrel_common/log.hpp>

#include <QPointer>
#include <QQuickWindow>

#include <algorithm>
#include <utility>

namespace vantrel_ui::startup {

namespace {
constexpr std::string_view kTarget = "vantrel_ui";
}

struct SessionDialogs::Book {
  struct Waiting {
    Ask own = 0;
    Ask platform = 0;
    // The session the dialog was opened for; none: bound to no project.
    std::optional<std::uint64_t> session;
    // Ends the dialog as cancelled: its `done` is told no answer.
    std::function<void()> cancel;
  };

  ShownSession shown;
  std::vector<Waiting> waiting;  // oldest first
  Ask last = 0;

  std::optional<std::uint64_t> shown_now() const { return shown ? shown() : std::nullopt; }
  Waiting* find(Ask own) {
    auto it = std::find_if(waiting.begin(), waiting.end(), [own](const Waiting& w) { return w.own == own; });
    return it == waiting.end() ? nullptr : &*it;
  }
  void forget(Ask own) {
    std::erase_if(waiting, [own](const Waiting& w) { return w.own == own; });
  }
};

SessionDialogs::SessionDialogs(std::unique_ptr<Dialogs> platform, ShownSession shown, UserBusy busy,
                               CommitTyped commit)
    : platform_(std::move(platform)), busy_(std::move(busy)), commit_(std::move(commit)),
      book_(std::make_shared<Book>()) {
  book_->shown = std::move(shown);
  aside_check_.setInterval(aside_check_ms);
  QObject::connect(&aside_check_, &QTimer::timeout, &context_, [this] {
    if (busy_ && busy_()) return;
    give_keys_to_aside();
  });
}

SessionDialogs::~SessionDialogs() = default;

template <class Answer>
std::function<void(std::optional<Answer>)> SessionDialogs::bound(Ask own,
                                                                 std::function<void(std::optional<Answer>)> done) {
  struct State {
    std::function<void(std::optional<Answer>)> done;
    bool ended = false;
  };
  auto state = std::make_shared<State>(State{std::move(done)});
  const std::optional<std::uint64_t> session = book_->shown_now();
  std::function<void(std::optional<Answer>)> answered = [book = std::weak_ptr<Book>(book_), own, session,
                                                         state](std::optional<Answer> answer) {
    if (state->ended) return;
    state->ended = true;
    const std::shared_ptr<Book> alive = book.lock();
    if (alive) alive->forget(own);
    // Given for a project the window no longer shows (or once the window is
    // gone), the answer would act on whatever is open now.
    if (answer && (!alive || (session && alive->shown_now() != session))) {
      VLOG_WARN(kTarget, "dialog answer refused: the project it was asked for is no longer open");
      answer.reset();
    }
    if (state->done) state->done(std::move(answer));
  };
  book_->waiting.push_back({own, 0, session, [answered] { answered(std::nullopt); }});
  return answered;
}

Dialogs::Ask SessionDialogs::file(const FileDialogSpec& spec, std::function<void(std::optional<fs::path>)> done) {
  const Ask own = ++book_->last;
  auto answered = bound<fs::path>(own, std::move(done));
  const Ask platform = platform_->file(spec, std::move(answered));
  if (Book::Waiting* w = book_->find(own)) w->platform = platform;
  return own;
}

Dialogs::Ask SessionDialogs::several_files(const FileDialogSpec& spec,
                                   std::function<void(std::optional<std::vector<fs::path>>)> done) {
  const Ask own = ++book_->last;
  auto answered = bound<std::vector<fs::path>>(own, std::move(done));
  const Ask platform = platform_->several_files(spec, std::move(answered));
  if (Book::Waiting* w = book_->find(own)) w->platform = platform;
  return own;
}

Dialogs::Ask SessionDialogs::message(const MessageSpec& spec, std::function<void(std::optional<int>)> done) {
  const Ask own = ++book_->last;
  // The typing in the box that holds the keys goes out first: what the user
  // asked for is about the project with it in (an answer refused for the
  // project replaced meanwhile is told nothing, see `bound`).
  if (spec.opens == Opens::OnCommand && commit_) commit_();
  auto answered = bound<int>(own, std::move(done));
  MessageSpec shown = spec;
  // One the user's own input opens takes the keys, as it does whatever it
  // answers; one opened by itself over a box being typed in shows aside.
  shown.aside = spec.opens == Opens::ByItself && !UserInput::delivering() && busy_ && busy_();
  const Ask platform = platform_->message(shown, std::move(answered));
  if (Book::Waiting* w = book_->find(own)) w->platform = platform;
  if (shown.aside) {
    aside_.push_back(own);
    aside_check_.start();
  }
  return own;
}

void SessionDialogs::give_keys_to_aside() {
  aside_check_.stop();
  for (Ask own : std::exchange(aside_, {})) {
    // Answered or closed meanwhile: nothing to give them to.
    if (const Book::Waiting* w = book_->find(own)) platform_->take_keys(w->platform);
  }
}

std::size_t SessionDialogs::aside() const {
  return static_cast<std::size_t>(
      std::count_if(aside_.begin(), aside_.end(), [this](Ask own) { return book_->find(own) != nullptr; }));
}

void SessionDialogs::close_message(const std::string& title) { platform_->close_message(title); }

void SessionDialogs::close(Ask ask) {
  const Book::Waiting* w = book_->find(ask);
  if (!w) return;
  const Book::Waiting ended = *w;
  // Told no answer here, whatever the platform's dialog says as it closes.
  ended.cancel();
  platform_->close(ended.platform);
}

void SessionDialogs::raise() {
  // Asked to see what stands in the way: those shown aside take the keys.
  give_keys_to_aside();
  platform_->raise();
}

void SessionDialogs::reveal(const fs::path& path) { platform_->reveal(path); }

void SessionDialogs::project_replaced() {
  const std::optional<std::uint64_t> shown = book_->shown_now();
  if (!shown) return;
  std::vector<Ask> stale;
  for (const auto& w : book_->waiting) {
    if (w.session && w.session != shown) stale.push_back(w.own);
  }
  for (Ask ask : stale) {
    VLOG_INFO(kTarget, "dialog closed: the project it was opened for is no longer open");
    close(ask);
  }
}

void SessionDialogs::project_left() {
  std::vector<Ask> bound;
  for (const auto& w : book_->waiting) {
    if (w.session) bound.push_back(w.own);
  }
  for (Ask ask : bound) {
    VLOG_INFO(kTarget, "dialog closed: the editor of the project it was opened for closed");
    close(ask);
  }
}

std::size_t SessionDialogs::waiting() const { return book_->waiting.size(); }

std::unique_ptr<SessionDialogs> session_dialogs(std::unique_ptr<Dialogs> platform, UiGlobals& globals,
                                                QQuickWindow* window) {
  Session* session = globals.session();
  SessionDialogs::UserBusy busy;
  if (window) busy = [w = QPointer<QQuickWindow>(window)] { return w && UserInput::mid_action(w); };
  auto dialogs = std::make_unique<SessionDialogs>(std::move(platform), handlers::shown_session(*session),
                                                  std::move(busy),
                                                  [app = globals.app_state()] { app->commit_typed_values(); });
  // A new project shows once its resets run (the epoch moves then).
  QObject::connect(session, &Session::session_epoch_changed, dialogs->context(),
                   [d = dialogs.get(), app = globals.app_state(), exports = globals.export_state()] {
                     d->project_replaced();
                     app->set_show_canvas_dialog(false);
                     app->set_show_remove_media_dialog(false);
                     if (!exports->running()) {
                       exports->reset_job();
                       app->set_show_export_dialog(false);
                     }
                   });
  QObject::connect(globals.app_state(), &AppState::show_home_changed, dialogs->context(),
                   [d = dialogs.get(), app = globals.app_state(), exports = globals.export_state()] {
                     if (!app->show_home()) return;
                     d->project_left();
                     app->set_show_canvas_dialog(false);
                     app->set_show_relink_dialog(false);
                     app->set_show_remove_media_dialog(false);
                     // A running export goes on, and its dialog stays over the
                     // home screen: its progress, its cancel and its end stay in
                     // sight. An idle dialog was about the project just left.
                     if (exports->running()) {
                       app->set_show_export_dialog(true);
                     } else {
                       exports->reset_job();
                       app->set_show_export_dialog(false);
                     }
                   });
  return dialogs;
}

}  // namespace vantrel_ui::startup
