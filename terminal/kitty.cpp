// One-bit PNG from a device-pixel picture (our own chunk writer, the system zlib's deflate and
// CRC), its base64 text, and the kitty graphics commands that carry and remove it.
#include "terminal/kitty.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace weather {
namespace {

void appendBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// A PNG chunk: length, type, data, and the CRC of type and data.
void appendChunk(std::string& png, std::string_view type, std::string_view data) {
  appendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = png.size();
  png += type;
  png += data;
  const auto* body = reinterpret_cast<const Bytef*>(png.data() + typeAt);
  appendBigEndian(png, static_cast<std::uint32_t>(
                           crc32(0, body, static_cast<uInt>(type.size() + data.size()))));
}

bool blackAndWhite(const PixelColours& colours) {
  const auto is = [](Rgb c, int v) { return c.red == v && c.green == v && c.blue == v; };
  return is(colours.unlit, 0) && is(colours.lit, 100);
}

std::string header(const PixelImage& image, bool palette) {
  std::string data;
  appendBigEndian(data, static_cast<std::uint32_t>(image.width()));
  appendBigEndian(data, static_cast<std::uint32_t>(image.height()));
  data += '\x01';                         // one bit a pixel
  data += palette ? '\x03' : '\x00';      // colour type: palette, or grey-scale
  data += std::string_view("\0\0\0", 3);  // deflate, adaptive filters, no interlace
  return data;
}

std::string palette(const PixelColours& colours) {
  const auto byte = [](int percent) {
    return static_cast<char>((std::clamp(percent, 0, 100) * 255 + 50) / 100);
  };
  std::string data;
  for (const Rgb c : {colours.unlit, colours.lit}) {
    data += {byte(c.red), byte(c.green), byte(c.blue)};
  }
  return data;
}

// The rows behind their PNG filter bytes. A row that repeats the one above it goes as filter 2
// (up), all zeros; any other as filter 0 (none). Cells taller than 8 device pixels repeat most
// rows, and a run of zeros deflates smaller than a copy of the row; the byte-wise filters buy
// nothing on one-bit line art otherwise.
std::string filteredRows(const PixelImage& image) {
  std::string raw;
  for (int y = 0; y < image.height(); ++y) {
    const auto row = image.row(y);
    if (y > 0 && std::ranges::equal(row, image.row(y - 1))) {
      raw += '\2';
      raw.append(row.size(), '\0');
    } else {
      raw += '\0';
      raw.append(reinterpret_cast<const char*>(row.data()), row.size());
    }
  }
  return raw;
}

// One zlib stream at the best compression, with the strategy for filtered data and the largest
// hash tables: on the map screen 0.5-2 % less than compress2's defaults, which the whole map
// needs to stay within 5 KB at large cells.
std::string deflateRows(const std::string& raw) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15, 9, Z_FILTERED) != Z_OK) {
    throw std::runtime_error("zlib could not start deflating");
  }
  std::string deflated(deflateBound(&stream, static_cast<uLong>(raw.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  stream.avail_in = static_cast<uInt>(raw.size());
  stream.next_out = reinterpret_cast<Bytef*>(deflated.data());
  stream.avail_out = static_cast<uInt>(deflated.size());
  const int result = deflate(&stream, Z_FINISH);
  deflated.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("zlib could not deflate the picture");
  return deflated;
}

}  // namespace

std::string encodePng(const PixelImage& image, const PixelColours& colours) {
  if (image.empty()) return "";
  const bool usePalette = !blackAndWhite(colours);
  std::string png = "\x89PNG\r\n\x1a\n";
  appendChunk(png, "IHDR", header(image, usePalette));
  if (usePalette) appendChunk(png, "PLTE", palette(colours));
  appendChunk(png, "IDAT", deflateRows(filteredRows(image)));
  appendChunk(png, "IEND", "");
  return png;
}

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t at = 0; at < bytes.size(); at += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - at);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::uint32_t byte = k < n ? static_cast<unsigned char>(bytes[at + k]) : 0;
      group = group << 8 | byte;
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
  }
  return out;
}

namespace {

std::string showKeys(const KittyPlacement& where) {
  std::string keys =
      "a=T,f=100,i=" + std::to_string(where.image) + ",p=" + std::to_string(where.placement);
  if (where.z != 0) keys += ",z=" + std::to_string(where.z);
  return keys + ",q=2,C=1,";
}

}  // namespace

std::string kittyShow(std::string_view png, const KittyPlacement& where) {
  const std::string payload = base64(png);
  std::string out;
  for (std::size_t at = 0; at < payload.size(); at += kKittyChunkSize) {
    const bool last = at + kKittyChunkSize >= payload.size();
    out += "\x1b_G";
    out += at == 0 ? showKeys(where) + (last ? "m=0" : "m=1") : (last ? "m=0,q=2" : "m=1,q=2");
    out += ';';
    out.append(payload, at, kKittyChunkSize);
    out += "\x1b\\";
  }
  return out;
}

std::string kittyDelete(unsigned image) {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(image) + ",q=2\x1b\\";
}

std::string kittyDeleteAll() {
  return "\x1b_Ga=d,d=A,q=2\x1b\\";
}

}  // namespace weather
