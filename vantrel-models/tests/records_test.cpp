/*
 * Pins the built-in effect and transition catalogues, the values a new project, timeline and clip
 * start with, and the letter-case mapping of text. Lookups go by id and give null on a miss, while
 * catalogue order and size are fixed by the expectations here, so adding an entry means changing
 * the counts too.
 */
#include <vantrel_models/project.hpp>

#include <gtest/gtest.h>

namespace vantrel_models {
namespace {

TEST(Catalogue, EffectLookup) {
  const EffectDef* blur = effect_def("gaussian_blur");
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->name, "Gaussian Blur");
  ASSERT_EQ(blur->params.size(), 1u);
  EXPECT_EQ(blur->params[0].id, "radius");
  EXPECT_EQ(blur->params[0].default_value, 4.0f);
  EXPECT_EQ(blur->params[0].max, 64.0f);
  // The id must match byte for byte: another case, a bare prefix, a trailing space and the empty
  // string all miss.
  for (const char* miss : {"Gaussian_Blur", "", "gaussian", "gaussian_blur "}) EXPECT_EQ(effect_def(miss), nullptr);
  EXPECT_EQ(effect_catalogue().size(), 10u);
  const EffectDef* glow = effect_def("glow");
  ASSERT_EQ(glow->params.size(), 2u);
  EXPECT_EQ(glow->params[1].id, "intensity");
  EXPECT_EQ(glow->params[1].max, 4.0f);
  EXPECT_EQ(effect_def("grain")->name, "Film Grain");
}

TEST(Catalogue, TransitionLookup) {
  ASSERT_NE(transition_def("slide"), nullptr);
  EXPECT_EQ(transition_def("slide")->name, "Slide");
  EXPECT_EQ(transition_def("crossfade "), nullptr);
  EXPECT_EQ(transition_catalogue().size(), 8u);
  EXPECT_EQ(transition_catalogue()[0].name, "Cross Fade");
}

TEST(Project, NewGivesFreshIdsAndInitialValues) {
  Project a = Project::new_("A", 30, 1);
  Project b = Project::new_("B", 30000, 1001);
  EXPECT_GT(b.id, a.id);
  EXPECT_EQ(a.schema, ProjectSchema::current());
  EXPECT_EQ(a.name, "A");
  EXPECT_TRUE(a.media.empty());
  EXPECT_EQ(b.timeline.frame_rate, (Rational{30000, 1001}));
  EXPECT_EQ(a.timeline.canvas.aspect, CanvasAspect::Auto);
  EXPECT_EQ(canvas_aspect_name(CanvasAspect::Portrait4x5), "4:5");
  EXPECT_EQ(canvas_aspect_from_name("21:9"), CanvasAspect::Cinema21x9);
  EXPECT_FALSE(canvas_aspect_from_name("4:3"));
  // A 0/0 rate is accepted, and the duration of a timeline without tracks is tick 0 at that same
  // rate.
  Timeline odd = Timeline::new_(0, 0);
  EXPECT_EQ(odd.duration(), (RationalTime{0, {0, 0}}));
}

TEST(Clip, InitialValues) {
  Clip c;
  EXPECT_EQ(c.speed, (Rational{1, 1}));
  EXPECT_EQ(*c.speed_curve.constant_value(), 1.0f);
  EXPECT_EQ(*c.volume.constant_value(), 1.0f);
  EXPECT_TRUE(c.preserve_pitch);
  EXPECT_EQ(c.crop, (CropRect{0, 0, 1, 1}));
  EXPECT_EQ(c.transform.sample_at_tick(0), (TransformSample{0, 0, 0.5f, 0.5f, 1, 0, 1}));
  EXPECT_FALSE(c.link);
}

TEST(TextCase, FullUnicodeMapping) {
  // Case mapping may change the length: ß becomes SS, even at the start of a title word. A capital
  // sigma that ends a word takes its final form. In title case only white space, including the
  // no-break and ideographic spaces, starts a new word, so the apostrophe in "d'été" does not, and
  // the bracket in "(aB" uses up the first place and leaves the a small.
  const std::tuple<TextCase, const char*, const char*> cases[] = {
      {TextCase::Normal, "MiXeD", "MiXeD"},
      {TextCase::Upper, "straße", "STRASSE"},
      {TextCase::Lower, "ΟΔΟΣ ΟΔΟΣ", "οδος οδος"},
      {TextCase::Lower, "ΟΔΟΣ", "οδος"},
      {TextCase::Title, "", ""},
      {TextCase::Title, "hELLO  wORLD", "Hello  World"},
      {TextCase::Title, "ÉCOLE d'été", "École D'été"},
      {TextCase::Title, "(aB", "(ab"},
      {TextCase::Title, "a\u00A0b\u3000c\td", "A\u00A0B\u3000C\tD"},
      {TextCase::Title, "ßa", "SSa"},
  };
  for (const auto& [text_case, in, out] : cases) EXPECT_EQ(text_case_apply(text_case, in), out) << in;
}

}  // namespace
}  // namespace vantrel_models
