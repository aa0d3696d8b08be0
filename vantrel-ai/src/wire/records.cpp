// The 38 argument records: their fields, the texts that describe them to the
// model, and the readers and schemas every record shares.
#include "reading.hpp"

#include <tuple>
#include <utility>

namespace vantrel_ai::wire {

namespace detail {
namespace {

// Describes the argument records as compile-time tables and derives their readers and schemas from
// them. A RecordInfo holds a tuple of fields, and a field's place in it serves three uses at once:
// its index when arguments come as an array, its entry in the key list and its bit in the required
// mask. record_desc builds the last two, read_record routes values into members with them, and
// record_schema walks the same tuple. The macro at the end joins the tables to the record classes.
// Reordering a tuple therefore changes what array arguments mean.
template <class R>
struct RecordInfo;

template <>
struct RecordInfo<AddTrack> {
  static constexpr std::string_view tool = "add_track";
  static constexpr std::string_view description =
      "Add a track to the timeline stack.";
  // Array arguments follow this order, so the third element is the index. Whether a field may be
  // left out is taken from the member's type (std::optional or not), not from the "Omit" in its
  // text; the two have to be changed together.
  static constexpr auto fields = std::make_tuple(
      field("kind", &AddTrack::kind,
            ""),
      field("name", &AddTrack::name,
            "Display name, e.g. \"V2\" or \"Music\"."),
      field("index", &AddTrack::index,
            "Stack position (0 = bottom layer, composited first). Omit to add on\n"
            ""
            "top of the stack."));
};

template <>
struct RecordInfo<AddClip> {
  static constexpr std::string_view tool = "add_clip";
  static constexpr std::string_view description =
      "Place a trimmed range of imported media on a video or audio track.";
  // source_start 5, source_duration 3 and start 10 ask for seconds 5 to 8 of the media, with the
  // clip beginning at 10 on the timeline. There is no end field; the source range gives the
  // length.
  static constexpr auto fields = std::make_tuple(
      field("track", &AddClip::track,
            "Target track id."),
      field("media", &AddClip::media,
            "Media pool id of the source file."),
      field("source_start", &AddClip::source_start,
            "In-point within the source media, in seconds."),
      field("source_duration", &AddClip::source_duration,
            "Length of the source range to use, in seconds."),
      field("start", &AddClip::start,
            "Where the clip begins on the timeline, in seconds."));
};

template <>
struct RecordInfo<AddGenerated> {
  static constexpr std::string_view tool = "add_generated";
  static constexpr std::string_view description =
      "Place a generated clip (text, solid color, shape) on a matching track.";
  // The generator value goes through read_generator and its limits. The examples in the text have
  // to stay readable by it: a tag under "type" and four numbers in rgba. The shape example has no
  // width or height, which from_entries allows.
  static constexpr auto fields = std::make_tuple(
      field("track", &AddGenerated::track,
            "Target track id. Text goes on text tracks; solids and shapes go on\n"
            "sticker (overlay) tracks."),
      field("generator", &AddGenerated::generator,
            "The content to generate, as a tagged object — e.g.\n"
            "`{\"type\": \"text\", \"content\": \"Hello\"}`,\n"
            "`{\"type\": \"solid\", \"rgba\": [0, 0, 0, 255]}`, or\n"
            "`{\"type\": \"shape\", \"shape\": \"ellipse\", \"rgba\": [255, 0, 0, 255]}`."),
      field("start", &AddGenerated::start,
            "Where the clip begins on the timeline, in seconds."),
      field("duration", &AddGenerated::duration,
            "Clip length on the timeline, in seconds."));
};

template <>
struct RecordInfo<SetGenerator> {
  static constexpr std::string_view tool = "set_generator";
  static constexpr std::string_view description =
      "Replace a generated clip's content (edit a title's text, recolor a\n"
      ""
      "shape). Rejected for media-backed clips. Replacing the text of a text\n"
      ""
      "clip keeps its current styling.";
  // Takes the same generator form as AddGenerated, so a new variant has to be told in both texts.
  // The content is replaced whole: a solid still needs its rgba, as from_entries knows nothing of
  // the clip's current content.
  static constexpr auto fields = std::make_tuple(
      field("clip", &SetGenerator::clip,
            "The generated clip to modify."),
      field("generator", &SetGenerator::generator,
            "The replacement content, as a tagged object — e.g.\n"
            ""
            "`{\"type\": \"text\", \"content\": \"Hello\"}`,\n"
            ""
            "`{\"type\": \"solid\", \"rgba\": [0, 0, 0, 255]}`, or\n"
            ""
            "`{\"type\": \"shape\", \"shape\": \"ellipse\", \"rgba\": [255, 0, 0, 255]}`."));
};

template <>
struct RecordInfo<SetClipTransform> {
  static constexpr std::string_view tool = "set_clip_transform";
  static constexpr std::string_view description =
      "Change a clip's placement on the canvas. Omitted fields keep their\n"
      ""
      "current value. Rejected for clips on audio tracks.";
  // Offsets are fractions of the canvas, not pixels: on a canvas 1920 wide, position_x 0.25 means
  // 480 pixels right of the centre. With eight fields this is the longest tuple here, taking
  // places 0 to 7.
  static constexpr auto fields = std::make_tuple(
      field("clip", &SetClipTransform::clip,
            ""),
      field("position_x", &SetClipTransform::position_x,
            "Horizontal offset of the content center from the canvas center, as a\n"
            "fraction of canvas width (+ is right; 0.5 puts the center on the\n"
            "right edge)."),
      field("position_y", &SetClipTransform::position_y,
            "Vertical offset of the content center from the canvas center, as a\n"
            "fraction of canvas height (+ is down)."),
      field("anchor_x", &SetClipTransform::anchor_x,
            "Horizontal anchor within the content bounds (0 = left, 0.5 = center)."),
      field("anchor_y", &SetClipTransform::anchor_y,
            "Vertical anchor within the content bounds (0 = top, 0.5 = center)."),
      field("scale", &SetClipTransform::scale,
            "Uniform scale; 1.0 fits the content inside the canvas (100%)."),
      field("rotation", &SetClipTransform::rotation,
            "Clockwise rotation in degrees about the content center."),
      field("opacity", &SetClipTransform::opacity,
            "Layer opacity, 0.0 (transparent) to 1.0 (opaque)."));
};

template <>
struct RecordInfo<SetClipCrop> {
  static constexpr std::string_view tool = "set_clip_crop";
  static constexpr std::string_view description =
      "Crop a clip to a sub-region of its frame and/or mirror it. Crop values\n"
      ""
      "are the fractions trimmed off each edge (left 0.25 removes the left\n"
      ""
      "quarter); the kept region aspect-fits the canvas exactly like the full\n"
      ""
      "frame did, so cropping never moves the layer. Omitted fields keep\n"
      ""
      "their current value. Rejected for clips on audio tracks.";
  // The four values are amounts cut away, not edge positions: left 0.25 with right 0.25 keeps the
  // middle half of the width. Zero is a real value that restores an edge, so it must stay distinct
  // from a field left out.
  static constexpr auto fields = std::make_tuple(
      field("clip", &SetClipCrop::clip,
            ""),
      field("left", &SetClipCrop::left,
            "Fraction of the frame width trimmed off the left edge (0–1). Omit\n"
            "to keep the current value; 0 restores the edge."),
      field("top", &SetClipCrop::top,
            "Fraction of the frame height trimmed off the top edge (0–1)."),
      field("right", &SetClipCrop::right,
            "Fraction of the frame width trimmed off the right edge (0–1)."),
      field("bottom", &SetClipCrop::bottom,
            "Fraction of the frame height trimmed off the bottom edge (0–1)."),
      field("flip_h", &SetClipCrop::flip_h,
            "Mirror the content left-right. Omit to keep the current state."),
      field("flip_v", &SetClipCrop::flip_v,
            "Mirror the content top-bottom. Omit to keep the current state."));
};

template <>
struct RecordInfo<AddEffect> {
  static constexpr std::string_view tool = "add_effect";
  static constexpr std::string_view description =
      "Add a visual effect to the end of a clip's effect chain. Effects run on\n"
      ""
      "the placed layer before it composites, in chain order. Use\n"
      ""
      "`describe_project` to see a clip's current effects and their indices.\n"
      ""
      "Rejected for clips on audio tracks.";
  // No position is taken, since the effect goes to the end: in a chain of two it gets index 2, and
  // the indices already in use keep their meaning.
  static constexpr auto fields = std::make_tuple(
      field("clip", &AddEffect::clip,
            ""),
      field("effect", &AddEffect::effect,
            "Effect id from the catalog, e.g. `gaussian_blur` or `vignette`."));
};

template <>
struct RecordInfo<RemoveEffect> {
  static constexpr std::string_view tool = "remove_effect";
  static constexpr std::string_view description =
      "Remove an effect from a clip's chain by its position (0 = the first\n"
      ""
      "effect). See `describe_project` for the current chain order.";
  // Effects are addressed by place, not by a lasting id. In a chain of three, removing index 0
  // turns the old 1 and 2 into 0 and 1, so a series of removals has to count from the new order or
  // work back from the end.
  static constexpr auto fields = std::make_tuple(
      field("clip", &RemoveEffect::clip,
            ""),
      field("index", &RemoveEffect::index,
            "Index of the effect in the clip's chain (0 = first)."));
};

template <>
struct RecordInfo<SetEffectParam> {
  static constexpr std::string_view tool = "set_effect_param";
  static constexpr std::string_view description =
      "Set one parameter of an effect already on a clip to a fixed value. The\n"
      ""
      "value is range-checked against the catalog. Use `set_param_keyframe`\n"
      ""
      "with an effect param to animate it instead.";
  // index and param name the target together. The valid names depend on the effect found at that
  // index, which a schema built once per record cannot express, so the text gives examples
  // instead.
  static constexpr auto fields = std::make_tuple(
      field("clip", &SetEffectParam::clip,
            ""),
      field("index", &SetEffectParam::index,
            "Index of the effect in the clip's chain (0 = first)."),
      field("param", &SetEffectParam::param,
            "Parameter name, e.g. `radius` (gaussian_blur) or `amount` (vignette)."),
      field("value", &SetEffectParam::value,
            "New value (clamped to the parameter's catalog range)."));
};

template <>
struct RecordInfo<AddTransition> {
  static constexpr std::string_view tool = "add_transition";
  static constexpr std::string_view description =
      "Add a transition at the junction where `clip` abuts the next clip on its\n"
      ""
      "track. `clip` must butt directly against a following clip (same track, the\n"
      ""
      "next clip starts exactly where this one ends). Rejected for clips on audio\n"
      ""
      "tracks and clips with no abutting neighbor.";
  // The junction is named by its left clip alone; the right one follows from the track. If A ends
  // at 4 and B starts at 4, clip is A. A gap between them leaves no junction to name.
  static constexpr auto fields = std::make_tuple(
      field("clip", &AddTransition::clip,
            ""),
      field("transition", &AddTransition::transition,
            "Transition id from the catalog, e.g. `crossfade` or `dip_to_black`."));
};

template <>
struct RecordInfo<RemoveTransition> {
  static constexpr std::string_view tool = "remove_transition";
  static constexpr std::string_view description =
      "Remove the transition at `clip`'s right junction. See `describe_project`\n"
      ""
      "for which clips currently carry one.";
  // One field is enough, since a junction is known by the clip on its left. The junction at a
  // clip's own start is reached through the clip before it.
  static constexpr auto fields = std::make_tuple(
      field("clip", &RemoveTransition::clip,
            ""));
};

template <>
struct RecordInfo<SetTransition> {
  static constexpr std::string_view tool = "set_transition";
  static constexpr std::string_view description =
      "Set the duration (in seconds) of the transition at `clip`'s right junction.\n"
      ""
      "The window is centered on the cut.";
  // Centred on the cut, 1 second means half a second on either side. "Must be positive" is
  // guidance for the model: read_record hands the value to read_into without any range, so limits
  // named in these texts are not applied while reading.
  static constexpr auto fields = std::make_tuple(
      field("clip", &SetTransition::clip,
            ""),
      field("seconds", &SetTransition::seconds,
            "New window length in seconds (must be positive)."));
};

template <>
struct RecordInfo<SetParamKeyframe> {
  static constexpr std::string_view tool = "set_param_keyframe";
  static constexpr std::string_view description =
      "Add or replace a keyframe on one animatable clip property, making the\n"
      ""
      "property animate over time. The first keyframe on a property turns its\n"
      ""
      "fixed value into a curve.";
  // param decides whether value or position counts. That link exists in the texts alone, because
  // the tables judge fields one by one and cannot say that one is needed when another has a
  // certain value.
  static constexpr auto fields = std::make_tuple(
      field("clip", &SetParamKeyframe::clip,
            ""),
      field("param", &SetParamKeyframe::param,
            ""),
      field("at", &SetParamKeyframe::at,
            "Timeline position of the keyframe, in seconds. Must fall inside the\n"
            "clip."),
      field("value", &SetParamKeyframe::value,
            "New value for `scale` / `rotation` / `opacity`. Ignored for\n"
            "`position`."),
      field("position", &SetParamKeyframe::position,
            "New `[x, y]` for `position` (fractions of canvas size from center,\n"
            "+x right, +y down). Ignored for scalar params."),
      field("easing", &SetParamKeyframe::easing,
            "Interpolation toward the next keyframe. Defaults to linear."));
};

template <>
struct RecordInfo<RemoveParamKeyframe> {
  static constexpr std::string_view tool = "remove_param_keyframe";
  static constexpr std::string_view description =
      "Remove the keyframe at exactly a timeline position on one property.\n"
      ""
      "Removing the last keyframe freezes the property at that value.";
  // Here the time has to hit an existing keyframe exactly, while in SetParamKeyframe any time
  // inside the clip will do. A rounded position could therefore miss.
  static constexpr auto fields = std::make_tuple(
      field("clip", &RemoveParamKeyframe::clip,
            ""),
      field("param", &RemoveParamKeyframe::param,
            ""),
      field("at", &RemoveParamKeyframe::at,
            "Timeline position of the keyframe to remove, in seconds."));
};

template <>
struct RecordInfo<SetParamConstant> {
  static constexpr std::string_view tool = "set_param_constant";
  static constexpr std::string_view description =
      "Set one animatable property to a fixed value, removing all its\n"
      ""
      "keyframes (stops the animation).";
  // Pairs value and position as SetParamKeyframe does, but without a time, because the result
  // holds for the whole clip. It cannot take out a single keyframe; it drops all of them for that
  // property.
  static constexpr auto fields = std::make_tuple(
      field("clip", &SetParamConstant::clip,
            ""),
      field("param", &SetParamConstant::param,
            ""),
      field("value", &SetParamConstant::value,
            "New value for `scale` / `rotation` / `opacity`. Ignored for\n"
            "`position`."),
      field("position", &SetParamConstant::position,
            "New `[x, y]` for `position`. Ignored for scalar params."));
};

template <>
struct RecordInfo<SetClipSpeed> {
  static constexpr std::string_view tool = "set_clip_speed";
  static constexpr std::string_view description =
      "Change a media clip's constant playback speed and/or direction. The clip\n"
      ""
      "keeps its timeline start and source footage; its timeline length\n"
      ""
      "re-derives from the speed (a 2x clip takes half the time). Audio\n"
      ""
      "time-stretches to match (pitch preserved by default; see set_clip_pitch).\n"
      ""
      "Not valid for generated clips (text/solid/shape).";
  // The timeline length is the source length divided by speed: 10 seconds of footage last 5 at
  // 2.0, 20 at 0.5 and 200 at the lowest rate, 0.05. Direction is a separate flag, so a reversed
  // clip still has a positive speed.
  static constexpr auto fields = std::make_tuple(
      field("clip", &SetClipSpeed::clip,
            "The media clip to retime."),
      field("speed", &SetClipSpeed::speed,
            "Playback rate multiplier: 2.0 plays at double speed (half as long on\n"
            "the timeline), 0.5 is half-speed slow motion. Allowed range 0.05 to\n"
            "100. Omit to keep the current speed."),
      field("reversed", &SetClipSpeed::reversed,
            "Play the clip's footage backwards. Omit to keep the current\n"
            ""
            "direction."));
};

template <>
struct RecordInfo<SetSpeedCurve> {
  static constexpr std::string_view tool = "set_speed_curve";
  static constexpr std::string_view description =
      "Apply (or clear) a speed ramp on a media clip: its playback\n"
      ""
      "speed varies across its length following a named preset, instead of a\n"
      ""
      "single constant speed. The clip keeps its source footage; its timeline\n"
      ""
      "length re-derives from the ramp's average speed. The audio time-stretches\n"
      ""
      "along the ramp. Not valid for generated clips.";
  // Leaving preset out and giving null both clear the ramp, unlike in SetClipSpeed, where an
  // omitted field keeps its value. read_into resets an optional on null, so the two cannot be told
  // apart afterwards.
  static constexpr auto fields = std::make_tuple(
      field("clip", &SetSpeedCurve::clip,
            "The media clip to ramp."),
      field("preset", &SetSpeedCurve::preset,
            "Named ramp preset: \"ramp_up\" (slow→fast), \"ramp_down\" (fast→slow),\n"
            ""
            "\"montage\" (fast/slow/fast), \"hero\" (dip to slow-mo on the action),\n"
            ""
            "\"bullet\" (fast / hard slow / fast). Omit or set null to clear the ramp\n"
            ""
            "back to a constant speed."));
};

template <>
struct RecordInfo<SetClipPitch> {
  static constexpr std::string_view tool = "set_clip_pitch";
  // The em dash in this text, like the arrows and dashes in others, needs the file to be compiled
  // as UTF-8: nlohmann::json by default throws when it dumps a string that is not valid UTF-8.
  static constexpr std::string_view description =
      "Lock or unlock a retimed media clip's pitch (\"pitch\" switch). When\n"
      ""
      "preserved (the default), the audio time-stretches and keeps its original\n"
      ""
      "pitch; when not, pitch rides the playback speed — the \"chipmunk\" effect on\n"
      ""
      "a sped-up clip, a deep growl on a slowed one. Only affects sound on a\n"
      ""
      "retimed clip (a speed change, reverse, or ramp). Not valid for generated\n"
      ""
      "clips.";
  static constexpr auto fields = std::make_tuple(
      field("clip", &SetClipPitch::clip,
            "The media clip whose pitch handling to set."),
      field("preserve_pitch", &SetClipPitch::preserve_pitch,
            "True keeps the original pitch (time-stretch); false lets the pitch\n"
            ""
            "follow the playback speed."));
};

template <>
struct RecordInfo<SetClipAudio> {
  static constexpr std::string_view tool = "set_clip_audio";
  static constexpr std::string_view description =
      "Set a clip's audio mix: a constant volume gain plus linear fade-in/out\n"
      ""
      "ramps. Volume 1.0 is unchanged, 0.0 mutes, 2.0 doubles (max 10). Fades\n"
      ""
      "are seconds of ramp at the clip's head/tail. A video clip keeps its own\n"
      ""
      "sound, so target it directly; only when a clip's audio was separated onto a\n"
      ""
      "linked audio lane do you target that clip instead.";
  // volume is a factor, not decibels: 0.5 halves the signal. Zero means something in all three
  // settings (silence, or no fade), so it cannot double as "not given"; that is what omitting the
  // field is for.
  static constexpr auto fields = std::make_tuple(
      field("clip", &SetClipAudio::clip,
            "The media clip to adjust — a video clip with sound, or an audio clip."),
      field("volume", &SetClipAudio::volume,
            "Gain multiplier: 0.0 mutes, 1.0 keeps the recorded level, up to a\n"
            "maximum of 10. Omit to keep the current volume."),
      field("fade_in", &SetClipAudio::fade_in,
            "Fade-in duration in seconds from the clip's start (0 removes the\n"
            "fade). Omit to keep the current fade-in."),
      field("fade_out", &SetClipAudio::fade_out,
            "Fade-out duration in seconds ending at the clip's end (0 removes the\n"
            ""
            "fade). Omit to keep the current fade-out."));
};

template <>
struct RecordInfo<SetDenoise> {
  static constexpr std::string_view tool = "set_denoise";
  // The advice on separated audio is the same as in SetClipAudio and decides which clip id the
  // model sends, so the two texts have to agree.
  static constexpr std::string_view description =
      "Turn noise reduction on or off for a media clip (\"Reduce noise\").\n"
      ""
      "Runs the clip's audio through a speech-preserving denoiser that suppresses\n"
      ""
      "steady background noise — fan hum, hiss, air-conditioning, room tone — while\n"
      ""
      "keeping voice. Best on clips with a constant background drone. A video clip\n"
      ""
      "keeps its own sound, so target it directly; only when its audio was\n"
      ""
      "separated onto a linked audio lane do you target that clip instead. Not\n"
      ""
      "valid for generated clips.";
  static constexpr auto fields = std::make_tuple(
      field("clip", &SetDenoise::clip,
            "The media clip to clean."),
      field("denoise", &SetDenoise::denoise,
            "True turns noise reduction on, false off."));
};

template <>
struct RecordInfo<Duck> {
  static constexpr std::string_view tool = "duck";
  static constexpr std::string_view description =
      "Duck the music clips under the voice clips (sidechain ducking). The\n"
      ""
      "editor measures how loud the voice clips are in the speech band and writes\n"
      ""
      "volume keyframes that dip the music while the voice talks, recovering in\n"
      ""
      "the gaps. The result is ordinary, editable volume automation on each music\n"
      ""
      "clip. Target the clips that carry the sound by id — a video clip with\n"
      ""
      "audio, or an audio clip.";
  // read_into for a list keeps the order and any repeated id, and takes an empty list too. amount
  // is the part taken away: 0.66 leaves 0.34 of the level. The defaults are named in the texts and
  // not set by this table.
  static constexpr auto fields = std::make_tuple(
      field("voice", &Duck::voice,
            "Ids of the voice / narration clips that drive the ducking (at least\n"
            "one)."),
      field("music", &Duck::music,
            "Ids of the music / background clips to duck (at least one)."),
      field("amount", &Duck::amount,
            "How far to dip the music while the voice plays: 0.0 leaves it alone,\n"
            "1.0 ducks to silence. Defaults to 0.66 (about a third of the level\n"
            "stays)."),
      field("attack", &Duck::attack,
            "Seconds for the music to dip once the voice starts (the \"grab\").\n"
            "Defaults to 0.08."),
      field("release", &Duck::release,
            "Seconds for the music to recover once the voice stops. Defaults to\n"
            ""
            "0.32."));
};

template <>
struct RecordInfo<DetectBeats> {
  static constexpr std::string_view tool = "detect_beats";
  static constexpr std::string_view description =
      "Detect beat positions on a media clip's audio (\"Beat\" markers). The\n"
      ""
      "editor runs onset/tempo analysis and drops a beat grid the timeline magnet\n"
      ""
      "snaps clip edges to — the substrate for beat-synced cutting. Target a\n"
      ""
      "media-backed clip with sound — a video clip with audio, or an audio clip.";
  static constexpr auto fields = std::make_tuple(
      field("clip", &DetectBeats::clip,
            "Id of the media clip to analyze."));
};

template <>
struct RecordInfo<SplitClip> {
  static constexpr std::string_view tool = "split_clip";
  static constexpr std::string_view description =
      "Split a clip at a timeline position into two abutting clips.";
  // Strictly inside excludes both ends: a clip from 2 to 6 can be cut at 4, while a cut at 2 or 6
  // would leave a piece of no length.
  static constexpr auto fields = std::make_tuple(
      field("clip", &SplitClip::clip,
            ""),
      field("at", &SplitClip::at,
            "Timeline position of the cut, in seconds. Must fall strictly inside\n"
            ""
            "the clip."));
};

template <>
struct RecordInfo<TrimClip> {
  static constexpr std::string_view tool = "trim_clip";
  static constexpr std::string_view description =
      "Re-place / trim a clip to a new timeline range. Trimming the head of a\n"
      ""
      "media clip advances its source in-point to match (like dragging a trim\n"
      ""
      "handle).";
  // The two times describe the new range, not the amount cut off. Taking 1 second off the head of
  // a clip at 10 that lasts 5 means start 11 and duration 4; with duration 5 the end would move
  // from 15 to 16.
  static constexpr auto fields = std::make_tuple(
      field("clip", &TrimClip::clip,
            ""),
      field("start", &TrimClip::start,
            "New timeline start of the clip, in seconds."),
      field("duration", &TrimClip::duration,
            "New clip length, in seconds."));
};

template <>
struct RecordInfo<MoveClip> {
  static constexpr std::string_view tool = "move_clip";
  static constexpr std::string_view description =
      "Move a clip to a track at a new start time, keeping its duration; with the\n"
      "Link toggle on, the clips linked to it move with it. With the magnet on, a\n"
      "clip moved onto the main track goes in at a cut instead (the clips linked to\n"
      "it move by as much) and the clips after it move to make room; a clip linked\n"
      "to one on the main track moves as that one would, and a clip moved off the\n"
      "main track leaves no gap there. A clip moved onto a track of another kind\n"
      "goes to a new track of its own kind. A track left empty is removed.";
  // start is where the clip is asked to go, not always where it lands, since with the magnet on a
  // move to the main track goes in at a cut.
  static constexpr auto fields = std::make_tuple(
      field("clip", &MoveClip::clip,
            ""),
      field("to_track", &MoveClip::to_track,
            "Destination track id (may be the clip's current track)."),
      field("start", &MoveClip::start,
            "New timeline start, in seconds."));
};

template <>
struct RecordInfo<RemoveClip> {
  static constexpr std::string_view tool = "remove_clip";
  static constexpr std::string_view description =
      "Remove a clip (with the Link toggle on, the clips linked to it too),\n"
      "leaving a gap where it sat; with the magnet on, the later clips of the\n"
      "main track move left to close it. A track left empty is removed.";
  // What else is removed or moved depends on the Link and magnet toggles, which are not arguments,
  // so equal arguments can have different effects. RippleDelete is described as closing the gap
  // without that condition.
  static constexpr auto fields = std::make_tuple(
      field("clip", &RemoveClip::clip,
            ""));
};

template <>
struct RecordInfo<RemoveTrack> {
  static constexpr std::string_view tool = "remove_track";
  static constexpr std::string_view description =
      "Remove a track and any clips still on it.";
  static constexpr auto fields = std::make_tuple(
      field("track", &RemoveTrack::track,
            ""));
};

template <>
struct RecordInfo<SetTrackEnabled> {
  static constexpr std::string_view tool = "set_track_enabled";
  static constexpr std::string_view description =
      "Toggle whether a visual track contributes to the composite.";
  // True lets the track take part in the picture, while true in SetTrackMuted and SetTrackLocked
  // takes something away. Keep the senses apart when copying a table.
  static constexpr auto fields = std::make_tuple(
      field("track", &SetTrackEnabled::track,
            ""),
      field("enabled", &SetTrackEnabled::enabled,
            ""));
};

template <>
struct RecordInfo<SetTrackMuted> {
  static constexpr std::string_view tool = "set_track_muted";
  static constexpr std::string_view description =
      "Toggle whether an audio track is silenced.";
  static constexpr auto fields = std::make_tuple(
      field("track", &SetTrackMuted::track,
            ""),
      field("muted", &SetTrackMuted::muted,
            ""));
};

template <>
struct RecordInfo<SetTrackLocked> {
  static constexpr std::string_view tool = "set_track_locked";
  static constexpr std::string_view description =
      "Toggle whether a track's clips are editable (selection / move / trim).";
  static constexpr auto fields = std::make_tuple(
      field("track", &SetTrackLocked::track,
            ""),
      field("locked", &SetTrackLocked::locked,
            ""));
};

template <>
struct RecordInfo<RippleDelete> {
  static constexpr std::string_view tool = "ripple_delete";
  static constexpr std::string_view description =
      "Remove a clip and slide later clips on its track left to close the gap.";
  // With clips at 0 to 4, 4 to 6 and 6 to 9, deleting the middle one brings the last to 4.
  static constexpr auto fields = std::make_tuple(
      field("clip", &RippleDelete::clip,
            ""));
};

template <>
struct RecordInfo<ShiftClips> {
  static constexpr std::string_view tool = "shift_clips";
  static constexpr std::string_view description =
      "Shift every clip on a track that starts at or after `from` by `delta`\n"
      ""
      "seconds (negative shifts left). Rejected if a left shift would collide\n"
      ""
      "with an earlier clip or push a clip before time 0.";
  // from selects by a clip's start, not by overlap: with from 10, a clip running from 8 to 12
  // stays and one starting at 12 moves. With delta -2 the second would go to 10 and hit the first,
  // which is the rejected case.
  static constexpr auto fields = std::make_tuple(
      field("track", &ShiftClips::track,
            ""),
      field("from", &ShiftClips::from,
            "Clips starting at or after this timeline position (seconds) shift."),
      field("delta", &ShiftClips::delta,
            "Signed shift amount in seconds."));
};

template <>
struct RecordInfo<RippleInsert> {
  static constexpr std::string_view tool = "ripple_insert";
  static constexpr std::string_view description =
      "Insert a trimmed range of media at a timeline position, first shifting\n"
      ""
      "every clip at or after that position right to make room.";
  // Has the source fields of AddClip, with at in place of start. Inserting 3 seconds at 10 first
  // moves a clip starting at 12 to 15; without that step the new clip, ending at 13, would overlap
  // it.
  static constexpr auto fields = std::make_tuple(
      field("track", &RippleInsert::track,
            "Target track id (video or audio)."),
      field("media", &RippleInsert::media,
            "Media pool id of the source file."),
      field("source_start", &RippleInsert::source_start,
            "In-point within the source media, in seconds."),
      field("source_duration", &RippleInsert::source_duration,
            "Length of the source range to use, in seconds."),
      field("at", &RippleInsert::at,
            "Timeline position of the insert, in seconds."));
};

template <>
struct RecordInfo<LinkClips> {
  static constexpr std::string_view tool = "link_clips";
  static constexpr std::string_view description =
      "Put two or more clips into one link group: linked clips select, move,\n"
      ""
      "and trim together. Replaces any previous links on those clips.";
  // read_into takes a list of any length, so the minimum of two is not a reading rule. Older links
  // are replaced: linking B and C after A and B takes B out of its group with A.
  static constexpr auto fields = std::make_tuple(
      field("clips", &LinkClips::clips,
            "Ids of the clips to link (at least two)."));
};

template <>
struct RecordInfo<AddMarker> {
  static constexpr std::string_view tool = "add_marker";
  static constexpr std::string_view description =
      "Drop a named, colored marker on the timeline ruler — an anchor for\n"
      ""
      "navigation and for aligning edits (\"cut at the marker\", beat sync).";
  // In array form the time comes first here, while in SetMarker the id does. Omitting the color
  // has a meaning of its own, so an unset color must not be turned into a fixed one on the way.
  static constexpr auto fields = std::make_tuple(
      field("at", &AddMarker::at,
            "Timeline position of the marker, in seconds."),
      field("name", &AddMarker::name,
            "Short label shown beside the flag (e.g. \"Drop\", \"Beat 1\"). Omit for\n"
            "an unnamed marker."),
      field("color", &AddMarker::color,
            "Flag color. Omit to cycle the palette automatically."));
};

template <>
struct RecordInfo<RemoveMarker> {
  static constexpr std::string_view tool = "remove_marker";
  static constexpr std::string_view description =
      "Remove a timeline marker.";
  // Markers are addressed by id, so two at the same time or with the same label can still be told
  // apart.
  static constexpr auto fields = std::make_tuple(
      field("marker", &RemoveMarker::marker,
            "The marker to remove."));
};

template <>
struct RecordInfo<SetMarker> {
  static constexpr std::string_view tool = "set_marker";
  static constexpr std::string_view description =
      "Move, rename, or recolor an existing timeline marker. Omitted fields\n"
      ""
      "keep their current value.";
  // An omitted name keeps the label and an empty one clears it, so the two must stay distinct up
  // to the point of use. For a std::optional member, null counts as omitted.
  static constexpr auto fields = std::make_tuple(
      field("marker", &SetMarker::marker,
            "The marker to change."),
      field("at", &SetMarker::at,
            "New timeline position in seconds. Omit to keep the position."),
      field("name", &SetMarker::name,
            "New label (\"\" clears it). Omit to keep the name."),
      field("color", &SetMarker::color,
            "New flag color. Omit to keep the color."));
};

template <>
struct RecordInfo<SetCanvas> {
  static constexpr std::string_view tool = "set_canvas";
  static constexpr std::string_view description =
      "Set the project canvas: the aspect-ratio preset the composite renders\n"
      ""
      "at, and/or the background color shown where no clip covers the canvas.\n"
      ""
      "Omitted fields keep their current value.";
  // The background has three numbers, not the four of a generator's fill. With an alpha added, as
  // in [0, 0, 0, 255], read_into for three-element arrays refuses it.
  static constexpr auto fields = std::make_tuple(
      field("aspect", &SetCanvas::aspect,
            "Canvas aspect preset: \"auto\" follows the footage; \"16:9\", \"9:16\",\n"
            "\"1:1\", \"4:5\", and \"21:9\" fix the shape (clips re-fit automatically).\n"
            "Omit to keep the current preset."),
      field("background", &SetCanvas::background,
            "Canvas background color as `[red, green, blue]`, each 0-255. Omit\n"
            ""
            "to keep the current background."));
};

// A compile-time number, needed as the array size in record_desc: 3 for AddTrack, 8 for
// SetClipTransform.
template <class R>
constexpr std::size_t field_count = std::tuple_size_v<std::decay_t<decltype(RecordInfo<R>::fields)>>;

// Builds the description of R on the first call and returns the same one afterwards. The statics
// exist once per record type; C++ guards their initialisation against concurrent first calls, and
// the reference stays valid until they are destroyed at program exit.
template <class R>
const persist::RecordDesc& record_desc() {
  // Static as well, so a desc that merely views the keys has something lasting to view. std::apply
  // expands the tuple in order, which makes place i here the index that read_record's callback
  // works with.
  static const auto keys = std::apply(
      [](const auto&... f) { return std::array<std::string_view, field_count<R>>{f.name...}; },
      RecordInfo<R>::fields);
  // Bit i stands for field i. With three fields of which the first two are required, mask becomes
  // 1, then 3, and stays 3, while bit goes 1, 2, 4, 8. The comma fold runs left to right, so bit
  // moves on after its field is judged.
  static const std::uint32_t required = std::apply(
      [](const auto&... f) {
        std::uint32_t mask = 0;
        // The width caps a record at 32 fields; beyond that bit becomes 0 and later fields could
        // not be marked as required.
        std::uint32_t bit = 1;
        ((mask |= std::decay_t<decltype(f)>::required ? bit : 0, bit <<= 1), ...);
        return mask;
      },
      RecordInfo<R>::fields);
  static const persist::RecordDesc desc{R::record_name, keys, required};
  return desc;
}

// Reads an object by field name or an array by position; anything else fails
// expecting "struct {Record}".
template <class R>
R read_record(const JsonValue& v) {
  // Value-initialised, so a member whose key is absent from the input holds a defined value.
  R record{};
  // persist::read_record gets the names and the mask, and calls back with a place in the tuple and
  // the value for it. The callback just stores the value; it does not look for missing fields.
  persist::read_record(v, record_desc<R>(), [&](int index, const JsonValue& value) {
    std::apply(
        [&](const auto&... f) {
          // Turns a runtime index into a member of known type. The fold compares i with index for
          // the fields in turn: for index 1 in AddTrack, 0 fails, 1 reads name and 2 fails. The
          // member's type picks the read_into overload, and void() matches its return type in the
          // other branch.
          int i = 0;
          ((i++ == index ? read_into(record.*(f.member), value) : void()), ...);
        },
        RecordInfo<R>::fields);
  });
  return record;
}

// add_property adds each field's schema and, unless the member is optional, its name to
// "required". If all members are optional, "required" is not created at all. g is handed on so
// that nested types build with the same generator.
template <class R>
nlohmann::json record_schema(SchemaGenerator& g) {
  nlohmann::json schema = {{"type", "object"}};
  std::apply([&](const auto&... f) { (add_property(schema, f, g), ...); }, RecordInfo<R>::fields);
  schema_with_description(schema, "description", RecordInfo<R>::description);
  return schema;
}

// Makes a schema that can stand as a document of its own. The title and "$schema" are added here
// and not in record_schema, which serves json_schema and so may end up inside a larger schema.
template <class R>
nlohmann::json root_schema(SchemaSettings settings) {
  SchemaGenerator g(std::move(settings));
  const std::string id = "vantrel_ai::wire::" + std::string(R::record_name);
  // insert reports whether the id is new, and the erase below is tied to that, so an id marked
  // earlier stays marked. While R::json_schema runs, the mark tells code using g that this record
  // is being built.
  const bool marked = g.in_progress().insert(id).second;
  nlohmann::json schema = R::json_schema(g);
  if (marked) g.in_progress().erase(id);
  if (!schema.contains("title")) schema["title"] = std::string(R::record_name);
  // Read through g, because settings was moved from above.
  schema["$schema"] = g.settings().meta_schema;
  return schema;
}

}  // namespace
}  // namespace detail

// Defines the record classes' members out of line, so the templates above can stay private to this
// file. The three read functions run the same read_record, so the value, object or array, decides
// how it is read, not the function called. The detail:: prefix is needed: inside the class, plain
// root_schema would find the member. A // comment within the macro would swallow the lines joined
// after it.
#define VANTREL_WIRE_RECORD_IMPL(R)                                                    \
  ReadResult<R> R::read_tool_arguments(const JsonValue& arguments) {                   \
    return detail::catching([&] { return detail::read_record<R>(arguments); });       \
  }                                                                                    \
  ReadResult<R> R::read_from_object(const JsonValue& object) {                         \
    return detail::catching([&] { return detail::read_record<R>(object); });          \
  }                                                                                    \
  ReadResult<R> R::read_from_array(const JsonValue& array) {                           \
    return detail::catching([&] { return detail::read_record<R>(array); });           \
  }                                                                                    \
  nlohmann::json R::json_schema(SchemaGenerator& g) { return detail::record_schema<R>(g); } \
  nlohmann::json R::root_schema(SchemaSettings settings) {                             \
    return detail::root_schema<R>(std::move(settings));                                \
  }

// A record needs both a line here and a RecordInfo above. Without the RecordInfo the code does not
// compile, as the primary template has no definition; without the line, calls to the record's
// functions fail to link. The lines come after the specialisations, which C++ wants declared
// before their first use.
VANTREL_WIRE_RECORD_IMPL(AddTrack)
VANTREL_WIRE_RECORD_IMPL(AddClip)
VANTREL_WIRE_RECORD_IMPL(AddGenerated)
VANTREL_WIRE_RECORD_IMPL(SetGenerator)
VANTREL_WIRE_RECORD_IMPL(SetClipTransform)
VANTREL_WIRE_RECORD_IMPL(SetClipCrop)
VANTREL_WIRE_RECORD_IMPL(AddEffect)
VANTREL_WIRE_RECORD_IMPL(RemoveEffect)
VANTREL_WIRE_RECORD_IMPL(SetEffectParam)
VANTREL_WIRE_RECORD_IMPL(AddTransition)
VANTREL_WIRE_RECORD_IMPL(RemoveTransition)
VANTREL_WIRE_RECORD_IMPL(SetTransition)
VANTREL_WIRE_RECORD_IMPL(SetParamKeyframe)
VANTREL_WIRE_RECORD_IMPL(RemoveParamKeyframe)
VANTREL_WIRE_RECORD_IMPL(SetParamConstant)
VANTREL_WIRE_RECORD_IMPL(SetClipSpeed)
VANTREL_WIRE_RECORD_IMPL(SetSpeedCurve)
VANTREL_WIRE_RECORD_IMPL(SetClipPitch)
VANTREL_WIRE_RECORD_IMPL(SetClipAudio)
VANTREL_WIRE_RECORD_IMPL(SetDenoise)
VANTREL_WIRE_RECORD_IMPL(Duck)
VANTREL_WIRE_RECORD_IMPL(DetectBeats)
VANTREL_WIRE_RECORD_IMPL(SplitClip)
VANTREL_WIRE_RECORD_IMPL(TrimClip)
VANTREL_WIRE_RECORD_IMPL(MoveClip)
VANTREL_WIRE_RECORD_IMPL(RemoveClip)
VANTREL_WIRE_RECORD_IMPL(RemoveTrack)
VANTREL_WIRE_RECORD_IMPL(SetTrackEnabled)
VANTREL_WIRE_RECORD_IMPL(SetTrackMuted)
VANTREL_WIRE_RECORD_IMPL(SetTrackLocked)
VANTREL_WIRE_RECORD_IMPL(RippleDelete)
VANTREL_WIRE_RECORD_IMPL(ShiftClips)
VANTREL_WIRE_RECORD_IMPL(RippleInsert)
VANTREL_WIRE_RECORD_IMPL(LinkClips)
VANTREL_WIRE_RECORD_IMPL(AddMarker)
VANTREL_WIRE_RECORD_IMPL(RemoveMarker)
VANTREL_WIRE_RECORD_IMPL(SetMarker)
VANTREL_WIRE_RECORD_IMPL(SetCanvas)

#undef VANTREL_WIRE_RECORD_IMPL

}  // namespace vantrel_ai::wire
