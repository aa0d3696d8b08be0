/*
 * Mixes the sound of an export one block at a time. Planning turns the project into entries, one
 * per span at the export rate. Rendering clears the caller's stereo buffer, adds each span that
 * overlaps the block and then finishes the sum. Open sources, shared renderings and end marks stay
 * in the plan between calls, so the blocks of one export must go through the same plan.
 */
#include <vantrel_engine/export_audio.hpp>

#include <algorithm>
#include <string>

namespace vantrel_engine::export_audio {

namespace vm = vantrel_models;
namespace va = vantrel_audio;
using vantrel_common::Err;

namespace {

EngineError export_failure(const char* context, const std::filesystem::path& path, const std::string& e) {
  return EngineError::Export{std::string(context) + " " + path.string() + ": " + e};
}

}  // namespace

std::optional<ExportAudioPlan> plan_export_audio(const vm::Project& project, std::shared_ptr<va::SpanMedia> media,
                                                 const std::set<vm::MediaId>& left_out) {
  ExportAudioPlan plan;
  for (va::Span& span : va::spans_at(va::plan_sound(project, left_out), kExportRate)) {
    plan.entries.push_back(ExportAudioEntry{std::move(span), nullptr, std::nullopt, false});
  }
  // A project without spans gives no plan, which is not an error.
  if (plan.entries.empty()) return std::nullopt;
  plan.media = media ? std::move(media) : va::decoder_media();
  return plan;
}

EngineResult<void> render_export_audio(ExportAudioPlan& plan, int64_t first_frame, std::span<float> buffer) {
  std::fill(buffer.begin(), buffer.end(), 0.0f);
  const int64_t b0 = first_frame;
  // Two floats make one frame: 2048 floats from frame 48000 cover frames 48000 up to, not
  // including, 49024.
  const int64_t b1 = b0 + static_cast<int64_t>(buffer.size() / 2);
  for (ExportAudioEntry& e : plan.entries) {
    const va::Span& s = e.span;
    // Both ranges are half open, so a span that ends at b0 or starts at b1 adds nothing.
    if (e.exhausted || !(s.start < b1 && s.end > b0)) continue;

    if (s.whole) {
      // Parts cut from one whole share its rendering.
      for (const ExportAudioEntry& other : plan.entries) {
        if (e.rendered) break;
        if (&other != &e && other.rendered && other.span.whole && *other.span.whole == *s.whole) e.rendered = other.rendered;
      }
      if (!e.rendered) {
        auto r = plan.media->render_span(*s.whole, kExportRate);
        if (!r) {
          return Err<EngineError>{export_failure(
              s.whole->retimed ? "render varispeed audio" : "render denoised audio", s.path, r.error())};
        }
        e.rendered = std::move(r).value();
      }
      va::add_rendered(s, *e.rendered, b0, buffer);
      continue;
    }

    if (!e.source) {
      auto opened = plan.media->open(s.path, kExportRate);
      if (!opened) return Err<EngineError>{export_failure("open audio source", s.path, opened.error())};
      e.source = std::move(opened).value();
    }
    auto ended = va::add_streamed(s, *e.source, plan.scratch, b0, buffer);
    if (!ended) {
      const bool seek = ended.error().stage == va::StreamFailure::Stage::Seek;
      return Err<EngineError>{
          export_failure(seek ? "seek audio source" : "decode audio source", s.path, ended.error().message)};
    }
    // Later calls with this plan skip the entry, even for an earlier block.
    if (*ended) e.exhausted = true;
  }
  va::finish_block(buffer);
  return {};
}

}  // namespace vantrel_engine::export_audio
