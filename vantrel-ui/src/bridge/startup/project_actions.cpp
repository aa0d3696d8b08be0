#include "vantrel_ui/bridge/startup/project_actions.hpp"

#include "vantrel_ui/autosave/autosave.hpp"

#include <vantrel_common/log.hpp>

#include <algorithm>
#include <utility>

namespace vantrel_ui::startup {

namespace {
constexpr std::string_view kTarget = "vantrel_ui";
enum UnsavedAnswer { kSave = 0, kDiscard = 1, kCancel = 2 };
}  // namespace

std::string unsaved_question(const std::string& name) {
  return "\xE2\x80\x9C" + (name.empty() ? std::string("Untitled") : name) +
         "\xE2\x80\x9D has unsaved changes. Save them before continuing?";
}

std::string unkept_question(const std::string& name, const std::string& failure) {
  std::string text = "\xE2\x80\x9C" + (name.empty() ? std::string("Untitled") : name) +
                     "\xE2\x80\x9D has unsaved changes that autosave could not keep, so closing without saving "
                     "loses them. Save them before closing?";
  if (!failure.empty()) text += "\n\n" + failure;
  return text;
}

std::string changed_question(const std::string& name, const std::string& elsewhere) {
  const std::string changed = "\xE2\x80\x9C" + (name.empty() ? std::string("Untitled") : name) +
                              "\xE2\x80\x9D changed on disk since it was opened here";
  if (elsewhere.empty()) return changed + ". Replace it?";
  // Replace writes into whatever the path leads to: the user sees which file.
  return changed + ": its path now leads to another file, " + elsewhere + ". Replace that file?";
}

ProjectActions::ProjectActions(Dialogs& dialogs, EditorCommands& editor, SessionView session,
                               std::filesystem::path autosave_folder)
    : dialogs_(dialogs), editor_(editor), session_(std::move(session)), autosave_folder_(std::move(autosave_folder)) {}

void ProjectActions::opened(const std::filesystem::path& project) {
  // Work on this project that an ended run left unanswered is offered once
  // the project shows: the restore then replaces what the file holds.
  if (!autosave_folder_.empty()) offer_when_shown_ = project;
}

void ProjectActions::project_shown(const std::filesystem::path& path) {
  // Another project's work: asked about afresh.
  let_go_ = false;
  left_ = false;
  const std::optional<std::filesystem::path> project = std::exchange(offer_when_shown_, std::nullopt);
  if (!project || project->lexically_normal() != path.lexically_normal()) return;
  offer_project_recovery(dialogs_, editor_, autosave_folder_, *project,
                         [this, alive = std::weak_ptr<bool>(alive_)](const std::filesystem::path& slot,
                                                                     const std::optional<std::string>& source) {
                           if (!alive.expired()) project_action({ProjectRequest::Restore{slot, source}});
                         });
}

void ProjectActions::carry_out(const ProjectRequest& request, bool if_saved, bool keep_left) {
  std::visit(
      [&](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, ProjectRequest::OpenDialog>) {
          // The project may change while the dialog is up: the file chosen
          // is checked as any other, unless the changes were discarded.
          answering_ = true;
          choose_project_file(dialogs_, [this, if_saved](const std::optional<std::filesystem::path>& path) {
            answering_ = false;
            if (!path) return;
            if (if_saved) {
              project_action({ProjectRequest::OpenPath{*path}});
            } else {
              carry_out({ProjectRequest::OpenPath{*path}}, false, left_);
            }
          });
        } else if constexpr (std::is_same_v<R, ProjectRequest::Restore>) {
          // No autosave first: the slot being restored may be the open
          // project's own, which that autosave would remove once the answer
          // has made it this run's. The restore replaces whatever is open;
          // it is checked here only.
          answering_ = false;
          editor_.restore_autosave(r.slot, r.source);
          sent_if_saved_.reset();
        } else {
          answering_ = false;
          // The worker stores or drops the slot of the project being left first.
          if (keep_left) {
            editor_.keep_left_work();
          } else {
            editor_.autosave();
          }
          if constexpr (std::is_same_v<R, ProjectRequest::New>) {
            editor_.new_session(if_saved);
          } else {
            editor_.open(r.path, if_saved);
            opened(r.path);
          }
          if (if_saved) {
            sent_if_saved_ = request;
          } else {
            sent_if_saved_.reset();
          }
        }
      },
      request.value);
}

bool ProjectActions::commit_typed() { return session_.commit_typed && session_.commit_typed(); }

