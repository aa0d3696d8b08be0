/*
 * Turns each editor call into a `WorkerCommand` and puts it on the worker's channel, so an edit
 * leaves here as a message and its result does not come back through the call. Every override ends
 * in one private `send`, which stamps the command with the shown session, a running number, the
 * placements passed along and whether it counts as the user's own. Edits that depend on where
 * clips sit first ask `ShownPlacements` what the window shows. Some edits afterwards tell
 * `AppState` to drop what was sent for a clip, or for no named clip. The free functions at the end
 * build the two lookups over a `Session` and the command object itself.
 */
#include "vantrel_ui/bridge/handlers/worker_commands.hpp"

#include <QPointer>

#include "vantrel_ui/globals/app.hpp"
#include "vantrel_ui/globals/session.hpp"
#include "vantrel_ui/timeline/rows.hpp"

#include <algorithm>

namespace vantrel_ui::handlers {

namespace {

namespace pw = preview_worker;
namespace vm = vantrel_models;
using WC = pw::WorkerCommand;

// Filled by position, so the order here has to follow the field order of `pw::ClipTransform`;
// swapped values would still compile if the fields share a type.
pw::ClipTransform flat(const vm::TransformSample& t) {
  return pw::ClipTransform{t.position_x, t.position_y, t.anchor_x, t.anchor_y, t.scale, t.rotation, t.opacity};
}

// String arguments come in by value and are moved into the command. Whatever else needs an id,
// such as a placement lookup or a `QString` for the app, has to be taken in an earlier statement,
// because after the move the string no longer holds a usable value.
class WorkerCommands final : public EditorCommands {
 public:
  WorkerCommands(vantrel_common::Sender<WC> sender, ShownSession session, AppState* app, ShownPlacements placements)
      : sender_(std::move(sender)), session_(std::move(session)), app_(app), placements_(std::move(placements)) {}

