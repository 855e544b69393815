// Kitty graphics: base64 against the standard's vectors, the PNG read back by libpng pixel for
// pixel, and the chunks of the transmission and the delete command.
#include "terminal/kitty.h"

#include <gtest/gtest.h>
#include <png.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/picture_checks.h"

namespace weather {
namespace {

// The last two vectors carry bytes above 0x7F, so they catch a sign-extended char, and their text
// uses the digits '+' and '/'. The first vector shows that empty input gives empty text.
TEST(KittyTest, Base64MatchesTheStandardsVectors) {
  struct Vector {
    std::string_view bytes, text;
  };
  constexpr Vector kVectors[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string_view("\0\xff\xfe", 3), "AP/+"},
      {std::string_view("\xfb\xef\xbe\x00", 4), "++++AA=="},
  };
  // The streamed text names the failing vector, because the loop would otherwise report only a
  // line number.
  for (const Vector& v : kVectors) EXPECT_EQ(base64(v.bytes), v.text) << v.text;
}

// --- The PNG, read back by libpng ---

// The PNG's pixels as 8-bit RGB through libpng's simplified reader; nullopt when it refuses.
struct Decoded {
  int width = 0, height = 0;
  std::vector<png_byte> rgb;
};
// Setting format to RGB after the header is read makes libpng expand both grey-scale and palette
// PNGs to three bytes a pixel. Every encoding can then be compared alike. Each failure returns
// nullopt, so the caller can tell that libpng refused the PNG.
std::optional<Decoded> decodePng(const std::string& png) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&reader, png.data(), png.size())) return std::nullopt;
  reader.format = PNG_FORMAT_RGB;
  Decoded decoded{static_cast<int>(reader.width), static_cast<int>(reader.height), {}};
  decoded.rgb.resize(PNG_IMAGE_SIZE(reader));
  // A row stride of 0 lets libpng pack rows at 3 * width bytes, which is the indexing used when
  // the pixels are compared.
  if (!png_image_finish_read(&reader, nullptr, decoded.rgb.data(), 0, nullptr)) {
    png_image_free(&reader);
    return std::nullopt;
  }
  return decoded;
}

// This rounds as the encoder's palette does, for example 67 % gives (17085 + 50) / 100 = 171.
// Grey-scale one-bit pixels expand to 0 and 255, which equal toByte(0) and toByte(100).
int toByte(int percent) {
  return (percent * 255 + 50) / 100;
}

void expectReadBack(const PixelImage& image, const PixelColours& colours = {}) {
  const std::string png = encodePng(image, colours);
  // Byte 24 is IHDR's bit depth and byte 25 its colour type: 8 signature bytes, then 4 of length,
  // 4 of type, 4 of width and 4 of height. The size check makes both readable.
  ASSERT_GT(png.size(), 26u);
  EXPECT_EQ(png[24], 1) << "bit depth";
  const auto is = [](Rgb c, int v) { return c.red == v && c.green == v && c.blue == v; };
  const bool blackAndWhite = is(colours.unlit, 0) && is(colours.lit, 100);
  EXPECT_EQ(png[25], blackAndWhite ? 0 : 3) << "colour type";
  const std::optional<Decoded> decoded = decodePng(png);
  ASSERT_TRUE(decoded) << "libpng refused the PNG";
  ASSERT_EQ(decoded->width, image.width());
  ASSERT_EQ(decoded->height, image.height());
  int wrong = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const Rgb want = image.lit(x, y) ? colours.lit : colours.unlit;
      const png_byte* got = &decoded->rgb[3 * (static_cast<std::size_t>(y) * image.width() + x)];
      if (got[0] == toByte(want.red) && got[1] == toByte(want.green) &&
          got[2] == toByte(want.blue)) {
        continue;
      }
      // Only the first wrong pixel is reported, so a broken picture gives one message; the count
      // below still gives the total.
      if (wrong++ == 0) ADD_FAILURE() << "first wrong pixel " << x << "," << y;
    }
  }
  EXPECT_EQ(wrong, 0);
}

using samples::kCellSizes;

// Every cell size is tried in grey-scale, then once with colours that are not black and white,
// which forces the PLTE path.
TEST(KittyTest, TheMapScreenReadsBackPixelForPixel) {
  const samples::MapSamples map = samples::mapSamples(MAP_PICTURE);
  for (const CellSize cell : kCellSizes) {
    SCOPED_TRACE(::testing::Message() << cell.width << "x" << cell.height);
    expectReadBack(paintCells(map.map, cell));
  }
  // The colour screens' colours go in a palette.
  expectReadBack(paintCells(map.map, {9, 19}), {.unlit = {0, 0, 67}, .lit = {100, 100, 33}});
}

TEST(KittyTest, SymbolUpdatesReadBackPixelForPixel) {
  const samples::MapSamples map = samples::mapSamples(MAP_PICTURE);
  samples::forEachSymbolUpdate(map, [&](const PixelImage& image) { expectReadBack(image); });
}