void ProjectActions::project_action(ProjectRequest request) {
  // The dialogs of an earlier request leave the window usable behind them,
  // and its save dialog would save whatever project is open when it is
  // answered: that request is seen through first.
  if (answering_) {
    VLOG_INFO(kTarget, "project action ignored: an earlier one is still being answered");
    // The user sees what stands in the way.
    dialogs_.raise();
    return;
  }
  // Typed text just sent has not reached the projection: it counts as unsaved.
  const bool typed_sent = commit_typed();
  if (!typed_sent && (!session_.unsaved || !session_.unsaved())) {
    carry_out(request, true);
    return;
  }
  // The user agreed at the close to lose this work; nothing was typed since.
  if (!typed_sent && let_go_) {
    carry_out(request, false);
    return;
  }
  // The project behind the home screen was closed: its work was kept or
  // answered for then, and nothing asks about it now.
  if (!typed_sent && left_) {
    if (std::holds_alternative<ProjectRequest::OpenDialog>(request.value)) {
      carry_out(request, false);
    } else {
      carry_out(request, false, true);
    }
    return;
  }
  ask(std::move(request));
}

void ProjectActions::let_work_go(std::function<void()> go) {
  if (answering_) {
    VLOG_INFO(kTarget, "close ignored: an earlier question is still being answered");
    dialogs_.raise();
    return;
  }
  const bool typed_sent = commit_typed();
  // Once `go` has run the project is left, whatever `go` does next.
  go = [this, alive = std::weak_ptr<bool>(alive_), go = std::move(go)] {
    if (!alive.expired()) left_ = true;
    if (go) go();
  };
  if ((let_go_ && !typed_sent) || !session_.autosave_then) {
    editor_.autosave();
    go();
    return;
  }
  // Until the worker has said what the autosave left, the close is under way:
  // nothing else is asked meanwhile.
  answering_ = true;
  session_.autosave_then([this, alive = std::weak_ptr<bool>(alive_), go = std::move(go)](
                             const autosave::Outcome& outcome) {
    if (alive.expired()) return;
    answering_ = false;
    if (outcome.kept) {
      if (go) go();
      return;
    }
    ask_before_leaving(outcome.failure, go);
  });
}

void ProjectActions::ask_before_leaving(const std::string& failure, std::function<void()> go) {
  VLOG_WARN(kTarget, "closing with unsaved work that autosave could not keep: asking first");
  const std::string name = session_.name ? session_.name() : "";
  MessageSpec spec{Level::Warning, kUnsavedTitle, unkept_question(name, failure), {"Save", "Discard", "Cancel"},
                   Dismiss::LastButton};
  answering_ = true;
  dialogs_.message(spec, [this, go = std::move(go), name](std::optional<int> answer) {
    answering_ = false;
    if (!answer || *answer == kCancel) return;  // the project stays open
    if (*answer == kDiscard) {
      let_go_ = true;
      // Discarded: no slot of it is left to offer at the next start, nor
      // written by a later autosave, whether the disk has room again or not.
      editor_.let_unsaved_work_go();
      if (go) go();
      return;
    }
    // Save first; the close goes on once the save has succeeded and the
    // autosave after it finds nothing unkept.
    leave_after_save_ = go;
    answering_ = true;
    if (session_.has_path && session_.has_path()) {
      editor_.save(std::nullopt);
    } else {
      save_project_dialog(dialogs_, editor_, name, [this](bool chosen) {
        if (chosen) return;
        leave_after_save_ = nullptr;
        answering_ = false;
      });
    }
  });
}

void ProjectActions::replacement_held() {
  if (!sent_if_saved_) return;
  ProjectRequest request = std::move(*sent_if_saved_);
  sent_if_saved_.reset();
  // The user has asked for another project since, and that one is checked
  // on its own.
  if (answering_) return;
  commit_typed();
  ask(std::move(request));
}

void ProjectActions::ask(ProjectRequest request) {
  MessageSpec spec{Level::Warning, kUnsavedTitle, unsaved_question(session_.name ? session_.name() : ""),
                   {"Save", "Discard", "Cancel"}, Dismiss::LastButton};
  answering_ = true;
  dialogs_.message(spec, [this, request = std::move(request)](std::optional<int> answer) {
    answering_ = false;
    if (!answer || *answer == kCancel) return;  // nothing changes; the slot stays
    if (*answer == kDiscard) {
      carry_out(request, false);
      return;
    }
    // Save first; the request goes on once the save has succeeded.
    waiting_for_save_ = request;
    answering_ = true;
    if (session_.has_path && session_.has_path()) {
      editor_.save(std::nullopt);
    } else {
      save_project_dialog(dialogs_, editor_, session_.name ? session_.name() : "", [this](bool chosen) {
        if (chosen) return;
        waiting_for_save_.reset();
        answering_ = false;
      });
    }
  });
}

void ProjectActions::save_finished(bool ok) {
  if (leave_after_save_) {
    std::function<void()> go = std::exchange(leave_after_save_, nullptr);
    answering_ = false;
    // Changes made while the save ran are checked as the first close checked them.
    if (ok) let_work_go(std::move(go));
    return;
  }
  if (!waiting_for_save_) return;
  ProjectRequest request = std::move(*waiting_for_save_);
  waiting_for_save_.reset();
  answering_ = false;
  // What changed after the save's snapshot is asked about again.
  if (ok) project_action(std::move(request));
}

