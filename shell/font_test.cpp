// The character set checked for what a reader of the screen relies on: blank codes are blank,
// every other code shows something of its own, letters keep their neighbours at a distance,
// accented letters are their base letter with a mark, and the line-drawing glyphs meet their
// neighbours edge to edge.
#include "shell/font.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace weather {
namespace {

const Glyph& of(int code) {
  return glyph(static_cast<std::uint8_t>(code));
}

bool lit(const Glyph& g, int row, int col) {
  return (g[row] >> (7 - col)) & 1;
}

int ink(const Glyph& g) {
  int n = 0;
  for (const std::uint8_t row : g) n += std::popcount(row);
  return n;
}

// The glyph as '#' and '.', one line a row, for failure messages.
std::string picture(const Glyph& g) {
  std::string out;
  for (int r = 0; r < 8; ++r) {
    out += '\n';
    for (int c = 0; c < 8; ++c) out += lit(g, r, c) ? '#' : '.';
  }
  return out;
}

std::string named(int code) {
  return "code " + std::to_string(code) + picture(of(code));
}

TEST(Font, BlankCodesAreBlank) {
  for (const int code : {0, 32, 255}) EXPECT_EQ(ink(of(code)), 0) << named(code);
}

TEST(Font, EveryOtherCodeShowsSomething) {
  for (int code = 1; code < 255; ++code) {
    if (code == 32) continue;
    EXPECT_GT(ink(of(code)), 0) << named(code);
  }
}

// Not only printable ASCII, letters and digits: no two codes look the same anywhere in the set.
TEST(Font, NoTwoCodesLookAlike) {
  std::map<Glyph, int> seen;
  for (int code = 1; code < 255; ++code) {
    if (code == 32) continue;
    const auto [at, fresh] = seen.emplace(of(code), code);
    EXPECT_TRUE(fresh) << "codes " << at->second << " and " << code << " look alike"
                       << picture(of(code));
  }
}

// The letters and digits that a line of text is made of, with the ones that reach into row 7.
std::vector<int> lettersAndDigits() {
  std::vector<int> codes;
  for (int c = '0'; c <= '9'; ++c) codes.push_back(c);
  for (int c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
  for (int c = 'a'; c <= 'z'; ++c) codes.push_back(c);
  for (int c = 0x80; c <= 0x9A; ++c) codes.push_back(c);  // accented letters, ae, AE
  for (int c = 0xA0; c <= 0xA5; ++c) codes.push_back(c);
  return codes;
}

bool descends(int code) {
  // g j p q y, C and c cedilla, y diaeresis.
  const int descenders[] = {'g', 'j', 'p', 'q', 'y', 0x80, 0x87, 0x98};
  for (const int c : descenders) {
    if (c == code) return true;
  }
  return false;
}

TEST(Font, LettersAndDigitsKeepColumnSevenClearAndOnlyDescendersReachRowSeven) {
  for (const int code : lettersAndDigits()) {
    const Glyph& g = of(code);
    for (int r = 0; r < 8; ++r) EXPECT_FALSE(lit(g, r, 7)) << named(code);
    EXPECT_EQ(g[7] != 0, descends(code)) << named(code);
  }
}

TEST(Font, AccentedLettersAreTheirBaseLetterWithAMark) {
  // Marks above take rows 0-1 of a small letter, so rows 2-7 are the base letter's; the cedilla
  // hangs below, so rows 0-6 are.
  struct Accented {
    int code;
    char base;
    bool above;
  };
  const Accented letters[] = {
      {0x80, 'C', false}, {0x81, 'u', true}, {0x82, 'e', true}, {0x83, 'a', true},
      {0x84, 'a', true},  {0x85, 'a', true}, {0x86, 'a', true}, {0x87, 'c', false},
      {0x88, 'e', true},  {0x89, 'e', true}, {0x8A, 'e', true}, {0x8B, 'i', true},
      {0x8C, 'i', true},  {0x8D, 'i', true}, {0x93, 'o', true}, {0x94, 'o', true},
      {0x95, 'o', true},  {0x96, 'u', true}, {0x97, 'u', true}, {0x98, 'y', true},
      {0xA0, 'a', true},  {0xA1, 'i', true}, {0xA2, 'o', true}, {0xA3, 'u', true},
      {0xA4, 'n', true},
  };
  for (const Accented& a : letters) {
    const Glyph& accented = of(a.code);
    const Glyph& base = of(a.base);
    const int from = a.above ? 2 : 0;
    const int to = a.above ? 7 : 6;
    for (int r = from; r <= to; ++r) {
      EXPECT_EQ(accented[r], base[r])
          << "row " << r << " of " << named(a.code) << "\nbase" << picture(base);
    }
    const int markRow = a.above ? 0 : 7;
    EXPECT_TRUE(accented[markRow] != 0 || (a.above && accented[1] != 0)) << named(a.code);
  }
  // Capitals with a mark above are drawn shorter to make room; the mark still sits on top.
  for (const int code : {0x8E, 0x8F, 0x90, 0x99, 0x9A, 0xA5}) {
    EXPECT_NE(of(code)[0], 0) << named(code);
    EXPECT_EQ(of(code)[7], 0) << named(code);
  }
}

TEST(Font, ShadesDarkenByQuarters) {
  EXPECT_EQ(ink(of(176)), 16) << named(176);
  EXPECT_EQ(ink(of(177)), 32) << named(177);
  EXPECT_EQ(ink(of(178)), 48) << named(178);
  EXPECT_EQ(ink(of(219)), 64) << named(219);
}

TEST(Font, HalfBlocksSplitTheFullBlock) {
  const struct {
    int one, other;
  } halves[] = {{223, 220}, {221, 222}};  // upper and lower, left and right
  for (const auto& h : halves) {
    EXPECT_EQ(ink(of(h.one)), 32) << named(h.one);
    for (int r = 0; r < 8; ++r) {
      EXPECT_EQ(of(h.one)[r] & of(h.other)[r], 0) << "row " << r << " of " << h.one;
      EXPECT_EQ(of(h.one)[r] | of(h.other)[r], 0xFF) << "row " << r << " of " << h.one;
    }
  }
}

// The edges of a cell, as the pixels lit along them.
enum Side { kLeft, kRight, kTop, kBottom };

std::uint8_t edge(const Glyph& g, Side side) {
  std::uint8_t bits = 0;
  for (int i = 0; i < 8; ++i) {
    const bool on = side == kLeft    ? lit(g, i, 0)
                    : side == kRight ? lit(g, i, 7)
                    : side == kTop   ? lit(g, 0, i)
                                     : lit(g, 7, i);
    if (on) bits |= static_cast<std::uint8_t>(0x80 >> i);
  }
  return bits;
}

// Separate strokes in a glyph: groups of lit pixels joined side to side or top to bottom.
int strokes(const Glyph& g) {
  bool seen[8][8] = {};
  int count = 0;
  for (int r0 = 0; r0 < 8; ++r0) {
    for (int c0 = 0; c0 < 8; ++c0) {
      if (!lit(g, r0, c0) || seen[r0][c0]) continue;
      ++count;
      std::vector<std::pair<int, int>> todo = {{r0, c0}};
      seen[r0][c0] = true;
      while (!todo.empty()) {
        const auto [r, c] = todo.back();
        todo.pop_back();
        for (const auto& [dr, dc] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int nr = r + dr, nc = c + dc;
          if (nr < 0 || nr > 7 || nc < 0 || nc > 7 || seen[nr][nc] || !lit(g, nr, nc)) continue;
          seen[nr][nc] = true;
          todo.push_back({nr, nc});
        }
      }
    }
  }
  return count;
}

// Each line-drawing glyph: its arms (0 none, 1 single, 2 double) and how many separate strokes
// it is drawn with: a double line is two, and where double lines meet they turn their corners
// without crossing.
struct Lines {
  int code;
  int left, right, up, down;
  int strokes;
};

constexpr Lines kLines[] = {
    {179, 0, 0, 1, 1, 1},  // vertical
    {180, 1, 0, 1, 1, 1},  // vertical and left
    {181, 2, 0, 1, 1, 1},  // vertical and double left
    {182, 1, 0, 2, 2, 2},  // double vertical and left
    {183, 1, 0, 0, 2, 1},  // left and double down
    {184, 2, 0, 0, 1, 1},  // double left and down
    {185, 2, 0, 2, 2, 3},  // double vertical and double left
    {186, 0, 0, 2, 2, 2},  // double vertical
    {187, 2, 0, 0, 2, 2},  // double down and left
    {188, 2, 0, 2, 0, 2},  // double up and left
    {189, 1, 0, 2, 0, 1},  // left and double up
    {190, 2, 0, 1, 0, 1},  // double left and up
    {191, 1, 0, 0, 1, 1},  // down and left
    {192, 0, 1, 1, 0, 1},  // up and right
    {193, 1, 1, 1, 0, 1},  // horizontal and up
    {194, 1, 1, 0, 1, 1},  // horizontal and down
    {195, 0, 1, 1, 1, 1},  // vertical and right
    {196, 1, 1, 0, 0, 1},  // horizontal
    {197, 1, 1, 1, 1, 1},  // cross
    {198, 0, 2, 1, 1, 1},  // vertical and double right
    {199, 0, 1, 2, 2, 2},  // double vertical and right
    {200, 0, 2, 2, 0, 2},  // double up and right
    {201, 0, 2, 0, 2, 2},  // double down and right
    {202, 2, 2, 2, 0, 3},  // double horizontal and up
    {203, 2, 2, 0, 2, 3},  // double horizontal and down
    {204, 0, 2, 2, 2, 3},  // double vertical and right
    {205, 2, 2, 0, 0, 2},  // double horizontal
    {206, 2, 2, 2, 2, 4},  // double cross
    {207, 2, 2, 1, 0, 2},  // double horizontal and up
    {208, 1, 1, 2, 0, 1},  // horizontal and double up
    {209, 2, 2, 0, 1, 2},  // double horizontal and down
    {210, 1, 1, 0, 2, 1},  // horizontal and double down
    {211, 0, 1, 2, 0, 1},  // double up and right
    {212, 0, 2, 1, 0, 1},  // up and double right
    {213, 0, 2, 0, 1, 1},  // down and double right
    {214, 0, 1, 0, 2, 1},  // double down and right
    {215, 1, 1, 2, 2, 1},  // double vertical, horizontal across it
    {216, 2, 2, 1, 1, 1},  // double horizontal, vertical across it
    {217, 1, 0, 1, 0, 1},  // up and left
    {218, 0, 1, 0, 1, 1},  // down and right
};

// What a single and a double line leave on the edge they run into, taken from the plain lines.
struct Edges {
  std::uint8_t across[3];  // on the left and right edges: none, single, double
  std::uint8_t down[3];    // on the top and bottom edges
};

Edges lineEdges() {
  return {{0, edge(of(196), kRight), edge(of(205), kRight)},
          {0, edge(of(179), kTop), edge(of(186), kTop)}};
}

TEST(Font, PlainLinesAreCentredAndDoubleLinesApart) {
  const Edges e = lineEdges();
  // Across the cell a vertical line is centred: its columns mirror onto themselves.
  for (const int kind : {1, 2}) {
    const std::uint8_t cols = e.down[kind];
    std::uint8_t mirrored = 0;
    for (int i = 0; i < 8; ++i) {
      if (cols & (0x80 >> i)) mirrored |= static_cast<std::uint8_t>(0x01 << i);
    }
    EXPECT_EQ(cols, mirrored) << "line kind " << kind;
  }
  // A line meets an edge as one run of pixels, a double line as two; the two of a double
  // vertical line have two dark columns between them.
  const auto runs = [](std::uint8_t bits) {
    return std::popcount(static_cast<std::uint8_t>(bits & ~(bits >> 1)));
  };
  const auto gap = [](std::uint8_t bits) {
    const int span = 8 - std::countl_zero(bits) - std::countr_zero(bits);
    return span - std::popcount(bits);
  };
  for (const std::uint8_t line : {e.across[1], e.down[1]}) {
    EXPECT_EQ(runs(line), 1) << int{line};
    EXPECT_EQ(gap(line), 0) << int{line};
  }
  EXPECT_EQ(runs(e.across[2]), 2) << int{e.across[2]};
  EXPECT_EQ(runs(e.down[2]), 2) << int{e.down[2]};
  EXPECT_EQ(gap(e.down[2]), 2) << int{e.down[2]};
}

TEST(Font, LineArmsRunToTheEdgesTheyPointAt) {
  const Edges e = lineEdges();
  for (const Lines& l : kLines) {
    const Glyph& g = of(l.code);
    EXPECT_EQ(edge(g, kLeft), e.across[l.left]) << "left edge of " << named(l.code);
    EXPECT_EQ(edge(g, kRight), e.across[l.right]) << "right edge of " << named(l.code);
    EXPECT_EQ(edge(g, kTop), e.down[l.up]) << "top edge of " << named(l.code);
    EXPECT_EQ(edge(g, kBottom), e.down[l.down]) << "bottom edge of " << named(l.code);
    EXPECT_EQ(strokes(g), l.strokes) << named(l.code);
  }
}

// Typical neighbours, left to right and top to bottom: the lines continue across the shared
// edge. The integral's two halves join the same way.
TEST(Font, NeighbouringLinesJoin) {
  const struct {
    int first, second;
  } beside[] = {
      {196, 196}, {218, 196}, {196, 191}, {196, 194}, {195, 196}, {196, 197}, {197, 180},
      {205, 205}, {201, 205}, {205, 187}, {205, 203}, {204, 205}, {205, 206}, {206, 185},
      {213, 205}, {205, 209}, {198, 205}, {205, 216}, {205, 190}, {214, 196}, {196, 210},
      {199, 196}, {196, 215}, {196, 183}, {211, 196}, {196, 189}, {200, 202}, {202, 188},
  };
  for (const auto& p : beside) {
    const std::uint8_t right = edge(of(p.first), kRight);
    EXPECT_NE(right, 0) << named(p.first);
    EXPECT_EQ(right, edge(of(p.second), kLeft)) << p.first << " then " << p.second;
  }
  const struct {
    int first, second;
  } above[] = {
      {179, 179}, {218, 179}, {179, 192}, {194, 179}, {179, 193}, {197, 179}, {186, 186},
      {201, 186}, {186, 200}, {203, 186}, {186, 202}, {206, 186}, {214, 186}, {186, 208},
      {213, 179}, {179, 207}, {215, 199}, {216, 198}, {184, 190}, {183, 189}, {244, 245},
  };
  for (const auto& p : above) {
    const std::uint8_t bottom = edge(of(p.first), kBottom);
    EXPECT_NE(bottom, 0) << named(p.first);
    EXPECT_EQ(bottom, edge(of(p.second), kTop)) << p.first << " above " << p.second;
  }
}

}  // namespace
}  // namespace weather
