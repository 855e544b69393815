// libvterm behind the reader: its screen with the alternate screen enabled, and the callbacks
// that keep the modes it reports.
#include "tests/support/vterm_screen.h"

#include <vterm.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <tuple>

#include "shell/cp437.h"

namespace weather::testing {

namespace {

// A palette index, -1 for the terminal's default colour, -2 for a direct RGB colour (which the
// suite never sends).
int paletteIndex(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return -1;
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  return -2;
}

}  // namespace

struct VtermReader::Terminal {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  VTermScreenCallbacks callbacks{};
  VtermReader* owner = nullptr;

  ~Terminal() {
    if (vt != nullptr) vterm_free(vt);
  }

  static int onTermProp(VTermProp prop, VTermValue* value, void* user) {
    VtermReader& owner = *static_cast<Terminal*>(user)->owner;
    if (prop == VTERM_PROP_ALTSCREEN) owner.altScreen_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORVISIBLE) owner.cursorVisible_ = value->boolean != 0;
    return 1;
  }
  static void onOutput(const char* bytes, std::size_t length, void* user) {
    const VtermReader& owner = *static_cast<Terminal*>(user)->owner;
    if (owner.options_.reply) owner.options_.reply(std::string_view(bytes, length));
  }
};

VtermReader::VtermReader(int rows, int columns, VtermOptions options)
    : terminal_(std::make_unique<Terminal>()), options_(std::move(options)) {
  Terminal& t = *terminal_;
  t.owner = this;
  t.vt = vterm_new(rows, columns);
  if (t.vt == nullptr) throw std::runtime_error("vterm_new failed");
  vterm_set_utf8(t.vt, 1);
  vterm_output_set_callback(t.vt, &Terminal::onOutput, &t);
  t.screen = vterm_obtain_screen(t.vt);
  vterm_screen_enable_altscreen(t.screen, 1);
  t.callbacks.settermprop = &Terminal::onTermProp;
  vterm_screen_set_callbacks(t.screen, &t.callbacks, &t);
  // The screen must be reset before its first input.
  vterm_screen_reset(t.screen, 1);
  t.state = vterm_obtain_state(t.vt);
  vterm_state_set_bold_highbright(t.state, options_.boldIsBright ? 1 : 0);
}

VtermReader::~VtermReader() = default;

void VtermReader::feed(std::string_view bytes) {
  vterm_input_write(terminal_->vt, bytes.data(), bytes.size());
}

void VtermReader::resize(int rows, int columns) {
  vterm_set_size(terminal_->vt, rows, columns);
}

TermCell VtermReader::cell(int row, int column) const {
  VTermScreenCell raw{};
  TermCell cell;
  if (vterm_screen_get_cell(terminal_->screen, VTermPos{row - 1, column - 1}, &raw) == 0) {
    return cell;
  }
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
    // The second half of a double-width character holds no text of its own.
    if (raw.chars[i] == static_cast<std::uint32_t>(-1)) break;
    appendUtf8(cell.text, static_cast<char32_t>(raw.chars[i]));
  }
  cell.fg = paletteIndex(raw.fg, true);
  cell.bg = paletteIndex(raw.bg, false);
  cell.bold = raw.attrs.bold != 0;
  return cell;
}

TermScreen VtermReader::screen() const {
  TermScreen shot;
  vterm_get_size(terminal_->vt, &shot.rows, &shot.columns);
  shot.cells.reserve(static_cast<std::size_t>(shot.rows * shot.columns));
  for (int row = 1; row <= shot.rows; ++row) {
    for (int column = 1; column <= shot.columns; ++column) shot.cells.push_back(cell(row, column));
  }
  std::tie(shot.cursorRow, shot.cursorColumn) = cursor();
  shot.cursorVisible = cursorVisible_;
  shot.altScreen = altScreen_;
  return shot;
}

std::pair<int, int> VtermReader::cursor() const {
  VTermPos position{};
  vterm_state_get_cursorpos(terminal_->state, &position);
  return {position.row + 1, position.col + 1};
}

std::string TermScreen::rowText(int row) const {
  std::string text;
  for (int column = 1; column <= columns; ++column) {
    const TermCell& cell = at(row, column);
    text += cell.text.empty() ? " " : cell.text;
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool TermScreen::contains(std::string_view text) const {
  for (int row = 1; row <= rows; ++row) {
    if (rowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::string TermScreen::picture() const {
  std::string out;
  char line[64];
  std::snprintf(line, sizeof line, "%d x %d, cursor %d,%d %s, %s screen\n", columns, rows,
                cursorRow, cursorColumn, cursorVisible ? "shown" : "hidden",
                altScreen ? "alternate" : "normal");
  out += line;
  for (int row = 1; row <= rows; ++row) {
    std::snprintf(line, sizeof line, "%2d|", row);
    out += line;
    out += rowText(row);
    out += "|\n";
  }
  return out;
}

bool operator==(const TermScreen& a, const TermScreen& b) {
  const bool cursorsAlike =
      a.cursorVisible == b.cursorVisible &&
      (!a.cursorVisible || (a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn));
  return a.rows == b.rows && a.columns == b.columns && a.cells == b.cells &&
         a.altScreen == b.altScreen && cursorsAlike;
}

int pcColour(int ansiIndex) {
  // The inverse of the suite's PC-to-ANSI order: blue and red, cyan and yellow trade places.
  static constexpr std::array<int, 16> kPcOfAnsi{0, 4,  2,  6,  1, 5,  3,  7,
                                                 8, 12, 10, 14, 9, 13, 11, 15};
  if (ansiIndex < 0 || ansiIndex > 15) return ansiIndex;
  return kPcOfAnsi[static_cast<std::size_t>(ansiIndex)];
}

}  // namespace weather::testing