void ProjectActions::save_project(bool save_as) {
  // The worker takes commands in order: the typed values are in what is saved.
  commit_typed();
  if (!save_as && session_.has_path && session_.has_path()) {
    editor_.save(std::nullopt);
    return;
  }
  // A second save dialog beside the one a request's question opened: one
  // would save the project the other had already let go.
  if (answering_) {
    VLOG_INFO(kTarget, "save dialog not opened: a project action is still being answered");
    dialogs_.raise();
    return;
  }
  save_project_dialog(dialogs_, editor_, session_.name ? session_.name() : "");
}

void ProjectActions::file_changed_on_disk(const std::string& elsewhere) {
  // Saves sent one after another meet the same file: one question answers them.
  if (asking_replace_) return;
  asking_replace_ = true;
  dialogs_.message({Level::Warning, kChangedTitle, changed_question(session_.name ? session_.name() : "", elsewhere),
                    {"Replace", "Cancel"}, Dismiss::LastButton},
                   [this, elsewhere](std::optional<int> answer) {
                     asking_replace_ = false;
                     // The path is always the project's own; what the user
                     // agreed to replace is the file the question named.
                     if (answer == 0) {
                       editor_.save(std::nullopt, true, elsewhere);
                     } else {
                       save_finished(false);
                     }
                   });
}

std::chrono::seconds autosave_interval(std::uint64_t interval_secs) {
  // The timer counts milliseconds in an int: a day is plenty as the longest.
  return std::chrono::seconds(std::clamp<std::uint64_t>(interval_secs, 5, 86'400));
}

AutosaveTimer::AutosaveTimer(EditorCommands& editor) : editor_(editor) {
  timer_.setSingleShot(false);
  QObject::connect(&timer_, &QTimer::timeout, [this] { editor_.autosave(); });
}

void AutosaveTimer::start(bool enabled, std::uint64_t interval_secs) {
  if (!enabled) {
    timer_.stop();
    return;
  }
  timer_.start(std::chrono::milliseconds(autosave_interval(interval_secs)));
}

namespace {

void offer(Dialogs& dialogs, EditorCommands& editor, const std::filesystem::path& autosave_folder,
           const std::optional<autosave::Candidate>& found, RestoreWork restore) {
  if (!found) return;
  // Once its offer is answered, the crashed run's marker goes with its last slot.
  auto answered = [folder = autosave_folder, session = found->session, slot = found->slot] {
    if (session) autosave::release_session_marker(folder, *session, slot);
  };
  const std::string name = autosave::display_name(found->source);
  const std::string quoted = "\xE2\x80\x9C" + name + "\xE2\x80\x9D";
  const std::filesystem::path slot = found->slot;
  if (const auto broken = autosave::slot_load_error(slot)) {
    VLOG_WARN(kTarget, "autosave slot cannot be read", {"slot", slot.string()}, {"error", *broken});
    dialogs.message({Level::Warning, "Discard unreadable autosave?",
                     "Unsaved work for " + quoted + " was kept, but it cannot be read (" + *broken +
                         "). Discard it?",
                     {"Discard", "Keep"},
                     Dismiss::LastButton,
                     Opens::ByItself},
                    [slot, answered](std::optional<int> answer) {
                      if (answer != 0) return;
                      autosave::remove_slot(slot);
                      answered();
                    });
    return;
  }
  const std::string text =
      found->why == autosave::Leftover::UnsavedAtQuit
          ? "Vantrel was closed while " + quoted + " had unsaved changes. Restore them?"
          : "Vantrel didn't shut down cleanly, and unsaved work for " + quoted + " was recovered. Restore it?";
  const std::optional<std::string> source = found->source;
  // Only a click on "Discard" discards: Escape or closing the prompt leaves the
  // slot for the next start, as any answer that is not one of the two does.
  dialogs.message({Level::Warning, "Restore unsaved work?", text, {"Restore", "Discard"}, Dismiss::NoAnswer,
                   Opens::ByItself},
                  [&editor, slot, source, answered, restore = std::move(restore)](std::optional<int> answer) {
                    if (answer == 0) {
                      if (restore) {
                        restore(slot, source);
                      } else {
                        editor.restore_autosave(slot, source);
                      }
                    }
                    if (answer == 1) autosave::remove_slot(slot);
                    if (answer) answered();
                  });
}

}  // namespace

void offer_recovery(Dialogs& dialogs, EditorCommands& editor, const std::filesystem::path& autosave_folder,
                    RestoreWork restore) {
  // Slots whose saved file already holds their project go first, then the
  // markers of crashed runs that left no work behind: they tell nothing any more.
  autosave::remove_superseded_slots(autosave_folder);
  autosave::remove_stale_session_markers(autosave_folder);
  offer(dialogs, editor, autosave_folder, autosave::find_recovery_candidate(autosave_folder), std::move(restore));
}

void offer_project_recovery(Dialogs& dialogs, EditorCommands& editor, const std::filesystem::path& autosave_folder,
                            const std::filesystem::path& project, RestoreWork restore) {
  offer(dialogs, editor, autosave_folder, autosave::find_recovery_candidate(autosave_folder, project),
        std::move(restore));
}

}  // namespace vantrel_ui::startup
