// The strip worker: tile geometry on the UI side, the waveform raster, and
// tiles made in the background for a generated clip.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "vantrel_ui/strips/worker.hpp"

namespace st = vantrel_ui::strips;
namespace vm = vantrel_models;

namespace {

struct Port final : st::StripPort {
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<std::int32_t, std::vector<st::WaveformTile>>> waves;
  std::vector<std::vector<st::FilmstripFrame>> films;
  vantrel_ui::preview_worker::PostError deliver_waveform_tiles(vm::MediaId, std::int32_t level,
                                                               std::vector<st::WaveformTile> t, std::uint64_t) override {
    std::lock_guard l(m);
    waves.emplace_back(level, std::move(t));
    cv.notify_all();
    return std::nullopt;
  }
  vantrel_ui::preview_worker::PostError deliver_filmstrip_frames(vm::MediaId, std::vector<st::FilmstripFrame> f,
                                                                 std::uint64_t) override {
    std::lock_guard l(m);
    films.push_back(std::move(f));
    cv.notify_all();
    return std::nullopt;
  }
};

std::size_t painted_bars(const std::vector<std::uint8_t>& px) {
  std::size_t bars = 0;
  for (std::uint32_t i = 0; i < 64; ++i) {
    if (px[(56u * 256u + 4u * i) * 4 + 3] == 216) ++bars;
  }
  return bars;
}

}  // namespace

