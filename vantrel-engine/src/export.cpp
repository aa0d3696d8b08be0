#include "vantrel_engine/export.hpp"

#include <cmath>
#include <limits>
#include <system_error>

#include <vantrel_common/log.hpp>
#include <vantrel_common/temp_file.hpp>
#include <vantrel_engine/export_audio.hpp>

namespace vantrel_engine::export_ {

namespace vm = vantrel_models;
namespace vc = vantrel_compositor;
namespace fs = std::filesystem;
using vantrel_common::Err;
using vantrel_encoder::EncoderSettings;
using vantrel_encoder::Exporter;
using vantrel_encoder::ExportStats;

namespace {
constexpr const char* kTarget = "vantrel_engine::export";
using i128 = __int128;

Err<EngineError> export_error(std::string text) { return engine_error(EngineError::Export{std::move(text)}); }
Err<EngineError> encoder_error(vantrel_encoder::ExportError e) { return engine_error(EngineError(std::move(e))); }

struct Timing {
  std::int64_t duration = 0;  // D, timeline ticks
  std::int64_t tl_num = 1, tl_den = 1, out_num = 1, out_den = 1;
  std::uint64_t frames = 0;   // N
};

Timing timing_of(const vm::Project& project, const EncoderSettings& s) {
  Timing t;
  t.duration = project.timeline.duration().value;
  t.tl_num = project.timeline.frame_rate.num;
  t.tl_den = project.timeline.frame_rate.den;
  t.out_num = s.fps_num;
  t.out_den = s.fps_den;
  const i128 num = static_cast<i128>(t.duration) * t.tl_den * t.out_num;
  const i128 den = static_cast<i128>(t.tl_num) * t.out_den;
  const i128 n = (num + den - 1) / den;
  t.frames = n > static_cast<i128>(std::numeric_limits<std::uint64_t>::max()) ? std::numeric_limits<std::uint64_t>::max()
                                                                                : static_cast<std::uint64_t>(n);
  return t;
}

bool any_keyframed_transform(const vm::Project& project) {
  for (const vm::TrackId id : project.timeline.order) {
    const vm::Track* track = project.timeline.track(id);
    if (!track) continue;
    for (const auto& [cid, c] : track->clips_iter()) {
      const auto& tr = c.transform;
      if (!tr.position.is_constant() || !tr.anchor_point.is_constant() || !tr.scale.is_constant() ||
          !tr.rotation.is_constant() || !tr.opacity.is_constant()) {
        return true;
      }
    }
  }
  return false;
}

// Refuses a destination that would overwrite one of the project's own media.
EngineResult<void> check_destination(const vm::Project& project, const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return {};
  for (const auto& [id, media] : project.media_iter()) {
    std::error_code e2;
    if (fs::equivalent(path, media.path, e2)) {
      return export_error("the destination is one of the project's media files: " + path.string());
    }
  }
  return {};
}

}  // namespace

EngineResult<EncoderSettings> export_encoder_settings(const vm::Project& project, const ExportOptions& options) {
  const auto [w, h] = composite::composite_canvas_size(project);
  const vm::Rational tl = project.timeline.frame_rate;
  if (tl.num < 1 || tl.den < 1) return export_error("invalid timeline frame rate");
  std::int32_t num = tl.num, den = tl.den;
  if (options.frame_rate_override) std::tie(num, den) = *options.frame_rate_override;
  if (num < 1 || den < 1) return export_error("invalid export frame rate");

  std::uint64_t width, height;
  if (options.target_height) {
    height = std::max<std::uint64_t>(*options.target_height, 2);
    width = (w != 0 && h != 0) ? static_cast<std::uint64_t>(w) * height / h : w;
    width = std::max<std::uint64_t>(width, 2);
  } else {
    width = std::max<std::uint64_t>(w, 2);
    height = std::max<std::uint64_t>(h, 2);
  }
  width -= width % 2;
  height -= height % 2;
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint32_t>::max() - 1;
  width = std::min(width, kMax);
  height = std::min(height, kMax);

  EncoderSettings s;
  s.width = static_cast<std::uint32_t>(width);
  s.height = static_cast<std::uint32_t>(height);
  s.fps_num = num;
  s.fps_den = den;
  const double bits = static_cast<double>(s.width) * static_cast<double>(s.height) *
                      (static_cast<double>(num) / static_cast<double>(den)) * 0.15;
  std::uint64_t rate;
  if (!(bits > 0)) rate = 0;
  else if (bits >= 18446744073709551615.0) rate = std::numeric_limits<std::uint64_t>::max();
  else rate = static_cast<std::uint64_t>(bits);
  s.bit_rate = rate <= 2'000'000 ? 2'000'000 : rate;
  s.crf = options.crf.value_or(18);
  s.prefer_hardware = true;
  // The pictures are converted at the canvas size; the tag follows that matrix
  // even when the encoder scales them to another size.
  s.colour_matrix = vc::compositor::default_color_matrix(w, h) == vc::ColorMatrix::Bt709
                        ? vantrel_encoder::ColourMatrix::Bt709
                        : vantrel_encoder::ColourMatrix::Bt601;
  return s;
}

EngineResult<ExportStats> plan_export(const vm::Project& project, const fs::path& path, const ExportOptions& options) {
  if (project.timeline.duration().value < 1) return export_error("timeline has no content to export");
  auto settings = export_encoder_settings(project, options);
  if (!settings) return Err{std::move(settings).error()};
  if (auto r = check_destination(project, path); !r) return Err{std::move(r).error()};
  const Timing t = timing_of(project, *settings);
  return ExportStats{t.frames, settings->width, settings->height};
}

EngineResult<ExportStats> run_export(const vm::Project& project, DecoderPool& pool, const preview::GpuSide& gpu,
                                     const fs::path& path, bool cpu_yuv, const ExportOptions& options,
                                     const ProgressCallback& progress) {
  if (project.timeline.duration().value < 1) return export_error("timeline has no content to export");
  auto plan = export_audio::plan_export_audio(project);
  auto settings_r = export_encoder_settings(project, options);
  if (!settings_r) return Err{std::move(settings_r).error()};
  EncoderSettings settings = std::move(settings_r).value();
  if (plan) settings.audio_sample_rate = export_audio::kExportRate;
  if (auto r = check_destination(project, path); !r) return Err{std::move(r).error()};
  const Timing T = timing_of(project, settings);

  // The encoder writes a locked temporary file beside the destination (its
  // extension kept, so the container is the same); ones that crashed exports
  // left in this folder go first.
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  vantrel_common::temp_file::remove_stale(folder);
  std::error_code temp_ec;
  auto temp = vantrel_common::temp_file::TempFile::create_beside(path, temp_ec, path.extension().string());
  // Failing to make the file is failing to open the output, as the encoder
  // would have reported it (its codes are negated errno values).
  if (temp_ec) return encoder_error(vantrel_encoder::ExportError::open(-temp_ec.value()));
  auto opened = Exporter::open(temp.path(), settings);
  if (!opened) return encoder_error(std::move(opened).error());
  Exporter exporter = std::move(opened).value();
  VLOG_INFO(kTarget, "exporting timeline", {"frames", T.frames}, {"width", settings.width},
            {"height", settings.height}, {"fps_num", settings.fps_num}, {"fps_den", settings.fps_den},
            {"crf", static_cast<unsigned>(settings.crf)}, {"audio", plan.has_value()}, {"path", path.string()});
  if (!progress(0, T.frames)) return engine_error(EngineError::ExportCancelled{});

  const bool animated = any_keyframed_transform(project);
  generator_raster::TextContext text;
  std::optional<std::pair<std::int64_t, float>> cached_at;
  preview::YuvFrame cached;
  std::vector<float> span;
  std::int64_t produced = 0;
  const i128 step_num = static_cast<i128>(T.tl_num) * T.out_den;  // ticks per output frame, times tl_den*out_num
  const i128 step_den = static_cast<i128>(T.tl_den) * T.out_num;

  composite::CompositeInputs in;
  in.decoder_pool = &pool;
  in.text_context = &text;
  in.cpu_yuv = cpu_yuv;

  for (std::uint64_t i = 0; i < T.frames;) {
    const i128 pos = static_cast<i128>(i) * step_num;
    const std::int64_t t = static_cast<std::int64_t>(std::min<i128>(T.duration - 1, pos / step_den));
    float f = 0.0f;
    if (animated) {
      const i128 rem = pos - static_cast<i128>(t) * step_den;
      f = static_cast<float>(static_cast<double>(rem) / static_cast<double>(step_den));
    }
    if (!cached_at || cached_at->first != t || cached_at->second != f) {
      in.sub_tick = f;
      auto frame = preview::composite_export_frame(project, in, gpu, vm::RationalTime{t, project.timeline.frame_rate});
      if (!frame) return Err{std::move(frame).error()};
      cached = std::move(frame).value();
      cached_at = {t, f};
    }
    if (auto r = exporter.push_frame(cached.width, cached.height, cached.y, cached.u, cached.v); !r) {
      return encoder_error(std::move(r).error());
    }
    ++i;
    if (plan) {
      const i128 e128 = static_cast<i128>(i) * export_audio::kExportRate * T.out_den / T.out_num;
      const std::int64_t E = e128 > std::numeric_limits<std::int64_t>::max() ? std::numeric_limits<std::int64_t>::max()
                                                                             : static_cast<std::int64_t>(e128);
      const std::int64_t n = std::max<std::int64_t>(0, E - produced);
      span.assign(2 * static_cast<std::size_t>(n), 0.0f);
      if (auto r = export_audio::render_export_audio(*plan, produced, span); !r) return Err{std::move(r).error()};
      if (auto r = exporter.push_audio(span); !r) return encoder_error(std::move(r).error());
      produced = E;
    }
    if (!progress(i, T.frames)) return engine_error(EngineError::ExportCancelled{});
  }
  auto stats = Exporter::finish(std::move(exporter));
  if (!stats) return encoder_error(std::move(stats).error());
  if (const std::error_code ec = temp.commit(path, vantrel_common::temp_file::new_file_mode())) {
    return engine_error(EngineError::Io::from(ec));
  }
  return std::move(stats).value();
}

EngineResult<ExportStats> export_project(const vm::Project& project, const fs::path& path, bool cpu_yuv,
                                         const ExportOptions& options, const ProgressCallback& progress) {
  auto gpu = vc::gpu::GpuContext::create();
  if (!gpu) return export_error(gpu.error().to_string());
  auto compositor = vc::Compositor::create(*gpu);
  if (!compositor) return export_error(compositor.error().to_string());
  DecoderPool pool = DecoderPool::with_hw_accel(vantrel_decoder::video::HwAccel::Auto);
  return run_export(project, pool, preview::GpuSide{&*gpu, &*compositor}, path, cpu_yuv, options, progress);
}

}  // namespace vantrel_engine::export_
