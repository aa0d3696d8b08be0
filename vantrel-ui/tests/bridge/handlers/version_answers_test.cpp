// New project versions: the program's step hands the session only what
// changed, and the handlers read a timeline record made once per version.
// Whatever arrived before, every question gets the answer it gets from the
// same version shown afresh, and the panels' rows are the same; what an edit
// did not touch is neither made again nor copied.

#include "../../qt_app.hpp"

#include "vantrel_ui/bridge/handlers/handlers.hpp"
#include "vantrel_ui/bridge/handlers/session_records.hpp"
#include "vantrel_ui/bridge/base/ui_globals.hpp"

#include <gtest/gtest.h>

#include <QColor>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vantrel_ui {
namespace {

namespace pj = projection;
using vantrel_models::TrackKind;

pj::ClipRow media_clip(const std::string& id, std::int64_t start, std::int64_t duration, const std::string& media,
                       const std::string& link = {}) {
  pj::ClipRow c;
  c.id = id;
  c.name = "Clip " + id;
  c.media_id = media;
  c.link_id = link;
  c.start = start;
  c.duration = duration;
  c.start_rate_num = c.duration_rate_num = 30;
  c.start_rate_den = c.duration_rate_den = 1;
  c.head_room = c.tail_room = 40;
  c.content_width = 1920;
  c.content_height = 1080;
  c.has_audio = true;
  return c;
}

pj::ClipRow text_clip(const std::string& id, std::int64_t start, const std::string& text) {
  pj::ClipRow c = media_clip(id, start, 60, "");
  c.kind = "text";
  c.name = "Text";
  c.text = text;
  c.content_width = 600;
  c.content_height = 200;
  c.head_room = c.tail_room = pj::kUnlimitedRoom;
  c.position_x = 0.1f;
  c.scale = 0.5f;
  c.position_keyframes = {{0, 0, 0, 0, 0, start, 0.1f, 0.0f}, {0, 0, 0, 0, 1, start + 30, 0.3f, 0.2f}};
  return c;
}

pj::TrackRow track(const std::string& id, TrackKind kind, std::vector<pj::ClipRow> clips, bool locked = false) {
  pj::TrackRow t;
  t.id = id;
  t.name = "Track " + id;
  t.kind = kind;
  t.color = pj::track_colour(kind);
  t.locked = locked;
  t.clips = std::move(clips);
  return t;
}

// Top row first: text, two picture tracks (the lower one long, its clips
// linked to the sound below), two sound tracks (one locked), an empty sound
// track and an adjustment track. Some clips lie beyond 2^31 ticks.
pj::ProjectRows first_version() {
  pj::ProjectRows rows;
  rows.project_id = "1";
  rows.project_name = "Versions";
  for (const char* id : {"1", "2"}) {
    pj::MediaRow m;
    m.id = id;
    m.name = std::string("Media ") + id;
    m.has_audio = true;
    m.width = 1920;
    m.height = 1080;
    rows.media.push_back(m);
  }
  pj::TimelineRows& t = rows.timeline;
  t.timeline_id = "1";
  t.timeline_name = "Sequence 1";
  t.rate_num = 30;
  t.rate_den = 1;
  t.canvas_width = 1920;
  t.canvas_height = 1080;
  std::vector<pj::ClipRow> long_video, sound;
  for (int i = 0; i < 300; ++i) {
    const std::string link = i % 3 == 0 ? "L" + std::to_string(i) : std::string();
    long_video.push_back(media_clip(std::to_string(1000 + i), i * 100, 90, "1", link));
    if (!link.empty()) sound.push_back(media_clip(std::to_string(2000 + i), i * 100, 90, "2", link));
  }
  const std::int64_t far = std::int64_t{1} << 32;
  long_video.push_back(media_clip("1900", far, 300, "1"));
  t.tracks = {
      track("11", TrackKind::Text, {text_clip("500", 0, "Hello"), text_clip("501", 200, "World")}),
      track("12", TrackKind::Video, {media_clip("600", 50, 100, "1"), media_clip("601", 400, 100, "1")}),
      track("13", TrackKind::Video, long_video),
      track("14", TrackKind::Audio, sound),
      track("15", TrackKind::Audio, {media_clip("700", 0, 500, "2")}, true),  // the voice others duck under
      track("16", TrackKind::Audio, {}),
      track("17", TrackKind::Adjustment, {media_clip("800", 100, 200, "")}),
  };
  pj::TransitionRow fade;
  fade.label = "Cross Fade";
  fade.clip_id = "1000";
  fade.transition_id = "crossfade";
  fade.at_tick = 90;
  fade.duration = 10;
  t.tracks[2].transitions.push_back(fade);
  t.tracks[4].duck_source = true;
  return rows;
}

pj::ClipRow* clip_of(pj::ProjectRows& rows, const std::string& id) {
  for (auto& t : rows.timeline.tracks) {
    for (auto& c : t.clips) {
      if (c.id == id) return &c;
    }
  }
  return nullptr;
}

// Each version as an edit of the one before, the way the program's edits,
// undos and applied plans change a project.
std::vector<std::pair<const char*, pj::ProjectRows>> versions() {
  std::vector<std::pair<const char*, pj::ProjectRows>> out;
  pj::ProjectRows v = first_version();
  out.emplace_back("first", v);

  clip_of(v, "1150")->start += 5;
  out.emplace_back("one clip moved", v);

  {
    auto& tracks = v.timeline.tracks;
    pj::ClipRow moved = tracks[3].clips[0];
    tracks[3].clips.erase(tracks[3].clips.begin());
    moved.start = 600;
    tracks[4].clips.push_back(moved);
    tracks[1].locked = true;
    clip_of(v, "500")->text = "Hi";
    tracks[2].clips.erase(tracks[2].clips.begin() + 7);
    tracks[1].clips.push_back(media_clip("602", 700, 50, "1"));
    tracks.insert(tracks.begin(), track("18", TrackKind::Video, {media_clip("900", 0, 30, "2")}));
  }
  out.emplace_back("a plan of several edits", v);

  out.emplace_back("undone", first_version());
  v = first_version();

  v.timeline.tracks[5].clips.push_back(media_clip("950", 10, 20, "2"));
  out.emplace_back("an empty track gets a clip", v);

  {
    auto& clips = v.timeline.tracks[1].clips;
    clips[0].start = 500;
    std::swap(clips[0], clips[1]);
  }
  out.emplace_back("two clips change places", v);

  v.timeline.tracks[2].clips.clear();
  v.timeline.tracks[2].transitions.clear();
  out.emplace_back("a track emptied", v);

  v.timeline.tracks.erase(v.timeline.tracks.begin() + 6);
  std::swap(v.timeline.tracks[0], v.timeline.tracks[1]);
  out.emplace_back("tracks removed and reordered", v);
  return out;
}

QVariantList ids(std::initializer_list<const char*> list) {
  QVariantList out;
  for (const char* id : list) out << QString::fromLatin1(id);
  return out;
}

// The questions the panels ask, with what they pass.
struct Question {
  const char* what;
  std::function<QVariant(UiGlobals&)> ask;
};

std::vector<Question> questions() {
  const qint64 far = qint64{1} << 32;
  return {
      {"drag a clip", [](UiGlobals& g) { return QVariant(g.timeline_snap()->snap_tick("13", "1150", 7, 2, 0, 3, false)); }},
      {"drag a clip to another lane",
       [](UiGlobals& g) { return QVariant(g.timeline_snap()->snap_tick("13", "1003", 30, 1, 0, 3, true)); }},
      {"drag a clip far along",
       [far](UiGlobals& g) { return QVariant(g.timeline_snap()->snap_tick("13", "1900", -far + 10, 2, 0, 3, false)); }},
      {"trim an end with its links",
       [](UiGlobals& g) { return QVariant(g.timeline_snap()->snap_move("13", "1003", -20, 0, 3, false, true, false)); }},
      {"trim a start on the main track",
       [](UiGlobals& g) { return QVariant(g.timeline_snap()->snap_move("13", "1150", 12, 0, 3, true, false, true)); }},
      {"drag a group",
       [](UiGlobals& g) {
         return QVariant(g.timeline_snap()->group_drop_targets(ids({"1150", "2150", "600"}), "13", "1150", 4, 3, 0, 3));
       }},
      {"drop a picture", [](UiGlobals& g) { return QVariant(g.timeline_snap()->lane_at(40, 8095, 2, 0, 3, 0, true)); }},
      {"drop a sound", [](UiGlobals& g) { return QVariant(g.timeline_snap()->lane_at(40, 300, 5, 0, 3, 1, false)); }},
      {"snap the ruler", [](UiGlobals& g) { return QVariant(g.timeline_snap()->snap_span("", "", 14996, 0, 5, 0)); }},
      {"ghosts of a selection",
       [](UiGlobals& g) { return QVariant(g.timeline_snap()->snap_candidates(ids({"1150", "2150", "500", "x"}))); }},
      {"the end", [](UiGlobals& g) { return QVariant(g.timeline_math()->timeline_end_tick()); }},
      {"click a linked clip",
       [](UiGlobals& g) { return QVariant(g.model_lookup()->update_row("13", "1150", true)); }},
      {"toggle a clip",
       [](UiGlobals& g) { return QVariant(g.model_lookup()->replace_row(ids({"600", "1003"}), "13", "1003", true)); }},
      {"keep a selection",
       [](UiGlobals& g) { return QVariant(g.model_lookup()->row_index(ids({"2000", "1007", "950", "600"}), "1007")); }},
      {"frame a marquee",
       [](UiGlobals& g) { return QVariant(g.model_lookup()->rows_matching(250, 720, 0.5, 4.5, true)); }},
      {"links in a selection",
       [](UiGlobals& g) { return QVariant(g.model_lookup()->selection_has_links(ids({"601", "2000"}))); }},
      {"inspect a clip", [](UiGlobals& g) { return QVariant(g.clip_inspector()->clip_rows("", "1150")); }},
      {"inspect a text clip", [](UiGlobals& g) { return QVariant(g.clip_inspector()->clip_rows("", "500")); }},
      {"a voice to duck under", [](UiGlobals& g) { return QVariant(g.clip_inspector()->clip_beats("14")); }},
      {"pick on the canvas",
       [](UiGlobals& g) { return QVariant(g.transform_gizmo()->gizmo_handles(60, 320, 180, 640, 360, 1, 0, 0)); }},
      {"over a text clip",
       [](UiGlobals& g) { return QVariant(g.transform_gizmo()->gizmo_contains("500", 10, 470, 228, 640, 360, 1, 0, 0)); }},
      {"move a text clip",
       [](UiGlobals& g) {
         return QVariant(g.transform_gizmo()->gizmo_move("500", 10, 352, 170, 372, 180, 640, 360, 1, 0, 0, 6));
       }},
      {"the box of a text clip",
       [](UiGlobals& g) {
         return QVariant(g.transform_gizmo()->gizmo_bounds("500", 20, 640, 360, 1, 0, 0, false, QVariant()));
       }},
      {"nudge a picture", [](UiGlobals& g) { return QVariant(g.transform_gizmo()->nudge_transform("600", 60, 4, -2)); }},
  };
}

void install(UiGlobals& g) {
  handlers::install_properties_query_handlers(g);
  handlers::install_geometry_handlers(g);
}

QVariantList tracks_shown(UiGlobals& g) {
  return g.session()->project().value("timeline").toMap().value("tracks").value<RowModel*>()->to_list();
}

TEST(NewVersions, EveryQuestionGetsTheAnswerOfTheVersionShownAfresh) {
  testing::app();
  UiGlobals g;
  install(g);
  for (const auto& [what, rows] : versions()) {
    SCOPED_TRACE(what);
    handlers::apply_projection(*g.session(), rows, {}, {});
    // The same version given whole, as a record, to a session that showed
    // nothing before.
    UiGlobals fresh;
    install(fresh);
    fresh.session()->apply_project(handlers::project_record(rows, {}));
    for (const Question& q : questions()) {
      EXPECT_EQ(q.ask(g), q.ask(fresh)) << q.what;
    }
    EXPECT_EQ(tracks_shown(g), tracks_shown(fresh));
  }
}

// An edit that moves one clip makes that clip's row again and nothing else:
// the other rows of the models are the very rows they were, and the tracks
// of the timeline record that did not change are taken over as they were.
TEST(NewVersions, AnEditRemakesOnlyWhatItChanged) {
  testing::app();
  UiGlobals g;
  install(g);
  pj::ProjectRows rows = first_version();
  handlers::apply_projection(*g.session(), rows, {}, {});
  RowModel* tracks = g.session()->tracks_model();
  auto clip_row = [&](int lane, int i) { return tracks->child(lane, "clips")->get(i); };
  const QVariantMap moved_before = clip_row(2, 150), beside_before = clip_row(2, 151), text_before = clip_row(0, 0);
  const QVariantMap track_before = tracks->get(2);
  const timeline::TimelineRecord* record = g.session()->timeline_record();
  ASSERT_NE(record, nullptr);
  const auto* text_clips = record->tracks[0].clips.data();
  const auto* long_clips = record->tracks[2].clips.data();

  clip_of(rows, "1150")->start += 5;
  handlers::apply_projection(*g.session(), rows, {}, {});

  EXPECT_FALSE(clip_row(2, 150).isSharedWith(moved_before));
  EXPECT_EQ(clip_row(2, 150).value("start").toLongLong(), 15005);
  EXPECT_TRUE(clip_row(2, 151).isSharedWith(beside_before));
  EXPECT_TRUE(clip_row(0, 0).isSharedWith(text_before));
  EXPECT_TRUE(tracks->get(2).isSharedWith(track_before));
  record = g.session()->timeline_record();
  EXPECT_EQ(record->tracks[0].clips.data(), text_clips);
  EXPECT_NE(record->tracks[2].clips.data(), long_clips);
  EXPECT_EQ(record->tracks[2].clips[150].start, 15005);
}

// A record handed over whole (by the markup) is read by the first question
// after it: a question asked while the models are still taking it in (a
// delegate made for a new row) does not leave the handlers a timeline made
// from half the rows.
TEST(NewVersions, AQuestionAskedWhileARecordComesInDoesNotStay) {
  testing::app();
  UiGlobals g;
  install(g);
  pj::ProjectRows rows = first_version();
  g.session()->apply_project(handlers::project_record(rows, {}));
  bool asked = false;
  QObject::connect(g.session()->tracks_model(), &QAbstractItemModel::rowsInserted, [&] {
    asked = true;
    g.timeline_math()->timeline_end_tick();
  });
  // A new top track arrives, and the long track gets a clip further on.
  rows.timeline.tracks.insert(rows.timeline.tracks.begin(), track("19", TrackKind::Video, {}));
  rows.timeline.tracks[3].clips.push_back(media_clip("1950", (std::int64_t{1} << 33), 30, "1"));
  g.session()->apply_project(handlers::project_record(rows, {}));
  ASSERT_TRUE(asked);
  EXPECT_EQ(g.timeline_math()->timeline_end_tick().value("end_tick").toLongLong(), (qint64{1} << 33) + 30);
  EXPECT_EQ(g.model_lookup()->update_row("13", "1950", false).value("clip_ids").toList(), ids({"1950"}));
  EXPECT_EQ(g.timeline_snap()->snap_candidates(ids({"1950"})).size(), 1);
}

// A program that ends while a large project still shows in stages lets go
// of it with the session: nothing the showing held stays behind.
TEST(NewVersions, AShowingCutShortGoesWithTheSession) {
  testing::app();
  auto large = std::make_shared<pj::ProjectRows>(first_version());
  auto& long_track = large->timeline.tracks[2].clips;
  for (int i = 0; i < 4000; ++i) long_track.push_back(media_clip(std::to_string(3000 + i), 30000 + i * 100, 90, "1"));
  const std::weak_ptr<const pj::ProjectRows> held = large;
  {
    UiGlobals g;
    install(g);
    handlers::SessionFacts facts;
    facts.new_session = true;
    facts.session = 1;
    handlers::apply_projection(*g.session(), std::shared_ptr<const pj::ProjectRows>(std::move(large)), facts, {});
    ASSERT_TRUE(g.session()->showing()) << "the project showed at once";
  }
  EXPECT_TRUE(held.expired()) << "the showing outlived its session";
}

// A new project of many clips, or one that replaces many, goes into the
// models over several turns of the event loop, under the opening notice;
// what came after it (a later snapshot, the new project's resets) waits.
// Once it shows whole, it answers every question as the version shown afresh,
// with the facts and the editor session it came with, and what waited follows.
TEST(NewVersions, ALargeNewProjectShowsInStagesThenWhole) {
  testing::app();
  UiGlobals g;
  install(g);
  Session& s = *g.session();
  auto facts = [](std::uint64_t session, const char* stem) {
    handlers::SessionFacts f;
    f.new_session = true;
    f.session = session;
    f.file_stem = stem;
    return f;
  };
  auto clips_held = [&] {
    int n = 0;
    for (int i = 0; i < s.tracks_model()->count(); ++i) {
      if (RowModel* clips = s.tracks_model()->child(i, "clips")) n += clips->count();
    }
    return n;
  };
  auto same_as_shown_afresh = [&](const pj::ProjectRows& rows) {
    UiGlobals fresh;
    install(fresh);
    fresh.session()->apply_project(handlers::project_record(rows, {}));
    for (const Question& q : questions()) EXPECT_EQ(q.ask(g), q.ask(fresh)) << q.what;
    EXPECT_EQ(tracks_shown(g), tracks_shown(fresh));
  };
  handlers::apply_projection(s, first_version(), facts(1, "Small"), {});
  ASSERT_FALSE(s.showing()) << "a project of a few hundred clips shows at once";
  ASSERT_EQ(s.shown_session(), std::optional<std::uint64_t>(1));

  pj::ProjectRows large = first_version();
  auto& long_track = large.timeline.tracks[2].clips;
  const pj::ClipRow last = long_track.back();
  long_track.pop_back();
  for (int i = 0; i < 4000; ++i) long_track.push_back(media_clip(std::to_string(3000 + i), 30000 + i * 100, 90, "1"));
  long_track.push_back(last);
  const int revision = s.revision(), epoch = s.session_epoch();
  handlers::apply_projection(s, large, facts(2, "Large"), {});
  EXPECT_TRUE(s.showing());
  EXPECT_TRUE(s.opening());
  EXPECT_EQ(s.opening_title(), "Large");
  EXPECT_EQ(s.shown_session(), std::optional<std::uint64_t>(1)) << "commands would carry a session not shown yet";
  EXPECT_EQ(s.revision(), revision);
  EXPECT_LT(clips_held(), 4000);

  // Meanwhile: an edit's snapshot, then the new project's resets.
  pj::ProjectRows edited = large;
  clip_of(edited, "1150")->start += 5;
  handlers::SessionFacts edited_facts = facts(2, "Large");
  edited_facts.new_session = false;
  edited_facts.dirty = true;
  handlers::apply_projection(s, edited, edited_facts, {});
  s.after_shown([](Session& shown) { shown.advance_session_epoch(); });
  EXPECT_FALSE(s.dirty());
  EXPECT_EQ(s.session_epoch(), epoch);

  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.showing(); }, 60000));
  EXPECT_FALSE(s.opening());
  EXPECT_EQ(s.shown_session(), std::optional<std::uint64_t>(2));
  EXPECT_EQ(s.title(), "Large");
  EXPECT_TRUE(s.dirty());
  EXPECT_NE(s.session_epoch(), epoch);
  EXPECT_EQ(s.revision(), revision + 2);
  same_as_shown_afresh(edited);

  // Back to a project of a few hundred clips: the many go in stages as well.
  handlers::apply_projection(s, first_version(), facts(3, "Small"), {});
  EXPECT_TRUE(s.showing());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.showing(); }, 60000));
  EXPECT_EQ(s.shown_session(), std::optional<std::uint64_t>(3));
  same_as_shown_afresh(first_version());
}

}  // namespace
}  // namespace vantrel_ui
