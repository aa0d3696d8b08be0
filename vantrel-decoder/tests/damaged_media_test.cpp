// Camera and broadcast files and damaged copies of ordinary ones: every picture
// and sample the ffmpeg command recovers from them must come out here too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "test_media.hpp"
#include "vantrel_common/log.hpp"
#include "vantrel_decoder/audio/playback.hpp"
#include "vantrel_decoder/audio/waveform.hpp"
#include "vantrel_decoder/probe.hpp"
#include "vantrel_decoder/video/decoder.hpp"
#include "vantrel_decoder/video/strip.hpp"
#include "vantrel_decoder/video/thumbnail.hpp"

using namespace vantrel_decoder;
using namespace vantrel_decoder::video;
using vantrel_test::media;
using vantrel_test::DecodeThreadsEnv;
using vantrel_test::visible_hash;

namespace {

// Pictures and sample frames the ffmpeg command decodes from a fixture, written
// next to it when the media is generated.
struct Counts {
  std::uint64_t pictures = 0;
  std::uint64_t samples = 0;
};

Counts ffmpeg_counts(const std::string& name) {
  Counts c;
  std::ifstream in(media(name) + ".counts");
  in >> c.pictures >> c.samples;
  EXPECT_TRUE(in) << "no counts for " << name;
  return c;
}

// Every picture in display order, by asking for the one after the last.
std::vector<std::pair<std::int64_t, std::uint64_t>> decode_in_order(VideoDecoder& d) {
  std::vector<std::pair<std::int64_t, std::uint64_t>> out;
  std::int64_t target = d.keyframe_index().keyframes.front();
  for (;;) {
    auto f = d.frame_at(target);
    EXPECT_TRUE(f.ok()) << f.error().to_string() << " (" << f.error().detail() << ") after " << out.size()
                        << " pictures";
    if (!f.ok() || !f->has_value()) break;
    out.emplace_back((*f)->pts, visible_hash(**f));
    target = (*f)->pts + 1;
  }
  return out;
}

std::uint64_t count_samples(audio::playback::AudioSource& s) {
  std::vector<float> buf(8192);
  std::uint64_t frames = 0;
  for (;;) {
    auto n = audio::playback::read_audio_samples(s, buf);
    EXPECT_TRUE(n.ok()) << n.error().to_string();
    if (!n.ok() || *n == 0) break;
    frames += *n;
  }
  return frames;
}

int lines_with(const vantrel_common::log::Capture& capture, const std::string& text) {
  int n = 0;
  for (const auto& l : capture.lines()) n += l.find(text) != std::string::npos;
  return n;
}

}  // namespace

TEST(MediaRobustness, EveryPictureTheFfmpegCommandDecodesComesOutInOrder) {
  // A transport stream searched by decoding time with one group of pictures
  // (a seek by the keyframe's presentation time lands after it and loses all
  // 90 pictures), several groups in 192-byte packets, MPEG-2, a copy with a
  // broken packet and an AVI whose headers lost their lengths.
  for (const std::string name : {"one_gop_bframes.ts", "gops_bframes.m2ts", "mpeg2_bframes.ts",
                                 "damaged_packets.mp4", "damaged_header.avi", "cut_faststart.mp4",
                                 "damaged_keyframe_header.avi"}) {
    SCOPED_TRACE(name);
    auto d = VideoDecoder::open(media(name), HwAccel::Software);
    ASSERT_TRUE(d.ok()) << d.error().to_string();
    const auto pictures = decode_in_order(*d);
    EXPECT_GE(pictures.size(), ffmpeg_counts(name).pictures);
    for (std::size_t i = 1; i < pictures.size(); ++i) ASSERT_LT(pictures[i - 1].first, pictures[i].first);
  }
}

// With frame threads a picture that fails near the end reports its damage when
// the decoder is flushed; the pictures still in the other threads come out
// all the same, whatever number of threads the machine gives.
TEST(MediaRobustness, APictureFailingAtTheCutLosesNoOtherPicture) {
  const std::string name = "cut_faststart.mp4";
  for (const char* threads : {"1", "2", "3", "4", "8"}) {
    SCOPED_TRACE(std::string(threads) + " decoding threads");
    DecodeThreadsEnv env(threads);
    auto d = VideoDecoder::open(media(name), HwAccel::Software);
    ASSERT_TRUE(d.ok()) << d.error().to_string();
    EXPECT_GE(decode_in_order(*d).size(), ffmpeg_counts(name).pictures);
  }
}