TEST(StripLevels, SpansAndLevelChoice) {
  EXPECT_EQ(st::span_us(-6), 15'625);
  EXPECT_EQ(st::span_us(0), 1'000'000);
  EXPECT_EQ(st::span_us(26), 67'108'864'000'000);
  EXPECT_EQ(st::span_us(99), st::span_us(26));
  EXPECT_EQ(st::choose_level(128.0, 128.0), 0);   // one second fills 128 pixels
  EXPECT_EQ(st::choose_level(100.0, 128.0), 1);   // ceil(log2(1.28))
  EXPECT_EQ(st::choose_level(1e9, 128.0), -6);
  EXPECT_EQ(st::choose_level(1e-9, 64.0), 26);
}

TEST(StripRaster, BarsStopWhereThePeaksRunOut) {
  std::vector<float> peaks(150, 0.5f);  // 1.5 s at 100 per second
  auto tile = st::render_waveform_tile(peaks, 100.0, 1.0, 1.0);
  ASSERT_EQ(tile.size(), 256u * 112u * 4u);
  EXPECT_EQ(painted_bars(tile), 32u);  // the second half of the tile has no peaks
  // a silent bar is still 2 pixels tall; the gap column stays clear
  auto quiet = st::render_waveform_tile(std::vector<float>(100, 0.0f), 100.0, 0.0, 1.0);
  EXPECT_EQ(quiet[(55u * 256u) * 4 + 3], 216);
  EXPECT_EQ(quiet[(54u * 256u) * 4 + 3], 0);
  EXPECT_EQ(quiet[(56u * 256u + 3u) * 4 + 3], 0);
  EXPECT_EQ(painted_bars(st::render_waveform_tile({}, 100.0, 0.0, 1.0)), 0u);
}

TEST(StripCache, QueriesAskOnceAndDeliveriesFillTheCache) {
  auto [tx, rx] = vantrel_common::make_channel<st::StripRequest>(0);
  st::TileCache cache;
  st::TileQuery q{"+7", 0.0, 300, 30, 1, 1.0, 128.0 / 30.0, 0, 1};  // 128 px per second: level 0
  auto rows = cache.waveform_tiles(tx, q);
  ASSERT_FALSE(rows.empty());
  EXPECT_FLOAT_EQ(rows[0].width, 128.0f);
  EXPECT_FLOAT_EQ(rows[1].x, 128.0f);
  EXPECT_EQ(rows[0].image, nullptr);
  auto first = rx.try_recv();
  auto* req = std::get_if<st::StripRequest>(&first);
  ASSERT_TRUE(req);
  const auto& wave = std::get<st::StripRequest::Waveform>(req->value);
  EXPECT_EQ(wave.level, 0);
  EXPECT_EQ(wave.starts.front(), 0);
  // in flight: asking again sends nothing
  cache.waveform_tiles(tx, q);
  EXPECT_TRUE(std::holds_alternative<vantrel_common::RecvError>(rx.try_recv()));
  std::vector<st::WaveformTile> tiles;
  for (auto s : wave.starts) tiles.push_back({s, st::Picture{{1, 2, 3, 4}, 1, 1}});
  cache.apply_waveform(vm::MediaId{7}, 0, std::move(tiles));
  rows = cache.waveform_tiles(tx, q);
  EXPECT_NE(rows[0].image, nullptr);
  // a relinked medium's tiles are gone and asked for again
  cache.evict(vm::MediaId{7});
  EXPECT_EQ(cache.waveform_size(), 0u);
  EXPECT_EQ(cache.waveform_tiles(tx, q)[0].image, nullptr);
  EXPECT_FALSE(std::holds_alternative<vantrel_common::RecvError>(rx.try_recv()));

  for (const char* bad : {"", "+", "-1", "x"}) EXPECT_TRUE(cache.waveform_tiles(tx, {bad, 0, 300, 30, 1, 1, 1, 0, 1}).empty());
  EXPECT_TRUE(cache.waveform_tiles(tx, {"7", 0, 0, 30, 1, 1, 1, 0, 1}).empty());
}

TEST(StripCache, MoreThan1024TilesAreCutTo768OfTheNewest) {
  st::TileCache cache;
  for (int i = 0; i < 1025; ++i) cache.apply_filmstrip(vm::MediaId{1}, {{i, std::nullopt}});
  EXPECT_EQ(cache.filmstrip_size(), 768u);
}

TEST(StripWorker, FilmstripAndPeaksAreMadeInTheBackground) {
  auto port = std::make_shared<Port>();
  auto worker = st::StripWorker::spawn(port);
  ASSERT_TRUE(worker);
  const std::string clip = std::string(VANTREL_TEST_MEDIA_DIR) + "/worker_tiny.mp4";
  worker->register_media(vm::MediaId{3}, clip);
  auto tx = worker->sender();
  tx.send({st::StripRequest::Filmstrip{vm::MediaId{3}, {0, 1'000'000}}});
  tx.send({st::StripRequest::Waveform{0, vm::MediaId{3}, {0, 1'000'000, 5'000'000}}});
  tx.send({st::StripRequest::Waveform{0, vm::MediaId{99}, {0}}});  // never registered
  { auto gone = std::move(tx); }
  worker->shutdown();
  ASSERT_EQ(port->films.size(), 1u);
  ASSERT_EQ(port->films[0].size(), 2u);
  ASSERT_TRUE(port->films[0][0].picture);
  EXPECT_EQ(port->films[0][0].picture->width, 64u);
  EXPECT_EQ(port->films[0][0].picture->rgba.size(), 64u * 36u * 4u);
  ASSERT_EQ(port->waves.size(), 2u);
  // the newest request is served first
  EXPECT_FALSE(port->waves[0].second[0].picture);
  const auto& tiles = port->waves[1].second;
  ASSERT_EQ(tiles.size(), 3u);
  ASSERT_TRUE(tiles[0].picture);
  EXPECT_EQ(painted_bars(tiles[0].picture->rgba), 64u);
  EXPECT_EQ(painted_bars(tiles[2].picture->rgba), 0u);  // past the end of the sound
}

// Tiles asked for under the media epoch of a project no longer open are not
// made (their file may be another now); those of the open project are.
TEST(StripWorker, RequestsOfAnEarlierProjectAreNotServed) {
  auto port = std::make_shared<Port>();
  auto worker = st::StripWorker::spawn(port);
  ASSERT_TRUE(worker);
  auto tx = worker->sender();
  tx.send({st::StripRequest::Forget{std::nullopt, 5}});
  worker->register_media(vm::MediaId{3}, std::string(VANTREL_TEST_MEDIA_DIR) + "/worker_tiny.mp4");
  tx.send({st::StripRequest::Filmstrip{vm::MediaId{3}, {0}, 4}});
  tx.send({st::StripRequest::Waveform{0, vm::MediaId{3}, {0}, 4}});
  tx.send({st::StripRequest::Filmstrip{vm::MediaId{3}, {0, 1'000'000}, 5}});
  { auto gone = std::move(tx); }
  worker->shutdown();
  EXPECT_TRUE(port->waves.empty());
  ASSERT_EQ(port->films.size(), 1u);
  EXPECT_EQ(port->films[0].size(), 2u);
}
