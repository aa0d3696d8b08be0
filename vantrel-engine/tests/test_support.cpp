#include "test_support.hpp"

#include <vantrel_models/persist.hpp>

namespace vantrel_engine::testing {

Session::Session(EngineOptions options) : engine(std::move(options)) {
  vm::Project project = vm::Project::new_("session", 24, 1);
  vm::MediaSource source;
  source.id = vm::MediaId::next();
  source.path = "/media/clip.mp4";
  source.width = 1920;
  source.height = 1080;
  source.frame_rate = rate();
  source.duration = at(2400);
  source.has_audio = true;
  media = project.insert_media(source);
  engine.replace_project(std::move(project));

  auto track = [&](vm::TrackKind kind, const char* name) {
    return apply_ok(engine, Action::AddTrack{kind, name, std::nullopt})
        .as<ActionOutcome::Edited>()
        .change.as<TimelineChange::CreatedTrack>()
        .track;
  };
  video = track(vm::TrackKind::Video, "V1");
  audio = track(vm::TrackKind::Audio, "A1");
  text = track(vm::TrackKind::Text, "T1");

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
  static const vm::Clip missing{};
  return found ? *found : missing;
}

ActionOutcome apply_ok(Engine& engine, Action action) {
  auto result = engine.apply(std::move(action));
  if (!result) {
    ADD_FAILURE() << "action failed: " << result.error().to_string();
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

}  // namespace vantrel_engine::testing