TEST(MediaRobustness, RandomSeeksInATransportStreamMatchDecodingInOrder) {
  for (const std::string name : {"one_gop_bframes.ts", "gops_bframes.m2ts", "mpeg2_bframes.ts"}) {
    SCOPED_TRACE(name);
    auto seq = VideoDecoder::open(media(name), HwAccel::Software);
    ASSERT_TRUE(seq.ok());
    const auto in_order = decode_in_order(*seq);
    ASSERT_FALSE(in_order.empty());
    const std::map<std::int64_t, std::uint64_t> all(in_order.begin(), in_order.end());
    auto d = VideoDecoder::open(media(name), HwAccel::Software);
    ASSERT_TRUE(d.ok());
    // Backwards from the end, then at random: every landing is the exact picture.
    std::vector<std::int64_t> targets;
    for (auto it = all.rbegin(); it != all.rend() && targets.size() < 12; ++it) targets.push_back(it->first);
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::size_t> pick(0, in_order.size() - 1);
    for (int i = 0; i < 30; ++i) targets.push_back(in_order[pick(rng)].first - (i % 2));
    for (std::int64_t t : targets) {
      auto f = d->frame_at(t);
      ASSERT_TRUE(f.ok()) << t << ": " << f.error().to_string();
      ASSERT_TRUE(f->has_value()) << "nothing at " << t;
      const auto expected = all.lower_bound(t);
      ASSERT_NE(expected, all.end());
      EXPECT_EQ((*f)->pts, expected->first) << "target " << t;
      EXPECT_EQ(visible_hash(**f), expected->second) << "target " << t;
    }
    // Every keyframe came out where it was sought: nothing was taken for damage.
    EXPECT_EQ(d->damaged_packets(), 0u);
  }
}

TEST(MediaRobustness, DamagedPacketsAreSkippedCountedAndLoggedOnce) {
  vantrel_common::log::Capture capture;
  const Counts expected = ffmpeg_counts("damaged_packets.mp4");
  {
    auto d = VideoDecoder::open(media("damaged_packets.mp4"), HwAccel::Software);
    ASSERT_TRUE(d.ok()) << d.error().to_string();
    EXPECT_GE(decode_in_order(*d).size(), expected.pictures);
    EXPECT_GE(d->damaged_packets(), 1u);
    EXPECT_EQ(lines_with(capture, "skipped damaged packets"), 0);  // logged when the decoder closes
  }
  EXPECT_EQ(lines_with(capture, "skipped damaged packets"), 1);
  {
    auto s = audio::playback::open_audio_source(media("damaged_packets.mp4"), 48000);
    ASSERT_TRUE(s.ok()) << s.error().to_string();
    EXPECT_GE(count_samples(*s), expected.samples);
    EXPECT_GE(s->damaged_packets(), 1u);
  }
  EXPECT_EQ(lines_with(capture, "skipped damaged packets"), 2);
  // Intact files say nothing.
  {
    auto d = VideoDecoder::open(media("one_gop_bframes.ts"), HwAccel::Software);
    ASSERT_TRUE(d.ok());
    decode_in_order(*d);
    EXPECT_EQ(d->damaged_packets(), 0u);
  }
  EXPECT_EQ(lines_with(capture, "skipped damaged packets"), 2);
}

