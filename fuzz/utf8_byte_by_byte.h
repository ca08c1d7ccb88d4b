// What the UTF-8 layer should hand out for `bytes`: the decoder fed one
// byte at a time, the yardstick the fuzz targets hold the line's runs to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/line/utf8_decoder.h"

namespace yakka::fuzz {

inline std::string DecodedByteByByte(std::string_view bytes) {
  Utf8Decoder decoder;
  std::string out;
  for (char b : bytes) {
    if (std::optional<uint8_t> ch = decoder.feed(static_cast<uint8_t>(b))) out += static_cast<char>(*ch);
    if (std::optional<uint8_t> held = decoder.pending()) out += static_cast<char>(*held);
  }
  return out;
}

}  // namespace yakka::fuzz
