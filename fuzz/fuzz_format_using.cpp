// Any picture filled with any values: NaN, infinities, the float range's ends, values that
// round across a carry, and raw bit patterns. The output keeps the picture's other characters,
// and each field grows by at most the digits of the widest float.
#include <array>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/fuzz_check.h"
#include "shell/numbers.h"

namespace {

using weather::fuzz::require;

constexpr std::size_t kMostValues = 8;
using Values = std::array<float, kMostValues>;

// formatUsing takes its values as a list written out in the call; this makes that list from
// the first `count` values.
template <std::size_t... I>
std::string fill(std::string_view picture, const Values& values, std::index_sequence<I...>) {
  return weather::formatUsing(picture, {values[I]...});
}
template <std::size_t Count>
std::string fillFirst(std::string_view picture, const Values& values) {
  return fill(picture, values, std::make_index_sequence<Count>{});
}
template <std::size_t... Count>
std::string fillCount(std::size_t count, std::string_view picture, const Values& values,
                      std::index_sequence<Count...>) {
  using Fill = std::string (*)(std::string_view, const Values&);
  constexpr std::array<Fill, sizeof...(Count)> fills{&fillFirst<Count>...};
  return fills[count](picture, values);
}

// Values where fields go wrong if anything does: the ends of the range, halves that round
// away from zero, carries through every digit, and what is no number at all.
constexpr std::array<float, 24> kEdgeValues{0.0f,
                                            -0.0f,
                                            0.5f,
                                            -0.5f,
                                            2.5f,
                                            0.125f,
                                            -0.125f,
                                            0.005f,
                                            9.995f,
                                            -9.995f,
                                            99.5f,
                                            999.95f,
                                            1e7f,
                                            -1e-5f,
                                            1234.56f,
                                            -1234.56f,
                                            FLT_MAX,
                                            -FLT_MAX,
                                            FLT_MIN,
                                            -FLT_MIN,
                                            1.4e-45f,
                                            -1.4e-45f,
                                            std::numeric_limits<float>::infinity(),
                                            -std::numeric_limits<float>::infinity()};

float pickValue(FuzzedDataProvider& input) {
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0:
      return input.PickValueInArray(kEdgeValues);
    case 1:
      return std::numeric_limits<float>::quiet_NaN();
    case 2: {
      // A decimal of a few digits: what the programs print.
      const auto digits = input.ConsumeIntegral<std::int32_t>();
      const int places = input.ConsumeIntegralInRange<int>(0, 9);
      return static_cast<float>(digits) / std::pow(10.0f, static_cast<float>(places));
    }
    default: {
      const auto bits = input.ConsumeIntegral<std::uint32_t>();
      float value = 0;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(0, kMostValues);
  Values values{};
  for (std::size_t i = 0; i < count; ++i) values[i] = pickValue(input);
  const std::string picture = input.ConsumeRemainingBytesAsString();

  const std::string out =
      fillCount(count, picture, values, std::make_index_sequence<kMostValues + 1>{});

  // A field's text is at most its width, or "%", a sign, 40 whole digits, the point and its
  // decimals: never more than 64 beyond the field.
  require(out.size() <= picture.size() + 64 * count, "the output is bounded by the picture");
  // Every character is the picture's own or one a number is written with.
  for (const char ch : out) {
    require(picture.find(ch) != std::string::npos ||
                std::string_view(" -.%0123456789NaInf").find(ch) != std::string_view::npos,
            "the output holds only picture characters and number characters");
  }
  // Without values the output is the picture up to its first field.
  if (count == 0) {
    require(std::string_view(picture).starts_with(out), "without values the output is a prefix");
  }
  return 0;
}