TEST(MediaRobustness, AKeyframeBehindABrokenStreamHeaderComesOutReadInOrderAndSoughtTo) {
  // The header repeated before the keyframe at 59 is broken: the keyframe
  // decodes only with the header from before it.
  const std::string name = "damaged_keyframe_header.avi";
  std::vector<std::int64_t> expected;
  {
    std::ifstream in(media(name) + ".pts");
    for (std::int64_t pts; in >> pts;) expected.push_back(pts);
  }
  ASSERT_NE(std::find(expected.begin(), expected.end(), 59), expected.end());

  auto seq = VideoDecoder::open(media(name), HwAccel::Software);
  ASSERT_TRUE(seq.ok()) << seq.error().to_string();
  ASSERT_EQ(seq->keyframe_index().keyframes.size(), 2u);
  ASSERT_EQ(seq->keyframe_index().keyframes[1], 59);
  const auto in_order = decode_in_order(*seq);
  const std::map<std::int64_t, std::uint64_t> all(in_order.begin(), in_order.end());
  for (std::int64_t pts : expected) EXPECT_TRUE(all.count(pts)) << "picture " << pts << " lost read in order";

  // Each picture alone, from a fresh decoder (a seek to 59 lands on the broken
  // header), and from the picture before it.
  struct Case {
    std::int64_t from;  // decoded first; -1: nothing
    std::int64_t target;
  };
  for (const Case c : {Case{-1, 59}, Case{-1, 58}, Case{-1, 60}, Case{-1, 61}, Case{58, 59}, Case{30, 59},
                       Case{0, 59}, Case{59, 61}, Case{61, 59}, Case{90, 59}}) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.target);
    auto d = VideoDecoder::open(media(name), HwAccel::Software);
    ASSERT_TRUE(d.ok());
    if (c.from >= 0) {
      ASSERT_TRUE(d->frame_at(c.from).ok());
    }
    auto f = d->frame_at(c.target);
    ASSERT_TRUE(f.ok()) << f.error().to_string();
    ASSERT_TRUE(f->has_value());
    const auto want = all.lower_bound(c.target);
    ASSERT_NE(want, all.end());
    EXPECT_EQ((*f)->pts, want->first);
    EXPECT_EQ(visible_hash(**f), want->second);
  }

  // Sought to straight, the keyframe's own packet fails: that is damage, and said so.
  auto d = VideoDecoder::open(media(name), HwAccel::Software);
  ASSERT_TRUE(d.ok());
  ASSERT_TRUE(d->frame_at(59).ok());
  EXPECT_GE(d->damaged_packets(), 1u);
}

TEST(MediaRobustness, EverySampleTheFfmpegCommandDecodesComesOut) {
  struct Case {
    std::string name;
    std::uint32_t rate;  // the file's own, so that counts compare one to one
  };
  for (const Case& c : {Case{"one_gop_bframes.ts", 48000}, Case{"mpeg2_bframes.ts", 48000},
                        Case{"truncated_half.mp3", 44100}, Case{"damaged_header.avi", 44100}}) {
    SCOPED_TRACE(c.name);
    auto s = audio::playback::open_audio_source(media(c.name), c.rate);
    ASSERT_TRUE(s.ok()) << s.error().to_string();
    EXPECT_GE(count_samples(*s), ffmpeg_counts(c.name).samples);
  }
}

TEST(MediaRobustness, WaveformsOfDamagedAndCutOffFilesCoverWhatDecodes) {
  // One peak per 1024 samples: as many as the samples the ffmpeg command gets.
  for (const std::string name : {"damaged_packets.mp4", "truncated_half.mp3"}) {
    SCOPED_TRACE(name);
    auto peaks = audio::decode_peaks(media(name), [](std::uint32_t) { return std::uint64_t{1024}; });
    ASSERT_TRUE(peaks.ok()) << peaks.error().to_string();
    EXPECT_GE(peaks->peaks.size() * 1024 + 1024, ffmpeg_counts(name).samples);
    EXPECT_GT(*std::max_element(peaks->peaks.begin(), peaks->peaks.end()), 0.1f);
  }
}

