// The thumbnail worker: kinds, the audio card and pictures for generated media.
#include <gtest/gtest.h>

#include <mutex>

#include "vantrel_ui/thumbnails/worker.hpp"

namespace th = vantrel_ui::thumbnails;
namespace vm = vantrel_models;

namespace {
const std::string kMedia = VANTREL_TEST_MEDIA_DIR;

// Collects deliveries in the order they arrive. The mutex guards the list because deliver may run
// on the worker's side, and nullopt reports that the post succeeded.
struct Port final : th::ThumbnailPort {
  std::mutex m;
  std::vector<std::pair<vm::MediaId, th::Thumbnail>> got;
  vantrel_ui::preview_worker::PostError deliver(vm::MediaId id, std::uint64_t, th::Thumbnail t) override {
    std::lock_guard l(m);
    got.emplace_back(id, std::move(t));
    return std::nullopt;
  }
};

std::array<std::uint8_t, 4> pixel(const th::Thumbnail& t, std::uint32_t x, std::uint32_t y) {
  // Four bytes per pixel, rows packed without padding: x 1, y 96 on a 200 px card starts at byte
  // (96 x 200 + 1) x 4 = 76804. The coordinates are not checked, so callers must stay inside the
  // picture.
  const auto* p = &t.rgba[(static_cast<std::size_t>(y) * t.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}
}  // namespace

TEST(ThumbnailKinds, ChosenFromTheMediaSource) {
  // The image flag decides first, even at width 0. A width above 0 then means video even when
  // there is sound; audio needs a zero width, and a source with nothing set counts as video.
  struct Case {
    bool image;
    std::uint32_t width;
    bool audio;
    th::ThumbnailKind kind;
  } cases[] = {{true, 0, false, th::ThumbnailKind::Image}, {false, 64, true, th::ThumbnailKind::Video},
               {false, 0, true, th::ThumbnailKind::Audio}, {false, 0, false, th::ThumbnailKind::Video}};
  for (const auto& c : cases) {
    vm::MediaSource m;
    m.is_image = c.image;
    m.width = c.width;
    m.has_audio = c.audio;
    EXPECT_EQ(th::kind_of(m), c.kind);
  }
}

TEST(ThumbnailCard, FortyBarsAtLeastEightPixelsTall) {
  const auto card = th::audio_card(std::vector<float>(40, 0.0f));
  // Stops the test on a wrong width, since pixel() uses it to find rows.
  ASSERT_EQ(card.width, 200u);
  const std::array<std::uint8_t, 4> bar{169, 192, 255, 255}, ground{42, 70, 200, 255};
  // Silence still draws a bar, from row 96 to row 103, which is the eight pixel minimum.
  EXPECT_EQ(pixel(card, 1, 96), bar);
  EXPECT_EQ(pixel(card, 3, 103), bar);
  EXPECT_EQ(pixel(card, 1, 95), ground);
  EXPECT_EQ(pixel(card, 4, 100), ground);  // the gap between bars
  EXPECT_EQ(pixel(card, 196, 100), bar);   // the 40th bar starts at 5 x 39 + 1
  const auto loud = th::audio_card(std::vector<float>(40, 1.0f));
  // At full level the bar's top rises from row 96 to row 20.
  EXPECT_EQ(pixel(loud, 1, 20), bar);
  EXPECT_EQ(pixel(loud, 1, 19), ground);
}

TEST(ThumbnailWorker, PicturesForVideoStillAndSoundAndFailuresAreDropped) {
  auto port = std::make_shared<Port>();
  auto worker = th::ThumbnailWorker::spawn(port);
  ASSERT_TRUE(worker);
  auto tx = worker->sender();
  tx.send({kMedia + "/worker_tiny.mp4", vm::MediaId{1}, th::ThumbnailKind::Video});
  tx.send({kMedia + "/worker_still.png", vm::MediaId{2}, th::ThumbnailKind::Image});
  tx.send({kMedia + "/tone_mono_48000.wav", vm::MediaId{3}, th::ThumbnailKind::Audio});
  // This request yields no delivery, so five requests leave four entries and id 5 lands at index
  // 3.
  tx.send({kMedia + "/random_bytes.mp4", vm::MediaId{4}, th::ThumbnailKind::Video});
  // A copy cut off before its poster's time still gets a picture.
  tx.send({kMedia + "/cut_5pct_faststart.mp4", vm::MediaId{5}, th::ThumbnailKind::Video});
  { auto gone = std::move(tx); }
  // Must come before the checks: they expect the queued requests to be finished, and they read the
  // list without taking the mutex.
  worker->shutdown();
  ASSERT_EQ(port->got.size(), 4u);
  EXPECT_EQ(port->got[0].second.width, 64u);  // never enlarged
  EXPECT_EQ(port->got[1].second.width, 100u);
  EXPECT_EQ(port->got[1].second.height, 50u);
  // The sound's picture is the 200 px audio card.
  EXPECT_EQ(port->got[2].second.width, 200u);
  EXPECT_EQ(port->got[3].first, vm::MediaId{5});
  EXPECT_EQ(port->got[3].second.width, 256u);
  EXPECT_EQ(port->got[3].second.height, 192u);
}
