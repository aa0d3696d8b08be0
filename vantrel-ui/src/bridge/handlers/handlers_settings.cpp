// The settings dialog's callbacks: save and apply at once, test the assistant's
// endpoint, measure the frame cache, show the settings file and the cache.

#include "vantrel_ui/bridge/handlers/handlers.hpp"

#include "vantrel_ui/platform/folders.hpp"

#include <QPointer>
#include <QString>

#include <fmt/format.h>

#include <system_error>
#include <thread>

#include "vantrel_ai/providers/openai_compat.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

namespace vantrel_ui::handlers {

namespace vs = vantrel_settings;
namespace w = handler_rules;

namespace {

constexpr const char* kTarget = "vantrel_ui";

std::string utf8(const QString& s) { return s.toStdString(); }
QString qtext(const std::string& s) { return QString::fromStdString(s); }

w::SettingsDialogValues read_dialog(UiGlobals& g) {
  SettingsState* s = g.settings_state();
  w::SettingsDialogValues v;
  v.base_url = utf8(s->ai_base_url());
  v.model = utf8(s->ai_model());
  v.api_key = utf8(s->ai_api_key());
  v.api_key_env = utf8(s->ai_api_key_env());
  v.autosave_enabled = s->autosave_enabled();
  v.autosave_interval = s->autosave_interval();
  v.cache_limit_gb = static_cast<float>(s->cache_limit_gb());
  v.theme = g.theme()->theme();
  return v;
}

// Runs `body` on a thread of `jobs`; false when no thread could be started.
bool start_job(vantrel_common::JobThreads& jobs, const char* name, std::function<void()> body) {
  if (jobs.start(name, std::move(body))) return true;
  VLOG_ERROR(kTarget, "failed to start a background job");
  return false;
}

// The text of a connection test; the key never reaches the message, and it is
// not sent at all where it would travel unencrypted to another machine.
vantrel_ai::worker::ConnectionResult run_connection_test(const ConnectionTestFn& test, const std::string& url,
                                                         const std::string& model,
                                                         const std::optional<std::string>& key,
                                                         const std::optional<std::string>& key_env) {
  namespace oc = vantrel_ai::providers::openai_compat;
  auto resolved = oc::resolve_api_key(key, key_env);
  if (!resolved) return {false, resolved.error()};
  const std::optional<std::string>& secret = resolved.value();
  if (secret && !secret->empty()) {
    if (auto host = w::cleartext_key_host(url)) {
      return {false, fmt::format("The API key was not sent: {} uses plain http, so the key would travel "
                                 "unencrypted to {}. Use an https address.",
                                 w::trimmed(url), *host)};
    }
  }
  auto result = test ? test(url, model, key, key_env) : vantrel_ai::worker::test_provider_job(url, model, key, key_env);
  if (secret) result.message = w::redacted(std::move(result.message), *secret);
  return result;
}

void show_dialog_values(UiGlobals& g, const w::SettingsDialogValues& v) {
  SettingsState* s = g.settings_state();
  s->set_ai_base_url(qtext(v.base_url));
  s->set_ai_model(qtext(v.model));
  s->set_ai_api_key(qtext(v.api_key));
  s->set_ai_api_key_env(qtext(v.api_key_env));
  s->set_autosave_enabled(v.autosave_enabled);
  s->set_autosave_interval(v.autosave_interval);
  s->set_cache_limit_gb(v.cache_limit_gb);
  g.theme()->set_theme(v.theme);
}

}  // namespace

void fill_settings_dialog(UiGlobals& g, const vs::Settings& settings, const std::filesystem::path& settings_path,
                          const std::filesystem::path& cache_folder) {
  SettingsState* s = g.settings_state();
  s->set_config_path(qtext(platform::display_text(settings_path)));
  s->set_cache_location(qtext(platform::display_text(cache_folder)));
  show_dialog_values(g, w::dialog_values(settings));
}

void install_settings_handlers(UiGlobals& globals, SettingsWiring wiring) {
  auto shared = std::make_shared<SettingsWiring>(std::move(wiring));
  if (!shared->jobs) shared->jobs = std::make_shared<vantrel_common::JobThreads>();
  SettingsState* state = globals.settings_state();
  QPointer<UiGlobals> weak(&globals);

  // The dialog as the file filled it or the last save left it: a save writes
  // only what the user changed since, so that what the file holds otherwise
  // (mended by hand since, or never read) is not overwritten with what the
  // dialog happens to show.
  auto unchanged = std::make_shared<w::SettingsDialogValues>(read_dialog(globals));
  // The lines of the file that could not be read, as the user was last told
  // of them (at the start).
  auto told = std::make_shared<std::vector<vs::UnreadLine>>();
  if (auto at_start = vs::read(shared->settings_path)) *told = std::move(at_start->unread);
  state->save_handler.set([weak, shared, unchanged, told] {
    UiGlobals* g = weak.data();
    if (!g) return;
    // A file that cannot be read at all yields the defaults here; the save
    // below then refuses to overwrite it and reports why.
    auto now = vs::read(shared->settings_path);
    const vs::Settings on_disk = now ? now->settings : vs::Settings{};
    const w::SettingsDialogValues dialog = read_dialog(*g);
    // With no file there (removed by hand since the start, say), nothing on
    // disk holds a value of its own: the file is made with every setting as
    // the program runs with it, not with the defaults.
    const vs::FieldSet changed = now && !now->exists ? vs::all_fields() : w::changed_fields(*unchanged, dialog);
    const vs::Settings shown = w::settings_from_dialog(on_disk, dialog);
    const vs::Settings next = vs::with_fields(on_disk, shown, changed);
    auto saved = vs::save_fields(shared->settings_path, next, changed);
    // The choices hold in the open program either way (the theme already
    // shows): saved, what the file now holds, with the dialog showing it
    // beside what the user typed; unsaved, what the dialog shows. The
    // autosave timer takes them, and the assistant, which reads the file at
    // every prompt, is given them when the file could not take them. A file
    // that could not be written is said at once, or the choices would be gone
    // at the next start without a word.
    const vs::Settings& applied = saved ? next : shown;
    if (saved) {
      show_dialog_values(*g, w::dialog_after_save(dialog, next, changed));
      *unchanged = read_dialog(*g);
      // A line that cannot be read (broken by hand since the start, say)
      // leaves what it sets at its default, in the dialog now as at the next
      // start: said, once for each new set of such lines, where they stand
      // after the save. The file as it was before the save tells whether
      // they are new: what the save added above them only moves them.
      const bool unread_since = now && now->unread != *told;
      if (auto after = vs::read(shared->settings_path)) {
        *told = std::move(after->unread);
        if (unread_since && !told->empty()) {
          g->session()->set_notice_message(qtext(w::unread_notice(shared->settings_path, *told)));
        }
      }
    }
    if (shared->start_autosave_timer) {
      shared->start_autosave_timer(applied.autosave_enabled, applied.autosave_interval_secs);
    }
    if (shared->assistant) {
      (void)shared->assistant->send(vantrel_ai::worker::AgentRequest{
          vantrel_ai::worker::AgentRequest::UseSettings{saved ? std::nullopt : std::optional(shown)}});
    }
    g->assistant_state()->set_provider_configured(applied.ai_configured());
    if (!saved) {
      std::string error = saved.error();
      if (shown.api_key) error = w::redacted(std::move(error), *shown.api_key);
      VLOG_ERROR(kTarget, fmt::format("failed to save settings: {}", error));
      // The cache limit is read only at start-up, from the file: unsaved, a
      // new one never takes effect.
      const bool limit_lost =
          vs::has_field(changed, vs::Field::CacheBudget) && shown.cache_budget_mb != on_disk.cache_budget_mb;
      g->session()->set_error_message(qtext(fmt::format(
          "Couldn't save the settings: {}. They apply until the program closes{}.", error,
          limit_lost ? ", except the new cache limit, which takes effect only from a saved file at the next start"
                     : "")));
    }
  });

  state->test_connection_handler.set([weak, shared] {
    UiGlobals* g = weak.data();
    if (!g) return;
    SettingsState* s = g->settings_state();
    auto optional_text = [](const QString& text) -> std::optional<std::string> {
      std::string t = w::trimmed(utf8(text));
      if (t.empty()) return std::nullopt;
      return t;
    };
    std::string url = w::trimmed(utf8(s->ai_base_url()));
    std::string model = w::trimmed(utf8(s->ai_model()));
    std::optional<std::string> key = optional_text(s->ai_api_key());
    std::optional<std::string> key_env = optional_text(s->ai_api_key_env());
    s->set_testing_connection(true);
    s->set_connection_message(QString());
    WeakHandle<UiGlobals> handle(g, g->loop());
    ConnectionTestFn test = shared->connection_test;
    const bool started = start_job(*shared->jobs, "vantrel-conn-test", [handle, test, url, model, key, key_env] {
      const auto result = run_connection_test(test, url, model, key, key_env);
      (void)handle.post([result](UiGlobals& ui) {
        SettingsState* st = ui.settings_state();
        st->set_testing_connection(false);
        st->set_connection_ok(result.ok);
        st->set_connection_message(qtext(result.message));
      });
    });
    if (!started) s->set_testing_connection(false);
  });

  state->measure_cache_handler.set([weak, shared] {
    UiGlobals* g = weak.data();
    if (!g) return;
    g->settings_state()->set_cache_size(QString::fromUtf8("\u2026"));
    WeakHandle<UiGlobals> handle(g, g->loop());
    const std::filesystem::path folder = shared->cache_folder;
    start_job(*shared->jobs, "vantrel-cache-size", [handle, folder] {
      const std::string text = w::cache_size_text(w::folder_size(folder));
      (void)handle.post([text](UiGlobals& ui) { ui.settings_state()->set_cache_size(qtext(text)); });
    });
  });

  state->reveal_config_handler.set([shared] {
    if (shared->reveal) shared->reveal(w::config_reveal_target(shared->settings_path));
  });
  state->reveal_cache_handler.set([shared] {
    if (shared->reveal) shared->reveal(shared->cache_folder);
  });
}

}  // namespace vantrel_ui::handlers