  void request_frame(std::int64_t tick) override { send(WC::RequestFrame{tick}); }
  void drop_media(std::string media_id, std::string track_id, std::int64_t start, std::int64_t row,
                  bool insert) override {
    // `start` goes before `row` here, while `MoveClip` takes `row` before `start`. Both are 64-bit
    // integers, so the compiler would not notice a swap.
    send(WC::DropMedia{std::move(media_id), std::move(track_id), start, row, insert});
  }
  void drop_generator(std::string track_id, vm::Generator content, std::int64_t start, std::int64_t duration,
                      std::int64_t row) override {
    send(WC::DropGenerator{std::move(content), std::move(track_id), start, duration, row});
  }
  void move_clip(std::string clip_id, std::string track_id, std::int64_t row, std::int64_t start,
                 bool insert) override {
    // Looked up in its own statement because the order in which call arguments are evaluated is
    // not fixed: inside the `send` call, `clip_id` could already have been moved from.
    auto placed = placed_as_shown({clip_id});
    send(WC::MoveClip{std::move(clip_id), std::move(track_id), row, start, insert}, std::move(placed));
  }
  void move_clip_group(std::vector<MoveEntry> moves) override {
    WC::MoveClipGroup c;
    std::vector<std::string> ids;
    // The entries are bound by reference so their strings can be moved out of `moves`, which this
    // method owns. The id is copied to `ids` first, as the next line empties it into the command.
    // Two entries for one clip give two moves, but the lookup from `shown_placements` lists that
    // clip once.
    for (auto& [clip, track, start] : moves) {
      ids.push_back(clip);
      c.moves.push_back({std::move(clip), std::move(track), start});
    }
    send(std::move(c), placed_as_shown(ids));
  }
  void trim_clip(std::string clip_id, std::int64_t start, std::int64_t duration) override {
    // With linkage the worker trims the partners by the same amount, within
    // the room the window saw them have.
    auto placed = placed_as_shown({clip_id}, linkage_);
    send(WC::TrimClip{std::move(clip_id), start, duration}, std::move(placed));
  }
  void delete_clips(std::vector<std::string> ids) override { send(WC::DeleteClips{std::move(ids)}); }
  void split_clip(std::string clip_id, std::int64_t tick) override { send(WC::SplitClip{std::move(clip_id), tick}); }
  void copy(std::vector<std::string> ids) override { send(WC::Copy{std::move(ids)}); }
  void paste(std::int64_t tick) override { send(WC::Paste{tick}); }
  void duplicate(std::vector<std::string> ids) override { send(WC::Duplicate{std::move(ids)}); }
  void unlink(std::vector<std::string> ids) override { send(WC::Unlink{std::move(ids)}); }
  // What the worker makes of these from its own project, the panes cannot
  // tell: what they sent no longer says what the project will hold.
  void undo() override {
    send(WC::Undo{});
    // The empty `QString` stands in for a clip id, as an undo or redo is given none to name.
    if (app_) app_->drop_sent_for(QString());
  }
  void redo() override {
    send(WC::Redo{});
    if (app_) app_->drop_sent_for(QString());
  }
  void set_magnet(bool on) override { send(WC::SetMagnet{on}); }
  void set_linkage(bool on) override {
    // Kept here as well as sent, because `trim_clip` reads it to decide whether the linked
    // partners' placements go along. It changes at once, without waiting for the worker.
    linkage_ = on;
    send(WC::SetLinkage{on});
  }
  void set_track_flag(std::string track_id, bool value, std::uint8_t code) override {
    // The flag is chosen by number, so the codes callers pass have to agree with the values of
    // `pw::TrackFlag`. The command takes the flag before the value, the reverse of this method's
    // parameters.
    send(WC::SetTrackFlag{std::move(track_id), static_cast<pw::TrackFlag>(code), value});
  }
  void add_marker(std::string label, std::string colour, std::int64_t tick) override {
    send(WC::AddMarker{std::move(label), std::move(colour), tick});
  }
  void remove_marker(std::string id) override { send(WC::RemoveMarker{std::move(id)}); }
  void set_canvas(std::uint32_t aspect, std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
    send(WC::SetCanvas{aspect, {r, g, b}});
  }
  void preview_transform(std::string clip_id, std::int64_t tick, vm::TransformSample t) override {
    send(WC::PreviewTransform{std::move(clip_id), flat(t), tick});
  }
  void set_transform(std::string clip_id, std::int64_t tick, vm::TransformSample t) override {
    send(WC::SetTransform{std::move(clip_id), flat(t), tick});
  }
  void clear_transform_preview(std::int64_t tick) override { send(WC::ClearTransformPreview{tick}); }
  void set_generator(std::string clip_id, vm::Generator content) override {
    send(WC::SetGenerator{std::move(clip_id), std::move(content)});
  }
  void preview_generator(std::string clip_id, vm::Generator content, std::int64_t tick) override {
    send(WC::PreviewGenerator{std::move(clip_id), std::move(content), tick});
  }
  void clear_generator_preview(std::int64_t tick) override { send(WC::ClearGeneratorPreview{tick}); }
  void set_shape_size(std::string clip_id, float w, float h) override {
    send(WC::SetShapeSize{std::move(clip_id), w, h});
  }
  void preview_shape_size(std::string clip_id, float w, float h, std::int64_t tick) override {
    send(WC::PreviewShapeSize{std::move(clip_id), w, h, tick});
  }
  void set_clip_speed(std::string clip_id, std::int32_t num, std::int32_t den, bool reversed) override {
    send(WC::SetClipSpeed{std::move(clip_id), num, den, reversed});
  }
  void set_clip_pitch(std::string clip_id, bool preserve) override {
    send(WC::SetClipPitch{std::move(clip_id), preserve});
  }
  void set_denoise(std::string clip_id, bool denoise) override { send(WC::SetDenoise{std::move(clip_id), denoise}); }
  void set_speed_curve(std::string clip_id, std::optional<vm::ScalarParam> curve) override {
    WC::SetSpeedCurve c{std::move(clip_id), std::nullopt};
    // `points` stays empty both when no curve is given and when the curve has no keyframes, so the
    // worker gets the same command in either case.
    if (curve && curve->keyframes()) c.points = *curve->keyframes();
    send(std::move(c));
  }
  void set_speed_curve_point(std::string clip_id, std::uint32_t index, float value) override {
    send(WC::SetSpeedCurvePoint{std::move(clip_id), index, value});
  }
  void set_clip_audio(std::string clip_id, std::optional<float> volume, float in, float out) override {
    send(WC::SetClipAudio{std::move(clip_id), volume, in, out});
  }
  void duck_under_voice(std::string music_id) override {
    // The id is copied out before the move below, so that the app can still be told which clip's
    // sent values to drop once the command has gone.
    const QString id = QString::fromStdString(music_id);
    send(WC::DuckUnderVoice{std::move(music_id)});
    if (app_) app_->drop_sent_for(id);
  }
  void detect_beats(std::string clip_id) override { send(WC::DetectBeats{std::move(clip_id)}); }
  void clear_beats(std::string clip_id) override { send(WC::ClearBeats{std::move(clip_id)}); }
  void set_clip_crop(std::string clip_id, vm::CropRect r, bool flip_h, bool flip_v) override {
    send(WC::SetClipCrop{std::move(clip_id), r.x, r.y, r.w, r.h, flip_h, flip_v});
  }
  void fit_fill(std::string clip_id, bool fill, std::int64_t tick) override {
    const QString id = QString::fromStdString(clip_id);
    send(WC::FitFill{std::move(clip_id), fill, tick});
    if (app_) app_->drop_sent_for(id);
  }
  void set_param_keyframe(std::string clip_id, vm::ClipParam param, std::int64_t tick, vm::ParamValue value,
                          vm::Easing easing) override {
    send(WC::SetParamKeyframe{std::move(clip_id), param, tick, value, easing});
  }
  void remove_param_keyframe(std::string clip_id, vm::ClipParam param, std::int64_t tick) override {
    const QString id = QString::fromStdString(clip_id);
    send(WC::RemoveParamKeyframe{std::move(clip_id), param, tick});
    if (app_) app_->drop_sent_for(id);
  }
  void retime_keyframes(std::string clip_id, std::int64_t from, std::int64_t to) override {
    const QString id = QString::fromStdString(clip_id);
    // Both the placement and the `QString` are taken while `clip_id` is intact; only then is it
    // moved into the command.
    auto placed = placed_as_shown({clip_id});
    send(WC::RetimeKeyframes{std::move(clip_id), from, to}, std::move(placed));
    if (app_) app_->drop_sent_for(id);
  }
  void remove_keyframes(std::string clip_id, std::int64_t tick) override {
    const QString id = QString::fromStdString(clip_id);
    auto placed = placed_as_shown({clip_id});
    send(WC::RemoveKeyframes{std::move(clip_id), tick}, std::move(placed));
    if (app_) app_->drop_sent_for(id);
  }
  void add_effect(std::string clip_id, std::string effect_id) override {
    send(WC::AddEffect{std::move(clip_id), std::move(effect_id)});
  }
  void remove_effect(std::string clip_id, std::uint32_t index, std::string effect_id) override {
    send(WC::RemoveEffect{std::move(clip_id), index, std::move(effect_id)});
  }
  void set_effect_param(std::string clip_id, std::uint32_t index, std::string effect_id, std::string param,
                        float value) override {
    // The effect's id comes last in the command, although it comes before `param` in this method.
    // Both are strings, so the order needs care.
    send(WC::SetEffectParam{std::move(clip_id), index, std::move(param), value, std::move(effect_id)});
  }
  void add_transition(std::string clip_id, std::string transition_id) override {
    send(WC::AddTransition{std::move(clip_id), std::move(transition_id)});
  }
  void remove_transition(std::string clip_id) override { send(WC::RemoveTransition{std::move(clip_id)}); }
  void set_transition_duration(std::string clip_id, std::int64_t duration) override {
    send(WC::SetTransitionDuration{std::move(clip_id), duration});
  }
  void new_session(bool if_saved) override { send(WC::NewSession{if_saved}); }
  void autosave() override { send(WC::Autosave{}); }
  // The fields of `Autosave` are given by position: the callback first, none here, then the flag
  // this call sets. `keep_left_work` leaves that one false and sets the one after it.
  void let_unsaved_work_go() override { send(WC::Autosave{nullptr, true}); }
  void keep_left_work() override { send(WC::Autosave{nullptr, false, true}); }
  void autosave_then(std::function<void(const autosave::Outcome&)> done) override {
    // Told once, by the worker or, when it has ended and takes nothing,
    // here: what waits for the answer is never left waiting.
    auto once = std::make_shared<std::function<void(const autosave::Outcome&)>>(std::move(done));
    auto tell = [once](const autosave::Outcome& outcome) {
      // The exchange empties the shared function before calling it, so a second call, even one
      // made from inside `done`, finds nothing to run. An empty `done` is skipped by the same
      // test.
      if (auto told = std::exchange(*once, nullptr)) told(outcome);
    };
    // When `send` returns false, the waiting code is answered here with a default-made `Outcome`.
    if (!send(WC::Autosave{tell})) tell({});
  }
  void open(const std::filesystem::path& path, bool if_saved) override { send(WC::Open{path, if_saved}); }
  void save(const std::optional<std::filesystem::path>& path, bool replace_changed,
            const std::filesystem::path& replacing) override {
    send(WC::Save{path, replace_changed, replacing});
  }
  void restore_autosave(const std::filesystem::path& slot, const std::optional<std::string>& source) override {
    WC::RestoreAutosave c{slot, std::nullopt};
    // Without a source the command's field stays `nullopt`, which keeps "no source" apart from an
    // empty path.
    if (source) c.source = std::filesystem::path(*source);  // stored in the native form
    send(std::move(c));
  }
  void import_media(const std::filesystem::path& path) override { send(WC::Import{path}); }
  void relink(const std::string& media_id, const std::filesystem::path& path) override {
    send(WC::Relink{media_id, path});
  }
  void relink_folder(const std::filesystem::path& folder) override { send(WC::RelinkFolder{folder}); }
  void check_media() override { send(WC::CheckMedia{}); }
  void delete_media(std::string media_id, bool remove_clips) override {
    send(WC::DeleteMedia{std::move(media_id), remove_clips});
  }
  void export_video(handler_rules::ExportSettings s) override {
    WC::Export c;
    c.path = std::move(s.path);
    c.target_height = s.target_height;
    // Set only when a rate was chosen; otherwise the field keeps whatever `WC::Export` starts
    // with.
    if (s.frame_rate) c.frame_rate = static_cast<std::int32_t>(*s.frame_rate);
    c.crf = s.quality;
    send(std::move(c));
  }
  void cancel_export() override { send(WC::CancelExport{}); }

