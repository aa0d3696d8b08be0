#pragma once
// The project rows of one snapshot as the records the markup reads from
// `Session.project` (field names as the panels use them), and the step that
// stores them in the session.
//
// Threads: UI thread only.

#include <QImage>
#include <QVariantMap>

#include <functional>
#include <string>

#include "vantrel_ui/projection/session_record.hpp"

namespace vantrel_ui {
class Session;
}

namespace vantrel_ui::shell {

// The thumbnail the UI thread holds for a media id (decimal text), or a null image.
using ThumbnailLookup = std::function<QImage(const std::string& media_id)>;

QVariantMap project_record(const projection::ProjectRows& rows, const ThumbnailLookup& thumbnails);
QVariantMap clip_record(const projection::ClipRow& row);
QVariantMap text_style_record(const projection::TextStyleRow& style);

// Replaces `Session.project` with the record of `rows`; rows that survive are
// updated in place in the session's models.
void apply_session_record(Session& session, const projection::ProjectRows& rows,
                          const ThumbnailLookup& thumbnails);

}  // namespace vantrel_ui::shell
