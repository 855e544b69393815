// The page and its files: web/page/, built into the binary by web/page/embed.cmake. The script and
// the style are files of their own because the Content-Security-Policy allows nothing inline.
#include "web/server_page.h"

#include "menu/programs.h"

namespace weather::web {
namespace page {
extern const std::string_view index_html;
extern const std::string_view app_js;
extern const std::string_view app_css;
extern const std::string_view icon_svg;
}  // namespace page

namespace {

const PageFile kPageFile{.contentType = "text/html; charset=utf-8", .body = page::index_html};
const PageFile kScriptFile{.contentType = "text/javascript; charset=utf-8", .body = page::app_js};
const PageFile kStyleFile{.contentType = "text/css; charset=utf-8", .body = page::app_css};
const PageFile kIconFile{.contentType = "image/svg+xml", .body = page::icon_svg};

}  // namespace

bool isSessionProgram(std::string_view name) {
  return name == "weather" || menu::findProgram(name) != nullptr;
}

const PageFile* findPageFile(std::string_view path) {
  if (path == "/app.js") return &kScriptFile;
  if (path == "/app.css") return &kStyleFile;
  if (path == "/icon.svg" || path == "/favicon.ico") return &kIconFile;
  if (path == "/") return &kPageFile;
  if (path.starts_with('/') && menu::findProgram(path.substr(1)) != nullptr) return &kPageFile;
  return nullptr;
}

}  // namespace weather::web