TEST(MediaRobustness, LengthsComeFromWhatTheFileHolds) {
  // The AVI's headers say nothing of its length: it comes from its packets,
  // as long as the intact copy's.
  auto avi = probe_media(media("damaged_header.avi"));
  ASSERT_TRUE(avi.ok()) << avi.error().to_string();
  auto intact = probe_media(media("mpeg4.avi"));
  ASSERT_TRUE(intact.ok());
  EXPECT_EQ(avi->rate, (vantrel_models::Rational{25, 1}));
  EXPECT_EQ(avi->duration, intact->duration);
  EXPECT_GE(static_cast<std::uint64_t>(avi->duration), ffmpeg_counts("damaged_header.avi").pictures);
  // The cut MP3's header still announces 6 s; about 3 s decode.
  auto mp3 = probe_media(media("truncated_half.mp3"));
  ASSERT_TRUE(mp3.ok()) << mp3.error().to_string();
  const double decoded_ms = ffmpeg_counts("truncated_half.mp3").samples * 1000.0 / 44100.0;
  EXPECT_NEAR(static_cast<double>(mp3->duration), decoded_ms, 30.0);
  // The cut MP4's index still lists 4 s of pictures; 60% of the file holds fewer.
  auto cut = probe_media(media("cut_faststart.mp4"));
  ASSERT_TRUE(cut.ok()) << cut.error().to_string();
  const auto cut_pictures = static_cast<std::int64_t>(ffmpeg_counts("cut_faststart.mp4").pictures);
  EXPECT_LT(cut->duration, 100);
  EXPECT_GE(cut->duration, cut_pictures);
  EXPECT_LE(cut->duration, cut_pictures + 3);  // pictures whose data is only partly there
  // Intact files keep the length their container gives.
  auto ts = probe_media(media("one_gop_bframes.ts"));
  ASSERT_TRUE(ts.ok());
  EXPECT_EQ(ts->duration, 90);
  EXPECT_EQ(ts->rate, (vantrel_models::Rational{30, 1}));
}

TEST(MediaRobustness, NamesThatAreNotTextProbeDecodeAndPlay) {
  const std::string name = media("name-\xff\xfe.ts");
  auto p = probe_media(name);
  ASSERT_TRUE(p.ok()) << p.error().to_string();
  EXPECT_EQ(p->duration, 90);
  EXPECT_TRUE(p->has_audio);
  auto d = VideoDecoder::open(name, HwAccel::Software);
  ASSERT_TRUE(d.ok()) << d.error().to_string();
  EXPECT_EQ(decode_in_order(*d).size(), 90u);
  auto s = audio::playback::open_audio_source(name, 48000);
  ASSERT_TRUE(s.ok()) << s.error().to_string();
  EXPECT_GT(count_samples(*s), 48000u * 2);
  EXPECT_TRUE(extract_thumbnail(name, 64, 64).ok());
}

TEST(MediaRobustness, ThumbnailsAndFilmstripsOfTransportStreamsLandOnTheirKeyframes) {
  for (const std::string name : {"one_gop_bframes.ts", "gops_bframes.m2ts", "mpeg2_bframes.ts"}) {
    SCOPED_TRACE(name);
    auto poster = extract_thumbnail(media(name), 64, 64);
    ASSERT_TRUE(poster.ok()) << poster.error().to_string();
    // A dense strip from 0 decodes on without seeking; a single time far in
    // seeks. Both must show the same picture for that time.
    for (double t : {1.3, 2.5}) {
      std::vector<double> dense;
      for (int i = 0; i * 0.1 <= t + 1e-9; ++i) dense.push_back(i * 0.1);
      dense.back() = t;
      std::map<std::size_t, RgbaImage> in_order, alone;
      auto a = extract_strip(media(name), dense, 64, 64,
                             [&](std::size_t i, RgbaImage img) { in_order[i] = std::move(img); });
      ASSERT_TRUE(a.ok()) << a.error().to_string();
      auto b = extract_strip(media(name), {t}, 64, 64, [&](std::size_t i, RgbaImage img) { alone[i] = std::move(img); });
      ASSERT_TRUE(b.ok()) << b.error().to_string();
      ASSERT_EQ(in_order.size(), dense.size());
      ASSERT_EQ(alone.size(), 1u) << "no picture at " << t;
      EXPECT_EQ(alone[0].pixels, in_order[dense.size() - 1].pixels) << "time " << t;
    }
  }
}

