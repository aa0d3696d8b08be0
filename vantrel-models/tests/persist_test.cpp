/*
 * Checks what a project file looks like, what a load accepts or refuses, and what a save leaves on
 * disk. Most tests take a project or its text, change one thing, and compare the exact text or
 * error message that comes back. Cases about content go through project_to_text and
 * project_from_text in memory; cases about files use save_project and load_project in a TempDir.
 * The two ways of reading differ in one effect: load_project also raises the process-wide id
 * counters, which the tests share. The expected strings pin spacing, key order and wording, so a
 * change to any of these shows up here.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "project_fixture.hpp"
#include "vantrel_models/persist.hpp"

using namespace vantrel_models;
namespace fs = std::filesystem;
using persist::load_project;
using persist::project_from_text;
using persist::project_to_text;
using persist::save_project;

namespace {

// A folder of its own for one test, gone when the object goes out of scope. Use one object per
// folder: a copy would hold the same path, and the first destructor to run would delete the folder
// for both.
class TempDir {
 public:
  TempDir() {
    // mkdtemp overwrites the six X characters in place with a unique suffix, so it needs this
    // writable string and not the path's own constant text.
    std::string tmpl = (fs::temp_directory_path() / "vantrel-persist-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  // Removes everything below the folder as well, so a test may create subfolders and files without
  // clearing them up.
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }
  // File names without their folder, sorted because directory iteration has no set order.
  // Comparing the whole list shows a leftover temporary file, whatever it is called.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  fs::path path_;
};

// Binary mode keeps the bytes as they are on disk for exact comparison. A file that can't be
// opened gives an empty string, not an error.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces what the file held. The stream is flushed and closed as it goes out of scope, so the
// text is on disk for whatever opens the file after the call.
void write_file(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// The message of a failed load from text, or "(loaded)".
std::string load_error(const std::string& text) {
  auto r = project_from_text(text);
  return r ? "(loaded)" : r.error().to_string();
}

// A minimal valid document around the given schema member text.
std::string doc_with(const std::string& schema_member) {
  // The member text brings its own trailing comma, as in "schema": 1, and an empty string gives a
  // document without a schema. The frame rate stands here as the pair [30, 1], while a save writes
  // it as an object with num and den; both forms are read.
  return "{" + schema_member +
         " \"id\": 1, \"name\": \"p\", \"metadata\": {}, \"media\": [],"
         " \"timeline\": {\"frame_rate\": [30, 1], \"tracks\": [], \"order\": [], \"clip_index\": []}}";
}

}  // namespace

TEST(ProjectFile, NewProjectIsSavedByteForByte) {
  TempDir dir;
  Project p = Project::new_("Untitled", 30, 1);
  // A fixed id lets the expected text below be a constant.
  p.id = 5;
  ASSERT_TRUE(save_project(p, dir / "a.vantrel"));
  // An empty extensions list is left out of the schema, while the empty metadata, media and
  // timeline lists are written. The line feed after the last brace comes from save_project;
  // project_to_text ends at the brace.
  EXPECT_EQ(read_file(dir / "a.vantrel"),
            "{\n"
            "  \"schema\": {\n"
            "    \"version\": 2,\n"
            "    \"kind\": \"vantrel.project\"\n"
            "  },\n"
            "  \"id\": 5,\n"
            "  \"name\": \"Untitled\",\n"
            "  \"metadata\": {},\n"
            "  \"media\": [],\n"
            "  \"timeline\": {\n"
            "    \"frame_rate\": {\n"
            "      \"num\": 30,\n"
            "      \"den\": 1\n"
            "    },\n"
            "    \"tracks\": [],\n"
            "    \"order\": [],\n"
            "    \"clip_index\": []\n"
            "  }\n"
            "}\n");
  // Nothing but the target is left in the folder.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a.vantrel"});
}

TEST(ProjectFile, EveryRecordRoundTrips) {
  Project p = fixture::rich_project();
  std::string text = project_to_text(p);
  auto back = project_from_text(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, p);
  // Writing the project again also catches a difference that the equality above might not look at.
  EXPECT_EQ(project_to_text(*back), text);

  TempDir dir;
  ASSERT_TRUE(save_project(p, dir / "rich.vantrel"));
  auto loaded = load_project(dir / "rich.vantrel");
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(*loaded, p);
  EXPECT_EQ(loaded->schema.extensions, (std::vector<std::string>{"a", "b"}));
}

// A grown whole's anchor and the ramp it maps through are saved and read
// back; a whole without them is written as before, without the keys.
TEST(ProjectFile, AGrownWholeKeepsItsAnchorAndRampMap) {
  Project p = fixture::rich_project();
  // A reference into p, so each change to c below changes the project that is written next.
  Clip& c = *p.timeline.tracks.at(TrackId{5}).clip(ClipId{12});
  // Sets the origin but leaves its anchor and ramp map at their defaults, which is the state in
  // which neither key may appear in the text.
  c.origin = RetimeOrigin{c.content.media()->source, c.timeline.duration.value, 3};
  const std::string plain = project_to_text(p);
  EXPECT_EQ(plain.find("\"anchor\""), std::string::npos);
  EXPECT_EQ(plain.find("\"ramp_map\""), std::string::npos);
  auto back = project_from_text(plain);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, p);

  c.origin->anchor = 7;
  c.origin->speed_curve = *speed_curve_preset("hero");
  // The map is given a length shorter than the clip's by 7, the same 7 as the anchor set above.
  c.origin->ramp_map = RampMap{c.content.media()->source, c.timeline.duration.value - 7, *speed_curve_preset("montage")};
  const std::string text = project_to_text(p);
  back = project_from_text(text);
  ASSERT_TRUE(back) << back.error().to_string();
  EXPECT_EQ(*back, p);
  EXPECT_EQ(project_to_text(*back), text);

  // The map is read as carefully as the whole's own ramp.
  c.origin->ramp_map->speed_curve = ScalarParam::keyframed({});
  // project_to_text writes the broken value without complaint; the refusal comes from reading it
  // back.
  auto refused = project_from_text(project_to_text(p));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "invalid project file: clip 12 has a keyframed value without keyframes");
  // The first fault is undone before the next is made, because a refusal reports a single message
  // and the keyframe one could hide the rate one.
  c.origin->ramp_map->speed_curve = *speed_curve_preset("montage");
  c.origin->ramp_map->source.start.rate = {25, 0};
  refused = project_from_text(project_to_text(p));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "invalid project file: clip 12 has a rate with a part that is not positive");
}

TEST(ProjectFile, WrittenOrderDoesNotDependOnHashing) {
  Project p = fixture::rich_project();
  std::string text = project_to_text(p);
  // The same content inserted in another order gives the same text.
  Project q = p;
  // Emptying the map, reserving more buckets and inserting again can change the order in which a
  // hash map is walked, with the content unchanged. The rehash of the tracks below does the same
  // without inserting anything.
  q.media.clear();
  q.media.reserve(100);
  for (auto it = p.media.begin(); it != p.media.end(); ++it) q.media.insert(*it);
  q.timeline.tracks.rehash(257);
  EXPECT_EQ(project_to_text(q), text);
  // Pairs stand in ascending id order: media 3 before 9, tracks 5 before 30.
  EXPECT_LT(text.find("\"id\": 3,"), text.find("\"id\": 9,"));
  // The names stand in for the ids here: Main is track 5 and Adjust is track 30.
  EXPECT_LT(text.find("\"name\": \"Main\""), text.find("\"name\": \"Adjust\""));
  // The effect parameters "a" < "ab" < "amount" < "radius".
  size_t a = text.find("\"a\",\n"), ab = text.find("\"ab\""), amount = text.find("\"amount\""),
         radius = text.find("\"radius\"");
  EXPECT_LT(a, ab);
  EXPECT_LT(ab, amount);
  EXPECT_LT(amount, radius);
}

TEST(ProjectFile, SchemaVersionsKindsAndLayouts) {
  // One document and its outcome. The version is compared only when the document loads, so the
  // refused cases leave it at 0.
  struct Case {
    std::string text;
    std::string error;  // "(loaded)" when the file loads
    uint32_t version = 0;
  };
  // The members of a project without braces or schema, so that the wrapped cases can put them
  // inside an inner object and add a schema of their own.
  const std::string project_body =
      "\"id\": 1, \"name\": \"p\", \"metadata\": {}, \"media\": [],"
      " \"timeline\": {\"frame_rate\": [30, 1], \"tracks\": [], \"order\": [], \"clip_index\": []}";
  const Case cases[] = {
      {doc_with("\"schema\": 1,"), "(loaded)", 1},
      {doc_with("\"schema\": {\"version\": 2, \"kind\": \"\"},"), "(loaded)", 2},
      {doc_with("\"schema\": [1, \"vantrel.project\", [\"x\"]],"), "(loaded)", 1},
      {doc_with("\"schema_version\": 2,"), "(loaded)", 2},
      {doc_with("\"schema\": {\"version\": 2},"),
       "invalid project file: invalid schema: data did not match any variant of untagged enum Repr"},
      {doc_with("\"schema\": null,"),
       "invalid project file: invalid schema: data did not match any variant of untagged enum Repr"},
      {doc_with("\"schema\": -1,"),
       "invalid project file: invalid schema: data did not match any variant of untagged enum Repr"},
      {doc_with("\"schema\": 0,"),
       "unsupported project schema (found ProjectSchema { version: 0, kind: \"vantrel.project\", extensions: [] },"
       " expected ProjectSchema { version: 2, kind: \"vantrel.project\", extensions: [] })"},
      {doc_with("\"schema\": 3,"),
       "unsupported project schema (found ProjectSchema { version: 3, kind: \"vantrel.project\", extensions: [] },"
       " expected ProjectSchema { version: 2, kind: \"vantrel.project\", extensions: [] })"},
      {doc_with("\"schema\": {\"version\": 2, \"kind\": \"Vantrel.Project\", \"extensions\": [\"e\"]},"),
       "unsupported project schema (found ProjectSchema { version: 2, kind: \"Vantrel.Project\", extensions: "
       "[\"e\"] }, expected ProjectSchema { version: 2, kind: \"vantrel.project\", extensions: [] })"},
      {doc_with("\"schema\": 2, \"schema_version\": 2,"), "invalid project file: duplicate field `schema`"},
      {doc_with(""), "invalid project file: missing schema"},
      {"[1, 2]", "invalid project file: missing schema"},
      {"7", "invalid project file: missing schema"},
      {"", "invalid project file: EOF while parsing a value at line 1 column 1"},
      {"\xEF\xBB\xBF" + doc_with("\"schema\": 2,"), "invalid project file: expected value at line 1 column 1"},
      {doc_with("\"schema\": 2,") + "\n\n x", "invalid project file: trailing characters at line 3 column 2"},
      {doc_with("\"schema\": 2,") + "\n  \n", "(loaded)", 2},
      {"{\"schema\": 2, " + project_body.substr(0, project_body.find("\"metadata\"")) +
           "\"media\": [], \"timeline\": {\"frame_rate\": [30, 1], \"tracks\": [], \"order\": [], \"clip_index\": []}}",
       "invalid project file: missing field `metadata`"},
      {"{\"schema\": 2, \"id\": 1}", "invalid project file: missing field `name`"},
      {"{\"schema\": 2, \"id\": -1}", "invalid project file: invalid value: integer `-1`, expected u64"},
      {std::string("{\"schema\": 2, \"name\": \"\xff\"}"), "invalid project file: stream did not contain valid UTF-8"},
      // The wrapped layout: the outer version stands in for a missing schema.
      {"{\"version\": 1, \"project\": {" + project_body + "}}", "(loaded)", 1},
      {"{\"version\": 1, \"project\": {\"schema\": {\"version\": 0, \"kind\": \"vantrel.project\"}, " + project_body +
           "}}",
       "(loaded)", 1},
      {"{\"version\": 1, \"project\": {\"schema\": 2, " + project_body + "}}", "(loaded)", 2},
      {"{\"version\": 1, \"project\": {" + project_body + "}, \"schema\": 2}", "invalid project file: missing field `id`"},
      {"{\"version\": 1.0, \"project\": {" + project_body + "}}", "invalid project file: missing schema"},
      {"{\"version\": 1, \"project\": [1]}", "invalid project file: missing schema"},
  };
  for (const auto& c : cases) {
    auto r = project_from_text(c.text);
    std::string got = r ? "(loaded)" : r.error().to_string();
    EXPECT_EQ(got, c.error) << c.text;
    if (r) {
      // The loaded project keeps the version it was read with: a document with "schema": 1 gives 1
      // here, not the current 2.
      EXPECT_EQ(r->schema.version, c.version) << c.text;
      // Holds for a bare number and for an empty kind too; both are filled in with the current
      // kind.
      EXPECT_EQ(r->schema.kind, "vantrel.project");
    }
  }
}

TEST(ProjectFile, VersionOneIsSavedAsVersionTwoWithItsExtensions) {
  // The extensions are given as b before a, to show that their order is kept and not sorted as map
  // entries are.
  auto r = project_from_text(doc_with("\"schema\": {\"version\": 1, \"kind\": \"vantrel.project\", \"extensions\": [\"b\", \"a\"]},"));
  ASSERT_TRUE(r);
  // Reading does not upgrade the version; it becomes 2 in the text that project_to_text writes.
  EXPECT_EQ(r->schema.version, 1u);
  std::string text = project_to_text(*r);
  const std::string head =
            "{\n  \"schema\": {\n    \"version\": 2,\n    \"kind\": \"vantrel.project\",\n    \"extensions\": [\n"
            "      \"b\",\n      \"a\"\n    ]\n  },\n";
  EXPECT_EQ(text.substr(0, head.size()), head);
  auto again = project_from_text(text);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->schema.extensions, (std::vector<std::string>{"b", "a"}));
}

TEST(ProjectFile, LoadRaisesIdCountersPastLoadedIds) {
  Project p = fixture::rich_project();
  // Drawing a clip id shows where that counter stands. If it gives 41, base is 100041, the clip
  // below gets 100042, and after the load the next clip id must be at least 100043. Each kind of
  // record gets its own offset from base, so a counter raised from another kind's lower id would
  // fall short.
  const uint64_t base = ClipId::next().value + 100000;
  // Ids far beyond anything drawn so far in this process.
  Project q;
  q.schema = ProjectSchema::current();
  q.id = base + 6;
  q.timeline.frame_rate = {30, 1};
  MediaSource m = p.media.at(MediaId{3});
  // The copied media source gets its new id before it is stored, because a map key that differs
  // from its record's id makes the load refuse the file.
  m.id = MediaId{base + 3};
  q.media[m.id] = m;
  Track t = fixture::track(base + 2, TrackKind::Video, "v");
  Clip c = fixture::media_clip(base + 1, base + 3, 0, 10);
  c.link = LinkId{base + 5};
  t.clips.insert(c);
  fixture::put(q, t);
  q.timeline.markers.push_back(Marker{MarkerId{base + 4}, {0, {30, 1}}, "", MarkerColor::red});

  TempDir dir;
  ASSERT_TRUE(save_project(q, dir / "ids.vantrel"));
  // Reading text alone leaves the counters as they are.
  ASSERT_TRUE(project_from_text(project_to_text(q)));
  // This must run before load_project: once the counters are raised they stay raised for the
  // process, and the check could no longer tell what reading text alone did.
  EXPECT_LT(ClipId::next().value, base);
  ASSERT_TRUE(load_project(dir / "ids.vantrel"));
  EXPECT_GT(ClipId::next().value, base + 1);
  EXPECT_GT(TrackId::next().value, base + 2);
  EXPECT_GT(MediaId::next().value, base + 3);
  EXPECT_GT(MarkerId::next().value, base + 4);
  EXPECT_GT(LinkId::next().value, base + 5);
  EXPECT_GT(next_project_id(), base + 6);
}

TEST(ProjectFile, BrokenInvariantsAreRefusedNotRepaired) {
  using Mutate = void (*)(Project&);
  struct Case {
    // A plain function pointer is enough because none of the lambdas captures anything.
    Mutate mutate;
    const char* error;
  };
  // The rules broken here: the order names each track exactly once; the clip index and the tracks
  // agree in both directions; clips suit their track's kind and do not overlap; both parts of a
  // rate or speed are positive; and a keyframed value has at least one keyframe. The messages name
  // a track by its name, or by its id when there is no such track, as with track 99.
  const Case cases[] = {
      {[](Project& p) { p.timeline.order.pop_back(); }, "the track order leaves out track Adjust"},
      {[](Project& p) { p.timeline.order.push_back(TrackId{5}); }, "the track order names track Main twice"},
      {[](Project& p) { p.timeline.order.push_back(TrackId{99}); },
       "the track order names track 99, which is not a track"},
      {[](Project& p) { p.timeline.clip_index.erase(ClipId{12}); }, "the clip index leaves out clip 12"},
      {[](Project& p) { p.timeline.clip_index[ClipId{12}] = TrackId{6}; },
       "the clip index puts clip 12 on track Titles, but it is on track Main"},
      {[](Project& p) { p.timeline.clip_index[ClipId{500}] = TrackId{5}; },
       "the clip index names clip 500, which is not on track Main"},
      {[](Project& p) {
         // The same clip on two tracks.
         p.timeline.tracks.at(TrackId{20}).clips.insert(*p.timeline.tracks.at(TrackId{5}).clip(ClipId{12}));
       },
       "the clip index puts clip 12 on track Main, but it is on track Music"},
      {[](Project& p) { p.timeline.tracks.at(TrackId{6}).kind = TrackKind::Audio; },
       "clip 13 does not suit track Titles (Audio)"},
      {[](Project& p) { p.timeline.tracks.at(TrackId{5}).clip(ClipId{12})->timeline.start.value = 149; },
       "clips 11 and 12 overlap on track Main"},
      {[](Project& p) {
         // A track without a name is named as its header shows it.
         p.timeline.tracks.at(TrackId{5}).name.clear();
         // The same move as in the case before, so the two messages differ only in the track's
         // name: Main there, V1 here.
         p.timeline.tracks.at(TrackId{5}).clip(ClipId{12})->timeline.start.value = 149;
       },
       "clips 11 and 12 overlap on track V1"},
      {[](Project& p) { p.timeline.frame_rate = {30, 0}; }, "the timeline frame rate has a part that is not positive"},
      {[](Project& p) { p.media.at(MediaId{9}).frame_rate = {-25, 1}; },
       "media 9 has a rate with a part that is not positive"},
      {[](Project& p) { p.timeline.tracks.at(TrackId{5}).clip(ClipId{12})->content.media()->source.start.rate = {0, 1}; },
       "clip 12 has a rate with a part that is not positive"},
      {[](Project& p) { p.timeline.tracks.at(TrackId{5}).clip(ClipId{12})->speed = {0, 1}; },
       "clip 12 has a speed with a part that is not positive"},
      {[](Project& p) { p.timeline.markers[2].tick.rate = {30, -1}; },
       "marker 3 has a rate with a part that is not positive"},
      {[](Project& p) { p.timeline.tracks.at(TrackId{5}).clip(ClipId{12})->volume = ScalarParam::keyframed({}); },
       "clip 12 has a keyframed value without keyframes"},
      {[](Project& p) {
         // The keyframe check reaches the parameters of a clip's effects as well as the clip's own
         // values, such as the volume in the case before.
         p.timeline.tracks.at(TrackId{5}).clip(ClipId{11})->effects[0].params["radius"] = ScalarParam::keyframed({});
       },
       "clip 11 has a keyframed value without keyframes"},
      // The whole a part of a retimed clip was cut from is read as carefully.
      {[](Project& p) {
         Clip& c = *p.timeline.tracks.at(TrackId{5}).clip(ClipId{12});
         // The source and length are the clip's own, so the empty keyframe list is the one part of
         // this origin that can cause the refusal.
         c.origin = RetimeOrigin{c.content.media()->source, c.timeline.duration.value, 0, ScalarParam::keyframed({})};
       },
       "clip 12 has a keyframed value without keyframes"},
      {[](Project& p) {
         Clip& c = *p.timeline.tracks.at(TrackId{5}).clip(ClipId{12});
         c.origin = RetimeOrigin{c.content.media()->source, c.timeline.duration.value, 0};
         // Only the rate's second part is spoiled, in the duration and not the start, so both
         // times of the source range are covered between this case and the ramp map's start rate
         // in an earlier test.
         c.origin->source.duration.rate = {25, 0};
       },
       "clip 12 has a rate with a part that is not positive"},
  };
  for (const auto& c : cases) {
    // A new project for each case, so that no fault carries over to the next one. The fault is
    // written out as it stands and must be refused on reading.
    Project p = fixture::rich_project();
    c.mutate(p);
    auto r = project_from_text(project_to_text(p));
    ASSERT_FALSE(r) << c.error;
    EXPECT_EQ(r.error().to_string(), std::string("invalid project file: ") + c.error);
  }
}

TEST(ProjectFile, MapKeysMustNameTheirRecords) {
  Project p = fixture::rich_project();
  std::string text = project_to_text(p);
  // Swaps the first match in a fresh copy of the text, so the calls below don't build on each
  // other. If the pattern isn't there, the expectation fails and the replace then throws, which
  // ends the test.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string t = text;
    size_t at = t.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    t.replace(at, from.size(), to);
    return t;
  };
  // The pattern runs across line breaks and indentation so that it hits the map key and not
  // another 3. The record after the key keeps its own id, which makes the two disagree. A change
  // to the written layout means changing these patterns too.
  EXPECT_EQ(load_error(replace("  \"media\": [\n    [\n      3,", "  \"media\": [\n    [\n      4,")),
            "invalid project file: media map key 4 does not match the media source's id 3");
  EXPECT_EQ(load_error(replace("\"tracks\": [\n      [\n        5,", "\"tracks\": [\n      [\n        55,")),
            "invalid project file: track map key 55 does not match the track's id 5");
  // Key 12 is also the key of another clip on the same track; the mismatch with id 11 is what gets
  // reported.
  EXPECT_EQ(load_error(replace("\"clips\": [\n            [\n              11,",
                               "\"clips\": [\n            [\n              12,")),
            "invalid project file: clip map key 12 does not match the clip's id 11");
}

TEST(ProjectFile, NumbersThatAreNotFinite) {
  Project p = fixture::rich_project();
  std::string text = project_to_text(p);
  // A magnitude beyond the float range reads as infinity and is refused.
  size_t at = text.find("\"x\": 0.1");
  ASSERT_NE(at, std::string::npos);
  // Eight is the length of the text searched for. The largest float is about 3.4e38, so 1e39 is a
  // valid number in the text that overflows only when it is stored as a float.
  text.replace(at, 8, "\"x\": 1e39");
  EXPECT_EQ(load_error(text), "invalid project file: clip 11 holds a number that is not finite");

  // Saving such a project would write null, which never reads back: refused,
  // and an existing file stays as it was.
  TempDir dir;
  // The old content is not a project, which also shows that a save without a guard does not need
  // to understand the file at its target.
  write_file(dir / "p.vantrel", "old");
  p.timeline.tracks.at(TrackId{7}).clip(ClipId{15})->content.generated()->generator.get_if<Generator::Shape>()->width =
      NAN;
  auto r = save_project(p, dir / "p.vantrel");
  ASSERT_FALSE(r);
  // No platform error code is set, because the project itself was refused. The message also lacks
  // the "invalid project file:" prefix that the same finding has on reading.
  EXPECT_FALSE(r.error().code);
  EXPECT_EQ(r.error().to_string(), "clip 15 holds a number that is not finite");
  EXPECT_EQ(read_file(dir / "p.vantrel"), "old");
}

TEST(ProjectFile, FailedSavesLeaveTheOldFile) {
  TempDir dir;
  Project p = fixture::rich_project();
  write_file(dir / "p.vantrel", "last good copy");

  // A media path that is not UTF-8 stops the save before any file is touched.
  Project bad = p;
  // The byte 0xff can't occur in UTF-8. The fault is put into a copy, since p must still save
  // correctly further down.
  bad.media.at(MediaId{3}).path = "/media/\xff.mp4";
  auto r = save_project(bad, dir / "p.vantrel");
  ASSERT_FALSE(r);
  EXPECT_FALSE(r.error().code);
  EXPECT_EQ(r.error().to_string(), "path contains invalid UTF-8 characters");
  EXPECT_EQ(read_file(dir / "p.vantrel"), "last good copy");

  // A folder that does not exist: the platform's error, nothing created.
  r = save_project(p, dir / "missing" / "p.vantrel");
  ASSERT_FALSE(r);
  // Comparing with std::errc tests the meaning of the code, not one platform's number for it.
  EXPECT_EQ(r.error().code, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // The final rename fails (the target is a folder): the temporary file is
  // removed and the target is left alone.
  fs::create_directory(dir / "folder.vantrel");
  // The target's folder exists and can be written to, so the save gets as far as the rename, and a
  // file can't be renamed over a folder.
  r = save_project(p, dir / "folder.vantrel");
  ASSERT_FALSE(r);
  // Only asks that some platform error is set, without fixing which one the rename gives.
  EXPECT_TRUE(r.error().code);
  EXPECT_TRUE(fs::is_directory(dir / "folder.vantrel"));
  // The full listing shows that neither the failed rename nor the refusals before it left a file
  // behind.
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"folder.vantrel", "p.vantrel"}));

  // A successful save replaces the file whole and keeps its permissions.
  ::chmod((dir / "p.vantrel").c_str(), 0640);
  ASSERT_TRUE(save_project(p, dir / "p.vantrel"));
  EXPECT_EQ(read_file(dir / "p.vantrel"), project_to_text(p) + "\n");
  struct stat st {};
  ::stat((dir / "p.vantrel").c_str(), &st);
  // The mask drops the file type bits. 0640 is neither 0600 nor the 0644 that a new file usually
  // gets under a umask of 022, so it must have been carried over from the replaced file.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"folder.vantrel", "p.vantrel"}));
}

// Names the file system takes, up to its 255 bytes (a multi-byte character
// across the temporary name's cut too), are saved and read back; the
// temporary file's name stays short whatever the target's.
TEST(ProjectFile, LongFileNamesSave) {
  const Project p = fixture::rich_project();
  const std::string accented = "\xC3\xA9";  // two bytes
  // With the 8 bytes of ".vantrel" the names are 242, 255 and 255 bytes long. In the third, the
  // accented letter takes bytes 64 and 65, so a cut after 64 bytes would split it.
  for (const std::string& name :
       {std::string(234, 'a') + ".vantrel", std::string(247, 'b') + ".vantrel",
        std::string(63, 'c') + accented + std::string(182, 'c') + ".vantrel"}) {
    TempDir dir;
    // Guards the list itself: a longer name would fail in the file system and say nothing about
    // the save.
    ASSERT_LE(name.size(), 255u);
    auto r = save_project(p, dir / name);
    ASSERT_TRUE(r) << name.size() << " bytes: " << r.error().to_string();
    EXPECT_EQ(dir.names(), std::vector<std::string>{name});
    auto loaded = load_project(dir / name);
    ASSERT_TRUE(loaded) << loaded.error().to_string();
    EXPECT_EQ(project_to_text(*loaded), project_to_text(p));
  }
}

TEST(ProjectFile, ReadingFailures) {
  TempDir dir;
  auto missing = load_project(dir / "none.vantrel");
  ASSERT_FALSE(missing);
  // The platform's text and number are passed on behind the usual prefix: 2 is ENOENT here, and 21
  // below is EISDIR.
  EXPECT_EQ(missing.error().to_string(), "invalid project file: No such file or directory (os error 2)");

  auto folder = load_project(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().to_string(), "invalid project file: Is a directory (os error 21)");

  // Larger than the limit: refused from its size, without reading it.
  {
    int fd = ::open((dir / "big.vantrel").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    // Growing the empty file to one byte past the limit writes no data, so the test stays quick,
    // and where the file system supports holes it takes almost no disk space.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(persist::kMaxProjectFileBytes + 1)), 0);
    ::close(fd);
  }
  auto big = load_project(dir / "big.vantrel");
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().to_string(), "invalid project file: file is larger than 256 MiB");
}
