// Whole projects and the media pool: new, open, open recent, save, import,
// relink and remove; and the export dialog's callbacks. Native dialogs run on
// threads of their own so the UI never waits for the user.

#include "vantrel_ui/shell/handlers.hpp"

#include <QPointer>

#include <fmt/format.h>

#include "convert.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_ui/ui_globals.hpp"
#include "vantrel_ui/wiring/session_io.hpp"

namespace vantrel_ui::shell {

using convert::utf8;

namespace {

// Connects the UI's project, media and export callbacks to editor commands and dialog launchers.
// The two install functions only register lambdas; the work happens later, when the session or the
// export state calls them. Each lambda owns a share or a copy of the commands and launchers it
// uses, so these outlive the install call. The UI globals are held weakly instead and looked up
// again on each call.
constexpr const char* kTarget = "vantrel_ui";

// Starts a dialog; when it cannot be started the failure is logged with `what`.
template <class F>
void launch(const F& start, const char* what) {
  // An empty launcher is skipped without a log entry. A launcher reports failure by returning a
  // message, so an empty result counts as started.
  if (!start) return;
  if (auto error = start()) VLOG_ERROR(kTarget, fmt::format("failed to open {}: {}", what, *error));
}

}  // namespace

void install_project_handlers(UiGlobals& globals, std::shared_ptr<EditorCommands> commands,
                              DialogLaunchers dialogs) {
  Session* s = globals.session();
  const auto c = std::move(commands);
  const auto d = std::make_shared<DialogLaunchers>(std::move(dialogs));
  // Becomes null once the globals are destroyed, so a handler that runs later can tell and must
  // check before using it.
  QPointer<UiGlobals> weak(&globals);

  // The open project's autosave is written before another one replaces it.
  s->new_project_handler.set([c] {
    c->autosave();
    c->new_session();
  });
  s->open_project_handler.set([d] { launch(d->open_project, "project dialog"); });
  s->open_recent_handler.set([c](const QString& path) {
    c->autosave();
    c->open(std::filesystem::path(utf8(path)));
  });
  s->save_project_handler.set([c, d, weak](bool save_as) {
    UiGlobals* g = weak.data();
    if (!g) return;
    // Only a plain save of a project that already has a path skips the dialog; save-as, or a first
    // save, goes on to ask for a place, starting from the title.
    if (!save_as && g->session()->has_path()) {
      c->save(std::nullopt);
      return;
    }
    const std::string stem = utf8(g->session()->title());
    if (!d->save_project) return;
    if (auto error = d->save_project(stem)) VLOG_ERROR(kTarget, fmt::format("failed to open save dialog: {}", *error));
  });
  s->import_media_handler.set([d] { launch(d->import_media, "import dialog"); });
  s->relink_media_handler.set([d](const QString& media_id) {
    if (!d->relink_media) return;
    if (auto error = d->relink_media(utf8(media_id))) {
      VLOG_ERROR(kTarget, fmt::format("failed to open relink dialog: {}", *error));
    }
  });
  s->relink_folder_handler.set([d] { launch(d->relink_folder, "relink folder dialog"); });
  s->delete_media_handler.set(
      [c](const QString& media_id, bool remove_clips) { c->delete_media(utf8(media_id), remove_clips); });
}

void install_export_handlers(UiGlobals& globals, std::shared_ptr<EditorCommands> commands, DialogLaunchers dialogs,
                             RevealFn reveal) {
  ExportState* e = globals.export_state();
  const auto c = std::move(commands);
  // The only launcher needed here; the others are dropped when this function returns.
  auto export_path = std::move(dialogs.export_path);
  QPointer<UiGlobals> weak(&globals);

  e->browse_handler.set([weak, export_path] {
    UiGlobals* g = weak.data();
    // Without the globals the dialog still opens, with an empty destination.
    const std::string destination = g ? utf8(g->export_state()->destination()) : std::string();
    if (!export_path) return;
    if (auto error = export_path(destination)) {
      VLOG_ERROR(kTarget, fmt::format("failed to open export dialog: {}", *error));
    }
  });
  e->start_handler.set([c](const QString& destination, int height, int frame_rate, int quality) {
    c->export_video(wiring::export_settings(utf8(destination), height, frame_rate, quality));
  });
  e->cancel_handler.set([c] { c->cancel_export(); });
  e->reveal_handler.set([weak, reveal] {
    UiGlobals* g = weak.data();
    if (!g || !reveal) return;
    // The destination is read at the time of the call, not captured when the export starts.
    reveal(std::filesystem::path(utf8(g->export_state()->destination())));
  });
}

}  // namespace vantrel_ui::shell