// A width of 13 gives rows of 2 bytes with 3 padding bits each, and the diagonal lights x = 12, 11
// and 10. The inverted colours have a white unlit pixel, so they also take the palette path.
TEST(KittyTest, OddWidthsAndAnEmptyPicture) {
  PixelImage image(13, 3);  // rows end inside a byte
  for (int k = 0; k < 3; ++k) image.light(12 - k, k);
  expectReadBack(image);
  expectReadBack(image, {.unlit = {100, 100, 100}, .lit = {0, 0, 0}});
  EXPECT_EQ(encodePng(PixelImage()), "");
  // An empty PNG gives an empty payload, so the chunk loop never runs and no command is sent.
  EXPECT_EQ(kittyShow("", {}), "");
}

// --- The commands ---

struct Command {
  std::string keys, payload;
};

// The graphics commands in the text, in order; a stray byte outside them fails the test.
std::vector<Command> commands(const std::string& text) {
  std::vector<Command> out;
  std::size_t at = 0;
  while (at < text.size()) {
    EXPECT_EQ(text.compare(at, 3, "\x1b_G"), 0) << "at byte " << at;
    const std::size_t end = text.find("\x1b\\", at);
    // Breaking here stops the loop from reading past a command that has no terminator.
    if (end == std::string::npos) {
      ADD_FAILURE() << "a command without its ESC \\";
      break;
    }
    const std::string body = text.substr(at + 3, end - at - 3);
    const std::size_t semicolon = body.find(';');
    // The keys run up to the first ';'. A command without one, such as a delete, has an empty
    // payload.
    out.push_back({body.substr(0, semicolon),
                   semicolon == std::string::npos ? "" : body.substr(semicolon + 1)});
    at = end + 2;
  }
  return out;
}

// For example, 20000 bytes make 6667 groups, or 26668 base64 bytes, which take six full chunks and
// a seventh of 2092.
TEST(KittyTest, TransmissionsComeInChunksOfAtMost4096Base64Bytes) {
  struct Case {
    std::size_t pngBytes, chunks;
  };
  // 3072 bytes make exactly 4096 base64 bytes.
  constexpr Case kCases[] = {{1, 1}, {3072, 1}, {3073, 2}, {6144, 2}, {6145, 3}, {20000, 7}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.pngBytes);
    std::string png(c.pngBytes, '\0');
    // Varying the bytes makes reassembled chunks differ from the base64 of the PNG if they come
    // out of order.
    for (std::size_t k = 0; k < png.size(); ++k) png[k] = static_cast<char>(k * 7);
    const auto sent = commands(kittyShow(png, {.image = 7, .placement = 3}));
    ASSERT_EQ(sent.size(), c.chunks);
    std::string payload;
    for (std::size_t k = 0; k < sent.size(); ++k) {
      const bool first = k == 0, last = k + 1 == sent.size();
      const std::string m = last ? "m=0" : "m=1";
      // No z= key appears because z defaults to 0. Only the first chunk names the image and
      // placement.
      EXPECT_EQ(sent[k].keys, first ? "a=T,f=100,i=7,p=3,q=2,C=1," + m : m + ",q=2") << k;
      EXPECT_LE(sent[k].payload.size(), kKittyChunkSize);
      if (!last) {
        EXPECT_EQ(sent[k].payload.size(), kKittyChunkSize);
      }
      payload += sent[k].payload;
    }
    EXPECT_EQ(payload, base64(png));
  }
}

TEST(KittyTest, AnOverlayNamesItsLayerAndADeleteFreesTheImage) {
  // Three bytes make exactly four base64 bytes, so there is one chunk. The non-zero z is written
  // between p= and q=.
  const auto sent = commands(kittyShow("png", {.image = 2, .placement = 1, .z = 1}));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].keys, "a=T,f=100,i=2,p=1,z=1,q=2,C=1,m=0");
  EXPECT_EQ(sent[0].payload, "cG5n");
  EXPECT_EQ(kittyDelete(2), "\x1b_Ga=d,d=I,i=2,q=2\x1b\\");
}

// The whole picture is image 1 under every layer; each change an image of its own above it,
// until enough stand that the whole picture is sent again.
TEST(KittyTest, LayersPileUpToTheirLimit) {
  KittyLayers layers;
  EXPECT_EQ(layers.whole().image, 1u);
  EXPECT_EQ(layers.whole().z, 0);
  // Layer n gets image 2 + n, and full() turns true only after the 64th layer.
  for (unsigned n = 0; n < KittyLayers::kLayersBeforeRepaint; ++n) {
    EXPECT_FALSE(layers.full());
    const KittyPlacement layer = layers.nextLayer();
    EXPECT_EQ(layer.image, 2 + n);
    EXPECT_EQ(layer.z, 1);
  }
  EXPECT_TRUE(layers.full());
  layers.forget();
  EXPECT_FALSE(layers.full());
  // After forget() the numbering starts again at image 2.
  EXPECT_EQ(layers.nextLayer().image, 2u);
  EXPECT_EQ(kittyDeleteAll(), "\x1b_Ga=d,d=A,q=2\x1b\\");
}

}  // namespace
}  // namespace weather
