// How the server compresses what it sends a page (WebSocket permessage-deflate), here so that the
// bytes benchmark counts with the same settings. A small window and hash keep the server's memory
// for each page to about 14 KiB; the frames already hold only what changed, so a larger window
// gains little.
#pragma once

namespace weather::web {

inline constexpr int kDeflateWindowBits = 10;  // a 1 KiB window
inline constexpr int kDeflateMemLevel = 4;     // a 2048-entry hash
inline constexpr int kDeflateLevel = 6;

}  // namespace weather::web