TEST(MediaRobustness, SoundSeeksInATransportStreamLandOnTheirTarget) {
  // Sound packets of a transport stream are muxed around the pictures of their
  // time; a seek must still deliver the samples at the target, not later ones.
  const std::string name = media("gops_bframes.m2ts");
  auto whole = audio::playback::open_audio_source(name, 48000);
  ASSERT_TRUE(whole.ok());
  std::vector<float> all(48000 * 2 * 10);
  auto n = audio::playback::read_audio_samples(*whole, all);
  ASSERT_TRUE(n.ok());
  ASSERT_TRUE(whole->position().has_value());
  // Positions count from timestamp 0; the stream's sound starts later.
  const std::int64_t first = *whole->position() - static_cast<std::int64_t>(*n);
  auto s = audio::playback::open_audio_source(name, 48000);
  ASSERT_TRUE(s.ok());
  for (std::int64_t offset : {96000, 300000, 24000, 400000}) {
    const std::int64_t target = first + offset;
    SCOPED_TRACE(target);
    ASSERT_TRUE(audio::playback::seek_audio(*s, target).ok());
    ASSERT_TRUE(s->position().has_value());
    EXPECT_EQ(*s->position(), target);
    // Past the decoder's warm-up the samples are those of a read from the start.
    std::vector<float> got(4096 * 2);
    ASSERT_TRUE(audio::playback::read_audio_samples(*s, got).ok());
    double diff = 0;
    for (std::size_t i = 2048 * 2; i < got.size(); ++i) diff = std::max<double>(diff, std::abs(got[i] - all[offset * 2 + i]));
    EXPECT_LT(diff, 1e-3);
  }
}

TEST(MediaRobustness, OneIndexPerFileSharedUntilTheFileChanges) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(VANTREL_TEST_MEDIA_DIR) / "shared-index-test";
  fs::create_directories(dir);
  const fs::path growing = dir / "recording.m2ts";
  const fs::path full = media("gops_bframes.m2ts");
  // A recording caught half-way (whole 192-byte packets), then finished.
  const auto half = fs::file_size(full) / 2 / 192 * 192;
  {
    std::ifstream in(full, std::ios::binary);
    std::ofstream out(growing, std::ios::binary | std::ios::trunc);
    std::vector<char> bytes(half);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  auto first = shared_keyframe_index(growing.string());
  ASSERT_TRUE(first.ok()) << first.error().to_string();
  auto d = VideoDecoder::open(growing.string(), HwAccel::Software);
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d->shared_index().get(), first->get());  // the decoder read nothing again
  fs::copy_file(full, growing, fs::copy_options::overwrite_existing);
  auto later = shared_keyframe_index(growing.string());
  ASSERT_TRUE(later.ok());
  EXPECT_NE(later->get(), first->get());
  EXPECT_GT((*later)->keyframes.size(), (*first)->keyframes.size());
  EXPECT_GT((*later)->end_ticks, (*first)->end_ticks);
  fs::remove_all(dir);
}

// A VP9 file whose only keyframe is broken: on frame threads, as the editor
// decodes, pictures come out of it with gaps between them (on one thread
// none do). The thumbnail and the strip show pictures wherever the decoder
// gets them.
TEST(MediaRobustness, ThumbnailsAndStripsOfADamagedFileUseThePicturesThatDecode) {
  const DecodeThreadsEnv four("4");
  const std::string name = media("damaged_vp9.webm");
  auto d = VideoDecoder::open(name, HwAccel::Software);
  ASSERT_TRUE(d.ok()) << d.error().to_string();
  const auto pictures = decode_in_order(*d);
  ASSERT_FALSE(pictures.empty());
  EXPECT_GT(pictures.front().first, 0);  // the keyframe's own picture is lost

  // The poster: one thread gives no picture, so it comes from the frame
  // threads.
  auto one_thread = detail::extract_poster(name, 64, 64, detail::PictureThreads::One);
  ASSERT_TRUE(one_thread.ok()) << one_thread.error().to_string();
  EXPECT_FALSE(one_thread->has_value());
  auto poster = extract_thumbnail(name, 64, 64);
  ASSERT_TRUE(poster.ok()) << poster.error().to_string();
  EXPECT_EQ(poster->width, 64u);
  EXPECT_EQ(poster->height, 48u);
  // Nine tiles over the length, as the timeline asks, and one past the end:
  // every one is filled.
  std::vector<double> times;
  for (int i = 0; i < 9; ++i) times.push_back(i * 3.0 / 9);
  times.push_back(10.0);
  std::set<std::size_t> filled;
  ASSERT_TRUE(extract_strip(name, times, 64, 64, [&](std::size_t i, RgbaImage) { filled.insert(i); }).ok());
  EXPECT_EQ(filled.size(), times.size());
}