 private:
  // Without a lookup function the list is empty, the same result as for clips the window does not
  // show.
  std::vector<pw::ShownPlacement> placed_as_shown(const std::vector<std::string>& clip_ids,
                                                  bool partners = false) const {
    return placements_ ? placements_(clip_ids, partners) : std::vector<pw::ShownPlacement>{};
  }
  // The single way out for commands. `placed` is left empty except by the moves, the trim and the
  // two whole-keyframe edits, `retime_keyframes` and `remove_keyframes`. The result says whether
  // the channel took the command; only `autosave_then` reads it.
  bool send(WC command, std::vector<pw::ShownPlacement> placed = {}) {
    // Asked at the moment of sending, so a command carries the session shown then, not the one
    // shown when this object was made.
    if (session_) command.session = session_();
    command.placed = std::move(placed);
    // Counted up before use, so the first command is number 1 and 0 is never sent.
    command.seq = ++count_;
    // What runs as the program's own doing (`AppState::run_ungated`) is not
    // the user's to be told of when refused.
    command.by_user = !app_ || app_->gated();
    // `command` is moved from here, which is why the next line reports `count_` and not
    // `command.seq`. The app hears of the number whether or not the channel took the command.
    const bool sent = sender_.send(std::move(command));
    if (app_) app_->command_sent(count_);
    return sent;
  }
  vantrel_common::Sender<WC> sender_;
  ShownSession session_;
  // A `QPointer` turns null when the `AppState` is destroyed, so each use tests it first. With no
  // app, commands still go out and count as the user's.
  QPointer<AppState> app_;
  ShownPlacements placements_;
  // The worker's linkage as the commands sent so far leave it (on until
  // told otherwise, as the worker starts).
  bool linkage_ = true;
  std::uint64_t count_ = 0;
};

}  // namespace

ShownSession shown_session(Session& session) {
  // The lookup may outlive the session object. It holds a `QPointer` and answers `nullopt` once
  // the session is gone.
  return [shown = QPointer<Session>(&session)]() -> std::optional<std::uint64_t> {
    return shown ? shown->shown_session() : std::nullopt;
  };
}

// Reads the timeline record afresh on each call. Ids not found in it are left out, so the result
// can be shorter than `clip_ids`, and it follows the timeline's order, not the order of the ids
// asked for.
ShownPlacements shown_placements(Session& session) {
  return [shown = QPointer<Session>(&session)](const std::vector<std::string>& clip_ids, bool partners) {
    std::vector<pw::ShownPlacement> out;
    const timeline::TimelineRecord* record = shown ? shown->timeline_record() : nullptr;
    if (!record) return out;
    // A gesture names a clip or a few: a look along the list of them costs
    // less than a hash of every clip id of a long timeline, as the release
    // waits for this.
    const auto among = [](const std::vector<std::string>& ids, const std::string& id) {
      return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    std::vector<std::string> groups;
    for (const auto& track : record->tracks) {
      for (const auto& clip : track.clips) {
        if (!among(clip_ids, clip.id)) continue;
        out.push_back({clip.id, track.id, clip.start, clip.duration, clip.head_room, clip.tail_room});
        // Each link group is noted once, however many of the named clips share it. Clips with an
        // empty `link_group` belong to no group and add none.
        if (partners && !clip.link_group.empty() && !among(groups, clip.link_group)) groups.push_back(clip.link_group);
      }
    }
    // Also the way out when partners were not asked for, since `groups` is then never filled.
    if (groups.empty()) return out;
    // The partners, in the timeline's order after the clips named.
    for (const auto& track : record->tracks) {
      for (const auto& clip : track.clips) {
        // Named clips are skipped because the first pass already listed them. With A and B in
        // group g and C unlinked, asking for A with partners gives A from the first pass and B
        // from this one; C is left out.
        if (clip.link_group.empty() || !among(groups, clip.link_group) || among(clip_ids, clip.id)) continue;
        out.push_back({clip.id, track.id, clip.start, clip.duration, clip.head_room, clip.tail_room});
      }
    }
    return out;
  };
}

// Each call makes a separate object with its own numbering from 1 and linkage taken as on. `app`
// may be null, and either lookup may be an empty function.
std::shared_ptr<EditorCommands> worker_commands(vantrel_common::Sender<pw::WorkerCommand> sender,
                                                ShownSession session, AppState* app, ShownPlacements placements) {
  return std::make_shared<WorkerCommands>(std::move(sender), std::move(session), app, std::move(placements));
}

}  // namespace vantrel_ui::handlers
