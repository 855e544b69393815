// The page as it stands: it opens the session's WebSocket and says whether it is connected or
// has ended. The screen itself (a canvas drawn from the model) comes with the page proper; the
// script is a file of its own because the Content-Security-Policy allows no inline script.
#include "web/server_page.h"

#include "menu/programs.h"

namespace weather::web {
namespace {

constexpr std::string_view kPage = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Weather suite</title>
<script type="module" src="/app.js"></script>
</head>
<body>
<p id="state">connecting</p>
</body>
</html>
)";

// The program is the page's path ("/" is the menu); the token comes from the address, which is
// then cleared of it so that it is neither bookmarked nor shown.
constexpr std::string_view kScript = R"(const state = document.getElementById('state');
const query = new URLSearchParams(location.search);
const token = query.get('token') ?? '';
if (query.has('token')) history.replaceState(null, '', location.pathname);
const program = location.pathname === '/' ? 'weather' : location.pathname.slice(1);
const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
const socket = new WebSocket(`${scheme}//${location.host}/session?program=` +
                             `${encodeURIComponent(program)}&token=${encodeURIComponent(token)}`);
socket.binaryType = 'arraybuffer';
socket.addEventListener('open', () => { state.textContent = 'connected'; });
socket.addEventListener('close', () => { state.textContent = 'ended'; });
)";

constexpr PageFile kPageFile{.contentType = "text/html; charset=utf-8", .body = kPage};
constexpr PageFile kScriptFile{.contentType = "text/javascript; charset=utf-8", .body = kScript};

}  // namespace

bool isSessionProgram(std::string_view name) {
  return name == "weather" || menu::findProgram(name) != nullptr;
}

const PageFile* findPageFile(std::string_view path) {
  if (path == "/app.js") return &kScriptFile;
  if (path == "/") return &kPageFile;
  if (path.starts_with('/') && menu::findProgram(path.substr(1)) != nullptr) return &kPageFile;
  return nullptr;
}

}  // namespace weather::web
