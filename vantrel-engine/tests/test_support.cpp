/*
 * Builds the editing session and the helpers that the engine tests share. Session installs a
 * one-media project in its engine, then adds tracks and clips through apply_ok, so its setup takes
 * the same action path that tests use. The ids it stores come from the outcomes of those actions,
 * which is why tracks precede clips. Separately, for_each_picture decodes a video file and hands
 * its frames to a callback.
 */
#include "test_support.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <vantrel_models/persist.hpp>

namespace vantrel_engine::testing {

vm::Project project_with_media(const char* name, vm::MediaId& media) {
  vm::Project project = vm::Project::new_(name, 24, 1);
  vm::MediaSource source;
  source.id = vm::MediaId::next();
  source.path = "/media/clip.mp4";
  source.width = 1920;
  source.height = 1080;
  source.frame_rate = rate();
  // 2400 ticks at 24 per second make the 100 seconds; the furthest clip range Session takes,
  // [300,348), lies well inside.
  source.duration = at(2400);
  source.has_audio = true;
  media = project.insert_media(source);
  return project;
}

Session::Session(EngineOptions options) : engine(std::move(options)) {
  // Also fills the `media` member, which the clip actions below refer to.
  engine.replace_project(project_with_media("session", media));

  auto track = [&](vm::TrackKind kind, const char* name) {
    return apply_ok(engine, Action::AddTrack{kind, name, std::nullopt})
        .as<ActionOutcome::Edited>()
        .change.as<TimelineChange::CreatedTrack>()
        .track;
  };
  video = track(vm::TrackKind::Video, "V1");
  audio = track(vm::TrackKind::Audio, "A1");
  text = track(vm::TrackKind::Text, "T1");

  // `source_start` counts in the media and `start` on the timeline; both run at 24/1, so b shows
  // source ticks [100,148) at timeline ticks [48,96).
  auto media_clip = [&](vm::TrackId on, int64_t source_start, int64_t start, int64_t duration) {
    return apply_ok(engine, Action::AddClip{on, media, span(source_start, duration), at(start)})
        .as<ActionOutcome::Edited>()
        .change.as<TimelineChange::Created>()
        .clip;
  };
  a = media_clip(video, 0, 0, 48);
  b = media_clip(video, 100, 48, 48);
  c = media_clip(video, 300, 120, 48);
  sound = media_clip(audio, 0, 0, 96);
  title = apply_ok(engine, Action::AddGenerated{text_generator("Hello"), text, span(0, 48)})
              .as<ActionOutcome::Edited>()
              .change.as<TimelineChange::Created>()
              .clip;
}

const vm::Clip& Session::clip(vm::ClipId id) const {
  const vm::Clip* found = engine.project().clip(id);
  EXPECT_NE(found, nullptr) << id.display();
  // Static, so the returned reference outlives the call when the id is unknown.
  static const vm::Clip missing{};
  return found ? *found : missing;
}

ActionOutcome apply_ok(Engine& engine, Action action) {
  auto result = engine.apply(std::move(action));
  if (!result) {
    ADD_FAILURE() << "action failed: " << result.error().to_string();
    // The failure is recorded without stopping the test, so a placeholder outcome is still
    // returned.
    return ActionOutcome::Saved{};
  }
  return std::move(result).value();
}

std::string apply_error(Engine& engine, Action action) {
  auto result = engine.apply(std::move(action));
  if (result) {
    ADD_FAILURE() << "action succeeded: " << result.value().debug_string();
    return {};
  }
  return result.error().to_string();
}

vm::Generator text_generator(std::string content) {
  return vm::Generator::Text{std::move(content), vm::TextStyle{}};
}

std::string saved_text(const Engine& engine) { return vm::persist::project_to_text(engine.project()); }

bool for_each_picture(const std::filesystem::path& file, const std::function<void(const AVFrame&)>& picture) {
  AVFormatContext* fmt = nullptr;
  if (avformat_open_input(&fmt, file.c_str(), nullptr, nullptr) < 0) return false;
  avformat_find_stream_info(fmt, nullptr);
  const int vidx = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const AVCodec* dec = vidx >= 0 ? avcodec_find_decoder(fmt->streams[vidx]->codecpar->codec_id) : nullptr;
  if (!dec) {
    avformat_close_input(&fmt);
    return false;
  }
  AVCodecContext* ctx = avcodec_alloc_context3(dec);
  avcodec_parameters_to_context(ctx, fmt->streams[vidx]->codecpar);
  avcodec_open2(ctx, dec, nullptr);
  AVPacket* pkt = av_packet_alloc();
  AVFrame* f = av_frame_alloc();
  // One packet may yield no frame or several. `f` is reused for each, so a callback must copy
  // whatever it keeps.
  auto drain = [&] {
    while (avcodec_receive_frame(ctx, f) == 0) picture(*f);
  };
  while (av_read_frame(fmt, pkt) >= 0) {
    if (pkt->stream_index == vidx) {
      avcodec_send_packet(ctx, pkt);
      drain();
    }
    av_packet_unref(pkt);
  }
  // A null packet starts draining: frames the decoder still holds back come out, without which the
  // last pictures could be missing.
  avcodec_send_packet(ctx, nullptr);
  drain();
  av_frame_free(&f);
  av_packet_free(&pkt);
  avcodec_free_context(&ctx);
  avformat_close_input(&fmt);
  return true;
}

}  // namespace vantrel_engine::testing
