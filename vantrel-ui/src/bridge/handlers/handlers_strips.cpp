// The timeline clips' waveform and filmstrip strips: answered at once from
// the UI thread's tile cache, which asks the strip worker for what it lacks.

#include "vantrel_ui/bridge/handlers/handlers.hpp"

#include <QImage>
#include <QVariantList>

#include "convert.hpp"
#include "vantrel_ui/bridge/handlers/picture_images.hpp"
#include "vantrel_ui/strips/worker.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

namespace vantrel_ui::handlers {

namespace {

// Gives one map per tile, in the cache's order. Going through `images` lets a picture that is
// still alive yield the same QImage on later calls instead of a fresh pixel copy.
QVariantList tile_rows(PictureImages& images, const std::vector<strips::ClipTileRow>& rows) {
  QVariantList out;
  out.reserve(static_cast<qsizetype>(rows.size()));
  for (const auto& row : rows) {
    // A missing or short picture gives a null image, yet its row keeps its place and width: a 4 by
    // 2 picture needs 32 bytes, and with 31 the image here is null.
    out.push_back(QVariantMap{{"image", images.image_of(row.image)}, {"x", row.x}, {"width", row.width}});
  }
  return out;
}

// Both handlers build their query here, so they read the arguments alike. Neighbouring arguments
// share types, so a swapped `num` and `den`, or `first` and `last`, would still compile.
strips::TileQuery query(const QString& media_id, double source_start_s, qint64 ticks, int num, int den,
                        double speed, double px_per_tick, int first, int last) {
  strips::TileQuery q;
  q.media_id = convert::utf8(media_id);
  q.source_start_s = source_start_s;
  q.clip_ticks = ticks;
  q.rate_num = num;
  q.rate_den = den;
  q.speed = speed;
  q.zoom = px_per_tick;
  q.first_chunk = first;
  q.last_chunk = last;
  return q;
}

}  // namespace

void install_strip_handlers(UiGlobals& globals, std::shared_ptr<strips::TileCache> cache,
                            vantrel_common::Sender<strips::StripRequest> requests) {
  StripRenderer* r = globals.strip_renderer();
  // Held by pointer so that both callbacks use the one sender, and can reach it as non-const from
  // lambdas that are not mutable.
  auto shared_requests = std::make_shared<vantrel_common::Sender<strips::StripRequest>>(std::move(requests));
  // Both strips share one set: a picture is never both.
  auto images = std::make_shared<PictureImages>();
  // The unnamed last int never reaches the query: calls that differ only in it ask the cache the
  // same thing.
  r->waveform_tile_handler.set([cache, shared_requests, images](const QString& media_id, double start_s, qint64 ticks,
                                                        int num, int den, double speed, double zoom, int first,
                                                        int last, int) {
    return tile_rows(*images, cache->waveform_tiles(*shared_requests, query(media_id, start_s, ticks, num, den, speed, zoom,
                                                                   first, last)));
  });
  // Filmstrip pictures count towards the same pruning limit as waveform ones; a prune set off by
  // either drops only entries whose picture is gone.
  r->filmstrip_tile_handler.set([cache, shared_requests, images](const QString& media_id, double start_s, qint64 ticks,
                                                         int num, int den, double speed, double zoom, int first,
                                                         int last, int) {
    return tile_rows(*images, cache->filmstrip_tiles(*shared_requests, query(media_id, start_s, ticks, num, den, speed, zoom,
                                                                    first, last)));
  });
}

}  // namespace vantrel_ui::handlers
