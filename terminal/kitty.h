// The device-pixel picture for terminals that speak the kitty graphics protocol: a one-bit PNG,
// sent base64-encoded in chunks of an escape sequence that places it at the cursor.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "terminal/pixel_canvas.h"

namespace weather {

// A one-bit PNG of the picture at its own size, deflated by zlib. Grey-scale when the colours
// are black unlit and white lit, else a two-entry palette (unlit, lit; percent to 0-255). An
// empty picture gives an empty string, as a PNG cannot be 0 pixels wide.
std::string encodePng(const PixelImage& image, const PixelColours& colours = {});

// Standard base64 (RFC 4648) with "=" padding.
std::string base64(std::string_view bytes);

// Base64 bytes a transmission command carries at most; a multiple of 4, so every chunk but the
// last decodes on its own.
inline constexpr std::size_t kKittyChunkSize = 4096;

// Which image a command is about, and where it stands among the placements.
struct KittyPlacement {
  unsigned image = 1;      // i=, the terminal's name for the image (1 or more)
  unsigned placement = 1;  // p=, replaces an earlier placement of the same image and number
  int z = 0;               // z=, drawn above pictures of lower z; left out when 0
};

// Transmits the PNG and shows it with its top-left at the cursor, at its own size:
// `ESC _G a=T,f=100,i=..,p=..,q=2,C=1,m=1;<base64> ESC \` and then `ESC _G m=1,q=2;<base64> ESC \`
// until the last chunk's m=0. q=2 on every chunk keeps the terminal from answering (an answer
// would arrive as typed keys); C=1 leaves the cursor where it was. Empty for an empty PNG.
std::string kittyShow(std::string_view png, const KittyPlacement& where);

// Deletes the image and frees its data: `ESC _G a=d,d=I,i=<image>,q=2 ESC \`.
std::string kittyDelete(unsigned image);

// Deletes every picture this program placed, their data freed with them: `ESC _G a=d,d=A,q=2 ESC
// \`.
std::string kittyDeleteAll();

// The graphics screen's pictures as the terminal keeps them: the whole picture is one image with
// one placement, and each later change is an image of its own laid over it (a layer), so an
// update never waits for the whole picture. Layers pile up in the terminal's memory: after
// kLayersBeforeRepaint of them the whole picture is sent again and all of them deleted.
class KittyLayers {
 public:
  static constexpr unsigned kLayersBeforeRepaint = 64;

  // Where the whole picture goes: over the one placement of its image, under every layer.
  KittyPlacement whole() const { return {.image = kWholeImage, .placement = 1, .z = 0}; }
  // Where the next change goes: a new image above the whole picture.
  KittyPlacement nextLayer() {
    return {.image = kFirstLayerImage + layers_++, .placement = 1, .z = 1};
  }
  // Enough layers stand that the whole picture should be sent again.
  bool full() const { return layers_ >= kLayersBeforeRepaint; }
  // No layer stands any more (the pictures were deleted, or the whole one is sent again).
  void forget() { layers_ = 0; }

 private:
  static constexpr unsigned kWholeImage = 1;
  static constexpr unsigned kFirstLayerImage = 2;
  unsigned layers_ = 0;
};

}  // namespace weather
