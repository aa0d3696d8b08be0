#pragma once
// The project rows of one snapshot as the records the markup reads from
// `Session.project` (field names as the panels use them), and the step that
// stores them in the session.
//
// Threads: UI thread only.

#include <QImage>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <string>

#include "vantrel_ui/projection/session_rows.hpp"
#include "vantrel_ui/timeline/rows.hpp"

namespace vantrel_ui {
class Session;
}

namespace vantrel_ui::handlers {

// The thumbnail the UI thread holds for a media id (decimal text), or a null image.
using ThumbnailLookup = std::function<QImage(const std::string& media_id)>;

QVariantMap project_record(const projection::ProjectRows& rows, const ThumbnailLookup& thumbnails);
QVariantMap clip_record(const projection::ClipRow& row);
QVariantMap text_style_record(const projection::TextStyleRow& style);
// A clip as the handlers of the pure callbacks read it, the same as they read
// it from the clip's record.
timeline::ClipRow timeline_clip(const projection::ClipRow& row);

// What only the preview worker knows about the open project, carried with
// each snapshot.
struct SessionFacts {
  bool can_undo = false;
  bool can_redo = false;
  bool dirty = false;
  bool has_path = false;
  std::string file_stem;  // the project file's name without extension; empty without a file
  std::string path;
  std::size_t missing_media = 0;
  // The first snapshot of a project that replaced the open one: the values
  // typed for the one it replaced are dropped before it shows.
  bool new_session = false;
  // The snapshot's editor session (the worker's): the window's commands carry
  // it once the snapshot shows.
  std::uint64_t session = 0;
  // The assistant's last applied plan can still be undone from its entry.
  bool plan_undoable = false;
  // The last of the editor's commands the snapshot holds
  // (`ProjectProjection::commands_done`).
  std::uint64_t commands_done = 0;
};

// The UI thread's step for each posted snapshot: the record, the history and
// file facts, then the revision that tells the panels a new snapshot is in.
void apply_projection(Session& session, std::shared_ptr<const projection::ProjectRows> rows,
                      const SessionFacts& facts, const ThumbnailLookup& thumbnails);
void apply_projection(Session& session, const projection::ProjectRows& rows, const SessionFacts& facts,
                      const ThumbnailLookup& thumbnails);

// Replaces `Session.project` with the record of `rows`; rows that survive are
// updated in place in the session's models. When the models show the rows
// of the previous call, only the tracks and clips that differ from them are
// made into records again and handed to the models; the timeline record the
// handlers read is made beside them, with the tracks that did not change
// taken over from the previous one. The session keeps `rows` to compare the
// next version with.
void apply_session_record(Session& session, std::shared_ptr<const projection::ProjectRows> rows,
                          const ThumbnailLookup& thumbnails);
void apply_session_record(Session& session, const projection::ProjectRows& rows,
                          const ThumbnailLookup& thumbnails);

}  // namespace vantrel_ui::handlers