// A copy cut off early, whose index at the front still lists all 10 s: its
// data ends before the poster's time (1 s), and the poster is the picture that
// decodes nearest it, the last one, on one thread as anywhere.
TEST(MediaRobustness, APosterPastTheEndOfACutOffCopyIsThePictureNearestItsTime) {
  for (const std::string name : {"cut_5pct_faststart.mp4", "cut_8pct_faststart.mp4"}) {
    SCOPED_TRACE(name);
    auto d = VideoDecoder::open(media(name), HwAccel::Software);
    ASSERT_TRUE(d.ok()) << d.error().to_string();
    const auto pictures = decode_in_order(*d);
    ASSERT_GE(pictures.size(), ffmpeg_counts(name).pictures);
    const KeyframeIndex& index = d->keyframe_index();
    ASSERT_LT(static_cast<double>(pictures.back().first) * index.tb_num / index.tb_den, 1.0);
    auto last = d->picture_at(pictures.back().first);
    ASSERT_TRUE(last.ok() && *last);
    auto want = scale_to_rgba_fit(last->get(), 64, 64, d->display_geometry());
    ASSERT_TRUE(want.ok());

    auto one_thread = detail::extract_poster(media(name), 64, 64, detail::PictureThreads::One);
    ASSERT_TRUE(one_thread.ok()) << one_thread.error().to_string();
    ASSERT_TRUE(one_thread->has_value());
    EXPECT_TRUE((*one_thread)->pixels == want->pixels);
    auto poster = extract_thumbnail(media(name), 64, 64);
    ASSERT_TRUE(poster.ok()) << poster.error().to_string();
    EXPECT_EQ(poster->width, 64u);
    EXPECT_EQ(poster->height, 48u);
    EXPECT_TRUE(poster->pixels == want->pixels);
  }
}

// Where pictures are missing, a tile takes the decodable picture nearest its
// time: across the hole the nearer side; next to each other the later one, as
// everywhere else.
TEST(MediaRobustness, ATileInAHoleTakesTheNearestPicture) {
  const std::string name = media("hole_1s.mp4");
  auto d = VideoDecoder::open(name, HwAccel::Software);
  ASSERT_TRUE(d.ok()) << d.error().to_string();
  const auto pictures = decode_in_order(*d);
  const KeyframeIndex& index = d->keyframe_index();
  const double tick = static_cast<double>(index.tb_num) / index.tb_den;
  auto seconds = [&](std::int64_t pts) { return static_cast<double>(pts) * tick; };
  std::size_t hole = pictures.size();
  for (std::size_t i = 0; i + 1 < pictures.size() && hole == pictures.size(); ++i) {
    if (seconds(pictures[i + 1].first - pictures[i].first) > 0.5) hole = i;
  }
  ASSERT_LT(hole, pictures.size()) << "no hole";
  const std::int64_t before = pictures[hole].first, after = pictures[hole + 1].first;
  const double from = seconds(before), to = seconds(after);
  const std::int64_t third = pictures[3].first, fourth = pictures[4].first;
  struct Tile {
    const char* what;
    double time;
    std::int64_t want;
  } tiles[] = {
      {"in the hole, nearer the picture before it", from + 0.25 * (to - from), before},
      {"in the hole, nearer the picture after it", from + 0.75 * (to - from), after},
      {"between two neighbours, the one on screen", seconds(third) + 0.75 * seconds(fourth - third), third},
      {"a picture's own time", to, after},
      {"past the end", 10.0, pictures.back().first},
  };
  auto shown = [&](std::int64_t pts) {
    auto picture = d->picture_at(pts);
    EXPECT_TRUE(picture.ok() && *picture);
    auto image = scale_to_rgba_fit(picture->get(), 64, 64, d->display_geometry());
    EXPECT_TRUE(image.ok());
    return image->pixels;
  };
  std::vector<double> times;
  for (const Tile& t : tiles) times.push_back(t.time);
  std::map<std::size_t, std::vector<std::uint8_t>> got;
  auto strip = extract_strip(name, times, 64, 64, [&](std::size_t i, RgbaImage img) { got[i] = std::move(img.pixels); });
  ASSERT_TRUE(strip.ok()) << strip.error().to_string();
  for (std::size_t i = 0; i < std::size(tiles); ++i) {
    SCOPED_TRACE(tiles[i].what);
    ASSERT_TRUE(got.count(i)) << "no tile";
    EXPECT_TRUE(got[i] == shown(tiles[i].want)) << "not the picture at " << tiles[i].want;
  }
}

