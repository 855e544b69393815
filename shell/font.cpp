// The 8 x 8 character set of the graphics screen. Letters, digits, punctuation and symbols are
// drawn by hand below as pixel art; accented letters are a base letter with a mark laid over
// it; shades, half blocks and the line-drawing glyphs are generated from their geometry. The
// whole table is built at compile time, so glyph() is a lookup.
//
// The drawing: letters and digits keep to columns 0-6 and rows 0-6, so column 7 and row 7
// keep neighbouring cells apart; g, j, p, q and y (and a few symbols) reach into row 7. Small
// letters are rows 2-6 tall. Stems are two pixels wide and strokes across one row thick: the
// screen's pixels are about twice as tall as they are wide, so this gives even strokes.
#include "shell/font.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace weather {
namespace {

constexpr int kSize = 8;

using Art = std::array<std::string_view, kSize>;

// Glyphs drawn by hand, up to eight side by side: row string r holds row r of each glyph of the
// strip, eight pixels a glyph ('#' lit, '.' dark) and one space between glyphs.
struct Strip {
  int first;  // the code of the strip's first glyph; the others follow it in order
  Art rows;
};

// How many glyphs a strip holds. A row of another length or with a stray character is not a
// constant expression, so a slip in the drawings stops the build.
constexpr int glyphCount(const Art& rows) {
  const std::size_t width = rows[0].size();
  if ((width + 1) % (kSize + 1) != 0) throw "a strip row is not a whole number of glyphs";
  for (const std::string_view row : rows) {
    if (row.size() != width) throw "the rows of a strip differ in length";
    for (std::size_t i = 0; i < row.size(); ++i) {
      const bool gap = i % (kSize + 1) == kSize;
      if (gap ? row[i] != ' ' : row[i] != '#' && row[i] != '.') throw "stray character";
    }
  }
  return static_cast<int>((width + 1) / (kSize + 1));
}

// Glyph `index` of a strip.
constexpr Glyph cut(const Art& rows, int index) {
  if (index < 0 || index >= glyphCount(rows)) throw "no such glyph in the strip";
  Glyph g{};
  for (int r = 0; r < kSize; ++r) {
    for (int c = 0; c < kSize; ++c) {
      if (rows[r][index * (kSize + 1) + c] == '#') g[r] |= static_cast<std::uint8_t>(0x80 >> c);
    }
  }
  return g;
}

// clang-format off
constexpr Strip kDrawn[] = {
    //       blank    smiley   smiley*  heart    diamond  club     spade    bullet
    {0x00, {"........ .#####.. .#####.. .##.##.. ...#.... ..###... ...#.... ........",
            "........ #.....#. #######. #######. ..###... .#####.. ..###... ........",
            "........ #.#.#.#. ##.#.##. #######. .#####.. .#####.. .#####.. ..###...",
            "........ #.....#. #######. #######. #######. #.###.#. #######. .#####..",
            "........ ##...##. #.###.#. .#####.. .#####.. #######. #######. .#####..",
            "........ #.###.#. ##...##. ..###... ..###... #.###.#. .#.#.#.. ..###...",
            "........ #.....#. #######. ...#.... ...#.... ...#.... ...#.... ........",
            "........ .#####.. .#####.. ........ ........ ..###... ..###... ........"}},
    //       bullet*  ring     ring*    male     female   note     notes    sun
    {0x08, {"######## ........ ######## ...####. .####... ...##... ..#####. #..#..#.",
            "######## ..###... ##...### .....##. ##..##.. ...###.. ..#####. .#.#.#..",
            "##...### .#...#.. #.###.## ....#.#. ##..##.. ...####. ..#...#. ..###...",
            "#.....## #.....#. .#####.# .####... .####... ...##.#. ..#...#. ###.###.",
            "#.....## #.....#. .#####.# ##..##.. ..##.... ...##... ..#...#. ..###...",
            "##...### .#...#.. #.###.## ##..##.. ######.. .####... ###.###. .#.#.#..",
            "######## ..###... ##...### ##..##.. ..##.... #####... ###.###. #..#..#.",
            "######## ........ ######## .####... ........ .###.... ........ ........"}},
    //       tri-rt   tri-lt   up-down  !!       pilcrow  section  bar      updown_
    {0x10, {"##...... .....##. ..##.... ##..##.. .######. ..####.. ........ ..##....",
            "####.... ...####. .####... ##..##.. ####.#.. .##..... ........ .####...",
            "######.. .######. ######.. ##..##.. ####.#.. ..###... ........ ######..",
            "#######. #######. ..##.... ##..##.. .###.#.. .##.##.. ........ ..##....",
            "######.. .######. ..##.... ##..##.. ...#.#.. .##.##.. #######. ######..",
            "####.... ...####. ######.. ........ ...#.#.. ..###... #######. .####...",
            "##...... .....##. .####... ##..##.. ...#.#.. ....##.. #######. ..##....",
            "........ ........ ..##.... ........ ........ .####... ........ ########"}},
    //       up       down     right    left     angle    left-rt  tri-up   tri-dn
    {0x18, {"..##.... ..##.... ........ ........ ........ ........ ........ ........",
            ".####... ..##.... ....#... ..#..... ........ ..#.#... ........ ........",
            "######.. ..##.... ....##.. .##..... ##...... .##.##.. ...#.... #######.",
            "..##.... ..##.... #######. #######. ##...... #######. ..###... .#####..",
            "..##.... ######.. ....##.. .##..... ##...... .##.##.. .#####.. ..###...",
            "..##.... .####... ....#... ..#..... #######. ..#.#... #######. ...#....",
            "..##.... ..##.... ........ ........ ........ ........ ........ ........",
            "........ ........ ........ ........ ........ ........ ........ ........"}},
    //       space    !        "        #        $        %        &        '
    {0x20, {"........ ..##.... .##.##.. .##.##.. ...#.... ........ ..###... ..##....",
            "........ ..##.... .##.##.. .##.##.. .######. ##...##. .##.##.. ..##....",
            "........ ..##.... .##.##.. #######. ##.#.... ##..##.. ..###... .##.....",
            "........ ..##.... ........ .##.##.. .#####.. ...##... .###.##. ........",
            "........ ..##.... ........ #######. ...#.##. ..##.... ##.###.. ........",
            "........ ........ ........ .##.##.. ######.. .##..##. ##..##.. ........",
            "........ ..##.... ........ .##.##.. ...#.... ##...##. .###.##. ........",
            "........ ........ ........ ........ ........ ........ ........ ........"}},
    //       (        )        *        +        ,        -        .        /
    {0x28, {"...##... .##..... ........ ........ ........ ........ ........ .....##.",
            "..##.... ..##.... .##.##.. ..##.... ........ ........ ........ ....##..",
            ".##..... ...##... ..###... ..##.... ........ ........ ........ ...##...",
            ".##..... ...##... #######. ######.. ........ ######.. ........ ..##....",
            ".##..... ...##... ..###... ..##.... ........ ........ ........ .##.....",
            "..##.... ..##.... .##.##.. ..##.... ..##.... ........ ..##.... ##......",
            "...##... .##..... ........ ........ ..##.... ........ ..##.... #.......",
            "........ ........ ........ ........ .##..... ........ ........ ........"}},
    //       0        1        2        3        4        5        6        7
    {0x30, {".#####.. ...##... .#####.. .#####.. ....###. #######. ..####.. #######.",
            "##...##. ..###... ##...##. ##...##. ...####. ##...... .##..... ##...##.",
            "##..###. .####... .....##. .....##. ..##.##. ######.. ##...... ....##..",
            "##.#.##. ...##... ...###.. ..####.. .##..##. .....##. ######.. ...##...",
            "###..##. ...##... .###.... .....##. #######. .....##. ##...##. ..##....",
            "##...##. ...##... ##...... ##...##. .....##. ##...##. ##...##. ..##....",
            ".#####.. .######. #######. .#####.. .....##. .#####.. .#####.. ..##....",
            "........ ........ ........ ........ ........ ........ ........ ........"}},
    //       8        9        :        ;        <        =        >        ?
    {0x38, {".#####.. .#####.. ........ ........ ...##... ........ .##..... .#####..",
            "##...##. ##...##. ..##.... ..##.... ..##.... ........ ..##.... ##...##.",
            "##...##. ##...##. ..##.... ..##.... .##..... ######.. ...##... ....##..",
            ".#####.. .######. ........ ........ ##...... ........ ....##.. ...##...",
            "##...##. .....##. ........ ........ .##..... ######.. ...##... ...##...",
            "##...##. ....##.. ..##.... ..##.... ..##.... ........ ..##.... ........",
            ".#####.. .####... ..##.... ..##.... ...##... ........ .##..... ...##...",
            "........ ........ ........ .##..... ........ ........ ........ ........"}},
    //       @        A        B        C        D        E        F        G
    {0x40, {".#####.. ..###... ######.. .#####.. #####... #######. #######. .#####..",
            "##...##. .##.##.. ##...##. ##...##. ##..##.. ##...... ##...... ##...##.",
            "##.####. ##...##. ##...##. ##...... ##...##. ##...... ##...... ##......",
            "##.####. ##...##. ######.. ##...... ##...##. ######.. ######.. ##.####.",
            "##.###.. #######. ##...##. ##...... ##...##. ##...... ##...... ##...##.",
            "##...... ##...##. ##...##. ##...##. ##..##.. ##...... ##...... ##...##.",
            ".#####.. ##...##. ######.. .#####.. #####... #######. ##...... .######.",
            "........ ........ ........ ........ ........ ........ ........ ........"}},
    //       H        I        J        K        L        M        N        O
    {0x48, {"##...##. .####... ...####. ##...##. ##...... ##...##. ##...##. .#####..",
            "##...##. ..##.... ....##.. ##..##.. ##...... ###.###. ###..##. ##...##.",
            "##...##. ..##.... ....##.. ##.##... ##...... #######. ####.##. ##...##.",
            "#######. ..##.... ....##.. ####.... ##...... ##.#.##. ##.####. ##...##.",
            "##...##. ..##.... ##..##.. ##.##... ##...... ##...##. ##..###. ##...##.",
            "##...##. ..##.... ##..##.. ##..##.. ##...... ##...##. ##...##. ##...##.",
            "##...##. .####... .####... ##...##. #######. ##...##. ##...##. .#####..",
            "........ ........ ........ ........ ........ ........ ........ ........"}},
    //       P        Q        R        S        T        U        V        W
    {0x50, {"######.. .#####.. ######.. .#####.. ######.. ##...##. ##...##. ##...##.",
            "##...##. ##...##. ##...##. ##...##. ..##.... ##...##. ##...##. ##...##.",
            "##...##. ##...##. ##...##. ##...... ..##.... ##...##. ##...##. ##...##.",
            "######.. ##...##. ######.. .#####.. ..##.... ##...##. ##...##. ##.#.##.",
            "##...... ##.#.##. ##.##... .....##. ..##.... ##...##. .##.##.. #######.",
            "##...... ##..##.. ##..##.. ##...##. ..##.... ##...##. ..###... ###.###.",
            "##...... .###.##. ##...##. .#####.. ..##.... .#####.. ...#.... ##...##.",
            "........ ........ ........ ........ ........ ........ ........ ........"}},
    //       X        Y        Z        [        \        ]        ^        _
    {0x58, {"##...##. ##..##.. #######. .####... ##...... .####... ...#.... ........",
            "##...##. ##..##.. .....##. .##..... .##..... ...##... ..###... ........",
            ".##.##.. ##..##.. ....##.. .##..... ..##.... ...##... .##.##.. ........",
            "..###... .####... ..###... .##..... ...##... ...##... ##...##. ........",
            ".##.##.. ..##.... .##..... .##..... ....##.. ...##... ........ ........",
            "##...##. ..##.... ##...... .##..... .....##. ...##... ........ ........",
            "##...##. ..##.... #######. .####... ......#. .####... ........ ........",
            "........ ........ ........ ........ ........ ........ ........ ########"}},
    //       `        a        b        c        d        e        f        g
    {0x60, {"..##.... ........ ##...... ........ .....##. ........ ..####.. ........",
            "..##.... ........ ##...... ........ .....##. ........ .##..##. ........",
            "...##... .####... ##.###.. .#####.. .######. .#####.. .##..... .######.",
            "........ ....##.. ###..##. ##...##. ##...##. ##...##. ####.... ##...##.",
            "........ .#####.. ##...##. ##...... ##...##. #######. .##..... ##...##.",
            "........ ##..##.. ##...##. ##...##. ##..###. ##...... .##..... .######.",
            "........ .###.##. ######.. .#####.. .###.##. .#####.. ####.... .....##.",
            "........ ........ ........ ........ ........ ........ ........ ######.."}},
    //       h        i        j        k        l        m        n        o
    {0x68, {"##...... ..##.... ....##.. ##...... .###.... ........ ........ ........",
            "##...... ........ ........ ##...... ..##.... ........ ........ ........",
            "##.###.. .###.... ...###.. ##..##.. ..##.... ##.##... ##.###.. .#####..",
            "###..##. ..##.... ....##.. ##.##... ..##.... #######. ###..##. ##...##.",
            "##...##. ..##.... ....##.. ####.... ..##.... ##.#.##. ##...##. ##...##.",
            "##...##. ..##.... ....##.. ##.##... ..##.... ##.#.##. ##...##. ##...##.",
            "##...##. .####... ##..##.. ##..##.. .####... ##.#.##. ##...##. .#####..",
            "........ ........ .####... ........ ........ ........ ........ ........"}},
    //       p        q        r        s        t        u        v        w
    {0x70, {"........ ........ ........ ........ ........ ........ ........ ........",
            "........ ........ ........ ........ ..##.... ........ ........ ........",
            "##.###.. .###.##. ##.###.. .######. ######.. ##...##. ##...##. ##...##.",
            "###..##. ##..###. ###..##. ##...... ..##.... ##...##. ##...##. ##...##.",
            "##...##. ##...##. ##...... .#####.. ..##.... ##...##. ##...##. ##.#.##.",
            "######.. .######. ##...... .....##. ..##.##. ##..###. .##.##.. #######.",
            "##...... .....##. ##...... ######.. ...###.. .###.##. ..###... .##.##..",
            "##...... .....##. ........ ........ ........ ........ ........ ........"}},
    //       x        y        z        {        |        }        ~        house
    {0x78, {"........ ........ ........ ...###.. ..##.... ###..... .###.##. ...#....",
            "........ ........ ........ ..##.... ..##.... ..##.... ##.###.. ..###...",
            "##...##. ##...##. #######. ..##.... ..##.... ..##.... ........ .##.##..",
            ".##.##.. ##...##. ....##.. ###..... ..##.... ...###.. ........ ##...##.",
            "..###... ##...##. ..###... ..##.... ..##.... ..##.... ........ ##...##.",
            ".##.##.. .######. .##..... ..##.... ..##.... ..##.... ........ ##...##.",
            "##...##. .....##. #######. ...###.. ..##.... ###..... ........ #######.",
            "........ ######.. ........ ........ ........ ........ ........ ........"}},
    //       ae       AE
    {0x91, {"........ ..#####.",
            "........ .##.#...",
            ".##.##.. ##..#...",
            "...#..#. #######.",
            ".######. ##..#...",
            "#..#.... ##..#...",
            ".##.###. ##..###.",
            "........ ........"}},
    //       cent     pound    yen      peseta   florin
    {0x9B, {"...#.... ..###... ##..##.. ###..... ....###.",
            ".#####.. .##.##.. ##..##.. ##.#.#.. ...##...",
            "##.#.##. .##..... .####... ##.####. .#####..",
            "##.#.... ####.... ######.. ###..#.. ...##...",
            "##.#.##. .##..... ..##.... ##...#.. ...##...",
            ".#####.. .##..##. ######.. ##...#.. ..##....",
            "...#.... ######.. ..##.... ##...##. ..##....",
            "........ ........ ........ ........ ###....."}},
    //       a_       o_
    {0xA6, {"..####.. ..###...",
            ".##.##.. .##.##..",
            ".##.##.. .##.##..",
            "..##.##. ..###...",
            "........ ........",
            ".######. .#####..",
            "........ ........",
            "........ ........"}},
    //       ?inv     not-rev  not      1/2      1/4      !inv     <<       >>
    {0xA8, {"..##.... ........ ........ ##....#. ##....#. ..##.... ........ ........",
            "........ ........ ........ .#...#.. .#...#.. ........ ..##.##. ##.##...",
            "..##.... ........ ........ .#..#... .#..#... ..##.... .##.##.. .##.##..",
            "..##.... #######. #######. ...#.... ...#.... ..##.... ##.##... ..##.##.",
            ".##..... ##...... .....##. ..#.##.. ..#.#.#. ..##.... .##.##.. .##.##..",
            "##...##. ##...... .....##. .#....#. .#..###. ..##.... ..##.##. ##.##...",
            ".#####.. ........ ........ #....#.. #.....#. ..##.... ........ ........",
            "........ ........ ........ ....###. ......#. ........ ........ ........"}},
    //       alpha    beta     Gamma    pi       Sigma    sigma    mu       tau
    {0xE0, {"........ .####... #######. ........ #######. ........ ........ ........",
            "........ ##..##.. ##...##. ........ ##...##. ........ ........ ........",
            ".###.##. ##.##... ##...... #######. .##..... .######. ##..##.. .######.",
            "##.###.. ##..##.. ##...... .##.##.. ..##.... ##.##... ##..##.. ##.##...",
            "##..##.. ##...##. ##...... .##.##.. .##..... ##..##.. ##..##.. ...##...",
            "##.###.. ##...##. ##...... .##.##.. ##...##. ##..##.. #####.#. ...##...",
            ".###.##. ##.###.. ##...... .##.##.. #######. .####... ##...... ....##..",
            "........ ........ ........ ........ ........ ........ ##...... ........"}},
    //       Phi      Theta    Omega    delta    infinity phi      epsilon  cap
    {0xE8, {"..###... .#####.. .#####.. ..####.. ........ ...#.... ........ ........",
            ".#####.. ##...##. ##...##. .##..... ........ ...#.... ........ .#####..",
            "##.#.##. ##...##. ##...##. ..##.... .##.##.. .#####.. .#####.. ##...##.",
            "##.#.##. #######. ##...##. .#####.. #..#..#. ##.#.##. ##...... ##...##.",
            "##.#.##. ##...##. .##.##.. ##...##. #..#..#. ##.#.##. #####... ##...##.",
            ".#####.. ##...##. .##.##.. ##...##. .##.##.. .#####.. ##...... ##...##.",
            "..###... .#####.. ###.###. .#####.. ........ ...#.... .#####.. ##...##.",
            "........ ........ ........ ........ ........ ...#.... ........ ........"}},
    //       3-bar    +-       >=       <=       int-top  int-bot  divide   approx
    {0xF0, {"........ ..##.... .##..... ...##... ....###. ...##... ........ ........",
            "#######. ..##.... ..##.... ..##.... ...##... ...##... ..##.... .###.##.",
            "........ ######.. ...##... .##..... ...##... ...##... ........ ##.###..",
            "#######. ..##.... ..##.... ..##.... ...##... ...##... ######.. ........",
            "........ ..##.... .##..... ...##... ...##... ...##... ........ .###.##.",
            "#######. ........ ........ ........ ...##... ...##... ..##.... ##.###..",
            "........ ######.. .#####.. .#####.. ...##... ...##... ........ ........",
            "........ ........ ........ ........ ...##... ####.... ........ ........"}},
    //       degree   dot      dot-sm   root     ^n       ^2       square   nbsp
    {0xF8, {"..###... ........ ........ ....###. ####.... .###.... ........ ........",
            ".##.##.. ........ ........ ....##.. ##.##... ##.##... ........ ........",
            "..###... ........ ........ ....##.. ##.##... ..##.... .######. ........",
            "........ .####... ..##.... #...##.. ##.##... .##..... .######. ........",
            "........ .####... ..##.... ##.##... ........ #####... .######. ........",
            "........ ........ ........ .####... ........ ........ .######. ........",
            "........ ........ ........ ..##.... ........ ........ ........ ........",
            "........ ........ ........ ........ ........ ........ ........ ........"}},
};

// Marks laid over a base letter: acute, grave, circumflex, diaeresis, ring, tilde, cedilla and a
// wide diaeresis for capitals, its dots over the stems. The marks above take rows 0-1 over a
// small letter's rows 2-6; the cedilla hangs in row 7.
constexpr Art kMarks = {
    ".....#.. .#...... ...#.... .##.##.. ..###... ..##..#. ........ ##...##.",
    "....#... ..#..... ..#.#... ........ ..#.#... .#..##.. ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........ ........ ..##.... ........",
};

// Capitals that carry a mark above: A, E, N, O and U, five rows tall to leave room for it.
constexpr Art kShortCapitals = {
    "........ ........ ........ ........ ........",
    "........ ........ ........ ........ ........",
    "..###... #######. ##...##. .#####.. ##...##.",
    ".##.##.. ##...... ###..##. ##...##. ##...##.",
    "##...##. ######.. ##.#.##. ##...##. ##...##.",
    "#######. ##...... ##..###. ##...##. ##...##.",
    "##...##. #######. ##...##. .#####.. .#####..",
    "........ ........ ........ ........ ........",
};
// clang-format on

enum Mark { kAcute, kGrave, kCircumflex, kDiaeresis, kRing, kTilde, kCedilla, kWideDiaeresis };

constexpr std::string_view kShortCapitalLetters = "AENOU";

struct Accented {
  int code;
  char base;
  Mark mark;
  int shift = 0;  // columns the mark moves right (negative: left) to sit over a narrow letter
};

constexpr Accented kAccented[] = {
    {0x80, 'C', kCedilla},        {0x81, 'u', kDiaeresis}, {0x82, 'e', kAcute},
    {0x83, 'a', kCircumflex},     {0x84, 'a', kDiaeresis}, {0x85, 'a', kGrave},
    {0x86, 'a', kRing},           {0x87, 'c', kCedilla},   {0x88, 'e', kCircumflex},
    {0x89, 'e', kDiaeresis},      {0x8A, 'e', kGrave},     {0x8B, 'i', kDiaeresis, -1},
    {0x8C, 'i', kCircumflex, -1}, {0x8D, 'i', kGrave, -1}, {0x8E, 'A', kWideDiaeresis},
    {0x8F, 'A', kRing},           {0x90, 'E', kAcute},     {0x93, 'o', kCircumflex},
    {0x94, 'o', kDiaeresis},      {0x95, 'o', kGrave},     {0x96, 'u', kCircumflex},
    {0x97, 'u', kGrave},          {0x98, 'y', kDiaeresis}, {0x99, 'O', kWideDiaeresis},
    {0x9A, 'U', kWideDiaeresis},  {0xA0, 'a', kAcute},     {0xA1, 'i', kAcute, -1},
    {0xA2, 'o', kAcute},          {0xA3, 'u', kAcute},     {0xA4, 'n', kTilde},
    {0xA5, 'N', kTilde},
};

// The mark replaces whatever the base has in the mark's rows (the dot of i, for one).
constexpr Glyph accent(Glyph base, Mark mark, int shift) {
  const Glyph m = cut(kMarks, mark);
  for (int r = 0; r < kSize; ++r) {
    if (m[r] == 0) continue;
    base[r] = static_cast<std::uint8_t>(shift < 0 ? m[r] << -shift : m[r] >> shift);
  }
  return base;
}

// The line-drawing glyphs, from the kind of each of their four arms: 0 none, 1 single, 2 double.
// A single vertical line is columns 3-4, two pixels wide like a stem; a double one is columns
// 1-2 and 5-6. A single horizontal line is row 3; a double one is rows 2 and 4. Every arm runs
// to the edge of the cell, so the lines of neighbouring cells meet.
struct Arms {
  int left, right, up, down;
};

constexpr Arms kLines[] = {
    {0, 0, 1, 1},  // 179 vertical
    {1, 0, 1, 1},  // 180 vertical and left
    {2, 0, 1, 1},  // 181 vertical and double left
    {1, 0, 2, 2},  // 182 double vertical and left
    {1, 0, 0, 2},  // 183 left and double down
    {2, 0, 0, 1},  // 184 double left and down
    {2, 0, 2, 2},  // 185 double vertical and double left
    {0, 0, 2, 2},  // 186 double vertical
    {2, 0, 0, 2},  // 187 double left and double down
    {2, 0, 2, 0},  // 188 double left and double up
    {1, 0, 2, 0},  // 189 left and double up
    {2, 0, 1, 0},  // 190 double left and up
    {1, 0, 0, 1},  // 191 left and down
    {0, 1, 1, 0},  // 192 up and right
    {1, 1, 1, 0},  // 193 horizontal and up
    {1, 1, 0, 1},  // 194 horizontal and down
    {0, 1, 1, 1},  // 195 vertical and right
    {1, 1, 0, 0},  // 196 horizontal
    {1, 1, 1, 1},  // 197 cross
    {0, 2, 1, 1},  // 198 vertical and double right
    {0, 1, 2, 2},  // 199 double vertical and right
    {0, 2, 2, 0},  // 200 double up and double right
    {0, 2, 0, 2},  // 201 double right and double down
    {2, 2, 2, 0},  // 202 double horizontal and double up
    {2, 2, 0, 2},  // 203 double horizontal and double down
    {0, 2, 2, 2},  // 204 double vertical and double right
    {2, 2, 0, 0},  // 205 double horizontal
    {2, 2, 2, 2},  // 206 double cross
    {2, 2, 1, 0},  // 207 double horizontal and up
    {1, 1, 2, 0},  // 208 horizontal and double up
    {2, 2, 0, 1},  // 209 double horizontal and down
    {1, 1, 0, 2},  // 210 horizontal and double down
    {0, 1, 2, 0},  // 211 double up and right
    {0, 2, 1, 0},  // 212 up and double right
    {0, 2, 0, 1},  // 213 double right and down
    {0, 1, 0, 2},  // 214 right and double down
    {1, 1, 2, 2},  // 215 double vertical and horizontal
    {2, 2, 1, 1},  // 216 vertical and double horizontal
    {1, 0, 1, 0},  // 217 left and up
    {0, 1, 0, 1},  // 218 right and down
};
constexpr int kFirstLine = 179;

constexpr void light(Glyph& g, int row, int col) {
  g[row] |= static_cast<std::uint8_t>(0x80 >> col);
}

constexpr void across(Glyph& g, int row, int from, int to) {
  for (int c = from; c <= to; ++c) light(g, row, c);
}

constexpr void down(Glyph& g, int col, int from, int to) {
  for (int r = from; r <= to; ++r) light(g, r, col), light(g, r, col + 1);
}

// Double lines both ways: the outline of the arms drawn as broad bands (rows 2-4 across,
// columns 1-6 down). The pixels of a band within a row or two columns of its edge are lit, so
// the double lines turn their corners and leave each other's insides open.
constexpr Glyph doubleOutline(Arms a) {
  // Past the edge of the cell the bands run on, so the lines do not close there.
  const auto inside = [a](int r, int c) {
    const bool acrossBand = r >= 2 && r <= 4;
    const bool downBand = c >= 1 && c <= 6;
    return (a.left && acrossBand && c <= 6) || (a.right && acrossBand && c >= 1) ||
           (a.up && downBand && r <= 4) || (a.down && downBand && r >= 2);
  };
  Glyph g{};
  for (int r = 0; r < kSize; ++r) {
    for (int c = 0; c < kSize; ++c) {
      if (!inside(r, c)) continue;
      bool edge = false;
      for (int dr = -1; dr <= 1; ++dr) {
        for (int dc = -2; dc <= 2; ++dc) edge = edge || !inside(r + dr, c + dc);
      }
      if (edge) light(g, r, c);
    }
  }
  return g;
}

constexpr Glyph lines(Arms a) {
  const bool doubleAcross = a.left == 2 || a.right == 2;
  const bool doubleDown = a.up == 2 || a.down == 2;
  if (doubleAcross && doubleDown) {
    if (a.left == 1 || a.right == 1 || a.up == 1 || a.down == 1) throw "no such mixture";
    return doubleOutline(a);
  }
  // A line that runs straight through is drawn whole, crossing whatever meets it; an arm that
  // ends meets the nearest line of a through line, or reaches across the farthest line of a
  // turning one so that a corner closes.
  const bool acrossThrough = a.left && a.right;
  const bool downThrough = a.up && a.down;
  const int top = doubleAcross ? 2 : 3;
  const int bottom = doubleAcross ? 4 : 3;
  const int leftCol = doubleDown ? 1 : 3;   // first column of the leftmost vertical line
  const int rightCol = doubleDown ? 5 : 3;  // first column of the rightmost vertical line
  Glyph g{};
  for (const int row : {top, bottom}) {
    if (a.left) across(g, row, 0, acrossThrough ? 7 : downThrough ? leftCol + 1 : rightCol + 1);
    if (a.right) across(g, row, acrossThrough ? 0 : downThrough ? rightCol : leftCol, 7);
  }
  for (const int col : {leftCol, rightCol}) {
    if (a.up) down(g, col, 0, downThrough ? 7 : acrossThrough ? top : bottom);
    if (a.down) down(g, col, downThrough ? 0 : acrossThrough ? bottom : top, 7);
  }
  return g;
}

constexpr Glyph fill(std::uint8_t even, std::uint8_t odd) {
  Glyph g{};
  for (int r = 0; r < kSize; ++r) g[r] = r % 2 == 0 ? even : odd;
  return g;
}

constexpr Glyph rowsLit(int from, int to, std::uint8_t bits) {
  Glyph g{};
  for (int r = from; r <= to; ++r) g[r] = bits;
  return g;
}

constexpr std::array<Glyph, 256> build() {
  std::array<Glyph, 256> font{};
  std::array<bool, 256> made{};
  const auto put = [&](int code, const Glyph& g) {
    if (made[code]) throw "a code is drawn twice";
    made[code] = true;
    font[code] = g;
  };
  for (const Strip& s : kDrawn) {
    for (int i = 0; i < glyphCount(s.rows); ++i) put(s.first + i, cut(s.rows, i));
  }
  for (const Accented& a : kAccented) {
    if (!made[static_cast<unsigned char>(a.base)]) throw "an accented letter before its base";
    const std::size_t small = kShortCapitalLetters.find(a.base);
    const bool above = a.mark != kCedilla;
    const Glyph base = above && small != std::string_view::npos
                           ? cut(kShortCapitals, static_cast<int>(small))
                           : font[static_cast<unsigned char>(a.base)];
    put(a.code, accent(base, a.mark, a.shift));
  }
  // Shades: a quarter, a half and three quarters of the pixels, in patterns that tile.
  put(176, fill(0x88, 0x22));
  put(177, fill(0xAA, 0x55));
  put(178, fill(0x77, 0xDD));
  for (int i = 0; i < static_cast<int>(std::size(kLines)); ++i) {
    put(kFirstLine + i, lines(kLines[i]));
  }
  put(219, rowsLit(0, 7, 0xFF));  // full block
  put(220, rowsLit(4, 7, 0xFF));  // lower half
  put(221, rowsLit(0, 7, 0xF0));  // left half
  put(222, rowsLit(0, 7, 0x0F));  // right half
  put(223, rowsLit(0, 3, 0xFF));  // upper half
  for (bool m : made) {
    if (!m) throw "a code has no glyph";
  }
  return font;
}

constexpr std::array<Glyph, 256> kFont = build();

}  // namespace

const Glyph& glyph(std::uint8_t code) {
  return kFont[code];
}

}  // namespace weather
