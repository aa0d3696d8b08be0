/*
 * Checks the library grid's arithmetic with plain numbers: how many columns fit, how long the
 * content is, where a tile sits and how many ticks a dragged item takes. The expected values share
 * one layout, 100-unit tiles with gaps and edges of 10, so the column, length and position tables
 * must change together.
 */
#include "vantrel_ui/library_grid/grid.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace g = vantrel_ui::library_grid;

// A column is added only once it fits whole: two need 10 + 100 + 10 + 100 + 10 = 230, so 229 still
// gives one.
TEST(LibraryGrid, ColumnsFollowTheWidth) {
  struct Case {
    double width;
    int columns;
  } cases[] = {{0, 1},   {119, 1}, {229, 1}, {230, 2}, {339, 2},
               {340, 3}, {350, 3}, {449, 3}, {450, 4}, {-50, 1}};
  for (const auto& c : cases) EXPECT_EQ(g::columns(c.width, 10), c.columns) << c.width;
  EXPECT_EQ(g::columns(std::numeric_limits<double>::quiet_NaN(), 10), 1);
  // Converting a double beyond int's range is undefined in C++, so a huge width must saturate
  // first.
  EXPECT_EQ(g::columns(1e300, 10), std::numeric_limits<int>::max());
}

TEST(LibraryGrid, RowsAndContentSize) {
  struct Case {
    int count, cols, rows;
    double height;
  } cases[] = {{0, 3, 0, 0}, {1, 3, 1, 120}, {3, 3, 1, 120}, {4, 3, 2, 230},
               {3, 1, 3, 340}, {10, 3, 4, 450}, {-2, 3, 0, 0}, {5, 0, 0, 0}};
  // The row count feeds the length: 4 tiles in 3 columns make 2 rows, 2 * 110 + 10 = 230. No rows
  // means 0, without the edges.
  for (const auto& c : cases) {
    const int r = g::rows(c.count, c.cols);
    EXPECT_EQ(r, c.rows) << c.count << "/" << c.cols;
    EXPECT_DOUBLE_EQ(g::content_length(r, 10, 10), c.height) << c.count << "/" << c.cols;
  }
  // An empty grid is still as wide as its columns.
  EXPECT_DOUBLE_EQ(g::content_length(1, 10, 10), 120);
  EXPECT_DOUBLE_EQ(g::content_length(3, 10, 10), 340);
}

TEST(LibraryGrid, TilesRunAlongALineFirst) {
  struct Case {
    int index, cols;
    double x, y;
  } cases[] = {{0, 3, 10, 10},  {1, 3, 120, 10}, {2, 3, 230, 10}, {3, 3, 10, 120},
               {2, 1, 10, 230}, {2, 2, 10, 120}, {4, 0, 10, 450}, {-1, 3, 230, -100}};
  // Zero columns count as one here, so index 4 lands at 10 + 4 * 110 = 450; index -1 floors to row
  // -1, last column.
  for (const auto& c : cases) {
    const auto p = g::tile_position(c.index, c.cols, 10, 10);
    EXPECT_DOUBLE_EQ(p.x, c.x) << c.index << "/" << c.cols;
    EXPECT_DOUBLE_EQ(p.y, c.y) << c.index << "/" << c.cols;
  }
}

TEST(LibraryGrid, DragLengths) {
  EXPECT_EQ(g::seconds_to_ticks(3, 24, 1), 72);
  // 5 * 30000 / 1001 is 149.85, rounded to 150.
  EXPECT_EQ(g::seconds_to_ticks(5, 30000, 1001), 150);
  EXPECT_EQ(g::seconds_to_ticks(3, 0, 1), 1);
  EXPECT_EQ(g::seconds_to_ticks(3, 24, 0), g::max_markup_tick);
  EXPECT_EQ(g::seconds_to_ticks(3, 0, 0), 1);
  // Past the 32-bit range the length stays whole, up to what the markup holds.
  EXPECT_EQ(g::seconds_to_ticks(1e12, 24, 1), 24000000000000);
  EXPECT_EQ(g::seconds_to_ticks(5, 2147483647, 1), 10737418235);
  EXPECT_EQ(g::seconds_to_ticks(1e300, 24, 1), g::max_markup_tick);
  // A clip keeps its own length; a still image or an unknown length lands
  // with the still default instead of an empty clip.
  EXPECT_EQ(g::media_drag_ticks(480, false, 24, 1), 480);
  EXPECT_EQ(g::media_drag_ticks(0, true, 24, 1), 120);
  // A still's own length is ignored, even a nonzero one: 5 seconds at 24 give 120.
  EXPECT_EQ(g::media_drag_ticks(1, true, 24, 1), 120);
  EXPECT_EQ(g::media_drag_ticks(0, false, 25, 1), 125);
}

TEST(LibraryGrid, PanelWidthStaysInItsRange) {
  EXPECT_DOUBLE_EQ(g::clamp_panel_width(400, 350, 800), 400);
  EXPECT_DOUBLE_EQ(g::clamp_panel_width(120, 350, 800), 350);
  EXPECT_DOUBLE_EQ(g::clamp_panel_width(5000, 350, 800), 800);
  // NaN fails every ordered comparison, so it needs a defined result: the minimum.
  EXPECT_DOUBLE_EQ(g::clamp_panel_width(std::numeric_limits<double>::quiet_NaN(), 350, 800), 350);
}
