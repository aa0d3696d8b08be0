/*
 * Makes one thumbnail per media on a thread of its own. Requests are taken in the order recv gives
 * them, turned into a decoded picture or a drawn audio card by make_thumbnail, and delivered
 * through ThumbnailPort with the epoch they came with. A failure is logged and the loop moves on,
 * so the UI gets no answer for that media.
 */
#include "vantrel_ui/thumbnails/worker.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "vantrel_common/log.hpp"
#include "vantrel_common/thread.hpp"
#include "vantrel_decoder/audio/waveform.hpp"
#include "vantrel_decoder/video/thumbnail.hpp"

namespace vantrel_ui::thumbnails {

namespace {
constexpr const char* kTarget = "vantrel_ui::thumbnails";

Thumbnail from_decoder(vantrel_decoder::video::RgbaImage image) {
  return Thumbnail{std::move(image.pixels), image.width, image.height};
}
}  // namespace

// Draws the peaks as bars mirrored about row 100 on a plain square. With a half height of at most
// 80, the bars cover rows 20 to 179, so the card must be at least 180 pixels high; paint does not
// check its coordinates.
Thumbnail audio_card(const std::vector<float>& peaks) {
  constexpr std::uint32_t S = kCardSize;
  Thumbnail card{std::vector<std::uint8_t>(static_cast<std::size_t>(S) * S * 4), S, S};
  auto paint = [&](std::uint32_t x, std::uint32_t y, std::array<std::uint8_t, 4> c) {
    std::copy(c.begin(), c.end(), card.rgba.begin() + (static_cast<std::size_t>(y) * S + x) * 4);
  };
  for (std::uint32_t y = 0; y < S; ++y) {
    for (std::uint32_t x = 0; x < S; ++x) paint(x, y, {42, 70, 200, 255});
  }
  const std::size_t n = peaks.size();
  if (n == 0) return card;
  // Each peak gets an equal slot, and the bar fills three fifths of it, centred: a slot of 5 gives
  // a bar of 3 with 1 pixel free on each side. With more peaks than columns, each takes one pixel
  // and drawing stops at the right edge.
  const std::size_t slot = n > S ? 0 : S / n;
  const std::size_t m = std::max<std::size_t>(slot, 1);
  const std::size_t w = std::max<std::size_t>(3 * m / 5, 1);
  const std::size_t o = (m - w) / 2;
  for (std::size_t v = 0; v < n; ++v) {
    const std::size_t x0 = m * v + o, x1 = x0 + w;
    if (x1 > S) break;
    const float p = std::isnan(peaks[v]) ? 0.0f : std::clamp(peaks[v], 0.0f, 1.0f);
    const int scaled = static_cast<int>(p * 80.0f);
    // Quiet peaks are raised to a half height of 4 so that silence still shows as a row of short
    // bars. A peak of 0.5 gives 40, which paints rows 60 to 139.
    const int h = scaled < 5 ? 4 : std::min(scaled, 80);
    for (int y = 100 - h; y < 100 + h; ++y) {
      for (std::size_t x = x0; x < x1; ++x) paint(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), {169, 192, 255, 255});
    }
  }
  return card;
}

vantrel_common::Result<Thumbnail, std::string> make_thumbnail(const ThumbnailRequest& request) {
  using vantrel_common::Err;
  switch (request.kind) {
    case ThumbnailKind::Video: {
      auto r = vantrel_decoder::video::extract_thumbnail(request.path.string(), 256, 256);
      if (!r) return Err(r.error().to_string());
      return from_decoder(std::move(r).value());
    }
    case ThumbnailKind::Image: {
      auto r = vantrel_decoder::video::decode_image_rgba(request.path.string(), 256, 256);
      if (!r) return Err(r.error().to_string());
      return from_decoder(std::move(r).value());
    }
    case ThumbnailKind::Audio: {
      auto r = vantrel_decoder::audio::waveform_peaks(request.path, 40);
      if (!r) return Err(r.error().to_string());
      return audio_card(r.value());
    }
  }
  // Reached when the kind holds a value outside the enumerators.
  return Err(std::string("unknown thumbnail kind"));
}

void run(vantrel_common::Receiver<ThumbnailRequest>& requests, ThumbnailPort& port) {
  while (auto request = requests.recv()) {
    auto made = make_thumbnail(*request);
    if (!made) {
      VLOG_ERROR(kTarget, "thumbnail failed: " + made.error(), {"media_id", request->media_id.value},
                 {"path", request->path.string()});
      continue;
    }
    VLOG_INFO(kTarget, "thumbnail ready", {"media_id", request->media_id.value}, {"width", made->width},
              {"height", made->height}, {"kind", kind_name(request->kind)});
    if (auto e = port.deliver(request->media_id, request->epoch, std::move(made).value())) {
      VLOG_ERROR(kTarget, "failed to deliver thumbnail to UI: " + *e, {"media_id", request->media_id.value});
    }
  }
}

// The sender is stored after the thread has started, so a failed start returns an error text and
// no worker.
vantrel_common::Result<ThumbnailWorker, std::string> ThumbnailWorker::spawn(std::shared_ptr<ThumbnailPort> port) {
  auto [tx, rx] = vantrel_common::make_channel<ThumbnailRequest>(0);
  ThumbnailWorker worker;
  try {
    worker.thread_ = std::make_unique<std::thread>(vantrel_common::spawn_named(
        "vantrel-thumbs", [rx = std::move(rx), port = std::move(port)]() mutable { run(rx, *port); }));
  } catch (const std::system_error& e) {
    return vantrel_common::Err(std::string(e.what()));
  }
  worker.sender_ = std::move(tx);
  return worker;
}

ThumbnailWorker::~ThumbnailWorker() { stop(); }

void ThumbnailWorker::stop() {
  // Every copy of the sender is ended at once: what is queued is dropped, the
  // request in hand finishes, and the thread is waited for.
  if (sender_) sender_->close(vantrel_common::Sender<ThumbnailRequest>::Queued::Discard);
  sender_.reset();
  if (thread_ && thread_->joinable()) thread_->join();
  thread_.reset();
}

// Lets go of this worker's own sender without discarding the queue, then waits until recv yields
// nothing and run returns. Calling it again does nothing.
void ThumbnailWorker::shutdown() {
  sender_.reset();
  if (thread_ && thread_->joinable()) thread_->join();
  thread_.reset();
}

}  // namespace vantrel_ui::thumbnails
