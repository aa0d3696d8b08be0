// Removing media from the pool, and the export dialog's callbacks. (New, open,
// save, import and relink go through the shell's project actions, which ask
// about unsaved changes first.) Native dialogs run on threads of their own so
// the UI never waits for the user.

#include "vantrel_ui/bridge/handlers/handlers.hpp"

#include <QPointer>

#include <fmt/format.h>

#include "convert.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"
#include "vantrel_ui/handler_rules/session_io.hpp"

namespace vantrel_ui::handlers {

using convert::utf8;

namespace {

constexpr const char* kTarget = "vantrel_ui";

}  // namespace

void install_project_handlers(UiGlobals& globals, std::shared_ptr<EditorCommands> commands) {
  globals.session()->delete_media_handler.set([c = std::move(commands)](const QString& media_id, bool remove_clips) {
    c->delete_media(utf8(media_id), remove_clips);
  });
}

void install_export_handlers(UiGlobals& globals, std::shared_ptr<EditorCommands> commands, DialogLaunchers dialogs,
                             RevealFn reveal) {
  ExportState* e = globals.export_state();
  const auto c = std::move(commands);
  auto export_path = std::move(dialogs.export_path);
  QPointer<UiGlobals> weak(&globals);

  e->browse_handler.set([weak, export_path] {
    UiGlobals* g = weak.data();
    const std::string destination = g ? utf8(g->export_state()->destination()) : std::string();
    if (!export_path) return;
    if (auto error = export_path(destination)) {
      VLOG_ERROR(kTarget, fmt::format("failed to open export dialog: {}", *error));
    }
  });
  e->start_handler.set([c](const QString& destination, int height, int frame_rate, int quality) {
    c->export_video(handler_rules::export_settings(utf8(destination), height, frame_rate, quality));
  });
  e->cancel_handler.set([c] { c->cancel_export(); });
  e->reveal_handler.set([weak, reveal] {
    UiGlobals* g = weak.data();
    if (!g || !reveal) return;
    reveal(std::filesystem::path(utf8(g->export_state()->destination())));
  });
}

}  // namespace vantrel_ui::handlers
