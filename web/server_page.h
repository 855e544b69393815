// The files the server serves over plain HTTP, built into the binary: the page, its script and
// its style.
// Nothing is read from disk and nothing is fetched from elsewhere.
#pragma once

#include <string_view>

namespace weather::web {

struct PageFile {
  std::string_view contentType;
  std::string_view body;
};

// The file served at `path` (the request target without its query), or null: the page at "/"
// and at each program's name, its script at "/app.js", its style at "/app.css", its icon at
// "/icon.svg" (and
// "/favicon.ico", where browsers look for it unasked).
const PageFile* findPageFile(std::string_view path);

// The program a session at `path`'s page starts: "/" the menu, "/skyjudge" skyjudge, and so on.
// Also what the WebSocket's program= names: a program of the launcher's table, or "weather" (the
// menu, as the executable's name starts it).
bool isSessionProgram(std::string_view name);

}  // namespace weather::web
