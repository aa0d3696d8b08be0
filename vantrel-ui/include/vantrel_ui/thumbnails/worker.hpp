#pragma once
// The thumbnail worker: the picture of each media item in the media pool (a
// poster frame for video, a scaled copy of a still, a drawn card for sound).
//
// Threads: ThumbnailWorker::spawn starts "vantrel-thumbs" once. Requests come
// from the preview worker over one unbounded channel and are served one at a
// time in arrival order; each finished picture goes to the ThumbnailPort,
// which the Qt side implements by posting onto the UI thread, where it fills
// the thumbnail cache and the media-pool row. The thread ends once every
// sender is gone and the queue is served. Evicting a cached picture does not
// pass through this thread: the preview worker asks the UI directly
// (UiPort::evict_media_caches).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vantrel_common/channel.hpp"
#include "vantrel_common/result.hpp"
#include "vantrel_ui/preview_worker/port.hpp"
#include "vantrel_ui/thumbnails/requests.hpp"

namespace vantrel_ui::thumbnails {

namespace vm = vantrel_models;

struct Thumbnail {
  std::vector<std::uint8_t> rgba;  // straight alpha, rows top first
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

class ThumbnailPort {
 public:
  virtual ~ThumbnailPort() = default;
  // `epoch` is the request's: the UI side drops it when another project has
  // been opened since.
  virtual preview_worker::PostError deliver(vm::MediaId media, std::uint64_t epoch, Thumbnail picture) = 0;
};

inline constexpr std::uint32_t kCardSize = 200;

// The 200 x 200 card of an audio file: blue, one light bar per peak.
Thumbnail audio_card(const std::vector<float>& peaks);
// The picture for a request, or the decoder's error text.
vantrel_common::Result<Thumbnail, std::string> make_thumbnail(const ThumbnailRequest& request);

// The thread body; returns when the channel is closed and served.
void run(vantrel_common::Receiver<ThumbnailRequest>& requests, ThumbnailPort& port);

class ThumbnailWorker {
 public:
  static vantrel_common::Result<ThumbnailWorker, std::string> spawn(std::shared_ptr<ThumbnailPort> port);
  ThumbnailWorker(ThumbnailWorker&&) noexcept = default;
  ThumbnailWorker& operator=(ThumbnailWorker&&) noexcept = default;
  ~ThumbnailWorker();

  vantrel_common::Sender<ThumbnailRequest> sender() const { return *sender_; }
  // Drops this handle's sender and waits for the thread to end.
  void shutdown();
  // Ends the channel for every sender, drops what is queued and waits for the
  // thread (the destructor does this); for the program's end.
  void stop();

 private:
  ThumbnailWorker() = default;
  std::optional<vantrel_common::Sender<ThumbnailRequest>> sender_;
  std::unique_ptr<std::thread> thread_;
};

}  // namespace vantrel_ui::thumbnails