// Across a hole the nearer side holds however the strip reaches a tile:
// decoding on from the tile before, by a seek for a strip's first tile, or by
// a seek back for a later tile in a hole the strip has already decoded past.
// With B-frames an MP4's keyframe after the hole is decoded before the
// pictures ahead of it are shown, so a search by decoding time finds it for a
// time inside the hole; the wide hole lies further from its keyframes than the
// strip decodes on.
TEST(MediaRobustness, EveryTileInAHoleTakesTheNearerSideHoweverTheStripReachesIt) {
  for (const std::string name : {"hole_1s.mp4", "hole_1s_bframes.mp4", "hole_4s5_bframes.mp4"}) {
    SCOPED_TRACE(name);
    auto d = VideoDecoder::open(media(name), HwAccel::Software);
    ASSERT_TRUE(d.ok()) << d.error().to_string();
    const auto pictures = decode_in_order(*d);
    ASSERT_GT(pictures.size(), 2u);
    const KeyframeIndex& index = d->keyframe_index();
    const double tick = static_cast<double>(index.tb_num) / index.tb_den;
    auto seconds = [&](std::int64_t pts) { return static_cast<double>(pts - index.start_ticks) * tick; };
    // A tile every 0.1 s, never at a picture's own time. Where the pictures on
    // either side lie more than half a second apart the nearer one shows,
    // elsewhere the one on screen at the tile's time, the last before it. All of them in one
    // strip, and those in and near the hole each alone.
    std::vector<double> times;
    std::vector<std::int64_t> want;
    int in_hole = 0;
    double hole_from = 0, hole_to = 0;
    for (int k = 0; 0.05 + 0.1 * k < seconds(pictures.back().first); ++k) {
      const double t = 0.05 + 0.1 * k;
      std::size_t after = 0;
      while (seconds(pictures[after].first) < t) ++after;
      std::int64_t pick = pictures[after].first;
      if (after > 0) {
        const double from = seconds(pictures[after - 1].first), to = seconds(pictures[after].first);
        if (to - from > 0.5) {
          ++in_hole;
          hole_from = from;
          hole_to = to;
          if (t - from < to - t) pick = pictures[after - 1].first;
        } else {
          pick = pictures[after - 1].first;
        }
      }
      times.push_back(t);
      want.push_back(pick);
    }
    ASSERT_GE(in_hole, 9) << "no hole";
    std::map<std::int64_t, std::vector<std::uint8_t>> decoded;
    auto shown = [&](std::int64_t pts) -> const std::vector<std::uint8_t>& {
      auto& pixels = decoded[pts];
      if (pixels.empty()) {
        auto picture = d->picture_at(pts);
        EXPECT_TRUE(picture.ok() && *picture);
        auto image = scale_to_rgba_fit(picture->get(), 64, 64, d->display_geometry());
        EXPECT_TRUE(image.ok());
        pixels = std::move(image->pixels);
      }
      return pixels;
    };
    std::map<std::size_t, std::vector<std::uint8_t>> together;
    ASSERT_TRUE(extract_strip(media(name), times, 64, 64, [&](std::size_t i, RgbaImage img) {
                  together[i] = std::move(img.pixels);
                }).ok());
    for (std::size_t i = 0; i < times.size(); ++i) {
      EXPECT_TRUE(together[i] == shown(want[i])) << "in one strip, the tile at " << times[i] << " s";
      if (times[i] < hole_from - 0.3 || times[i] > hole_to + 0.3) continue;
      std::vector<std::uint8_t> alone;
      ASSERT_TRUE(extract_strip(media(name), {times[i]}, 64, 64, [&](std::size_t, RgbaImage img) {
                    alone = std::move(img.pixels);
                  }).ok());
      EXPECT_TRUE(alone == shown(want[i])) << "alone, the tile at " << times[i] << " s";
    }
  }
}
