// Feeds arbitrary bytes to every decoder, and through /Filter chains with
// predictor parameters. Each decode must end in data or one of the library's
// exceptions; encoders must round-trip. Anything else is a fault.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pdf/filters/FilterChain.h"

using namespace sarvane;
using namespace sarvane::pdf;

namespace {

template <typename F>
void Expect(F&& f) {
  try {
    f();
  } catch (const Exception&) {
  }
}

template <typename Encode, typename Decode>
void RoundTrip(Encode&& encode, Decode&& decode, std::string_view data) {
  if (decode(encode(data)) != data) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  // Bombs are refused at the limit; a small one keeps each run fast.
  static const bool limited = (SetDecodeLimit(8u << 20), true);
  (void)limited;
  if (size < 4) return 0;
  const uint8_t chain = bytes[0];
  const uint8_t predictor = bytes[1];
  const uint8_t columns = bytes[2];
  const uint8_t shape = bytes[3];
  const std::string_view data(reinterpret_cast<const char*>(bytes + 4), size - 4);

  for (uint8_t code = 0; code < 8; ++code) {
    Expect([&] { DecodeTextByCode(code, data); });
    Expect([&] {
      MemoryStream s{std::string(data)};
      DecodeByCode(code, s);
    });
  }
  Expect([&] { LZWDecode(data, false); });
  Expect([&] { UnpredictPngBytes(data, columns + 1); });

  // Up to three stages picked by the first byte, with one set of parameters.
  ArrayObject filters;
  for (int i = 0; i < 3; ++i) {
    const int pick = (chain >> (2 * i)) & 7;
    if (i > 0 && pick >= 7) break;
    filters.Add(std::make_unique<NameObject>(std::string(kFilterNames[pick % 7])));
  }
  DictObject parms;
  parms.AddInteger("/Predictor", predictor % 16);
  parms.AddInteger("/Columns", columns - 8);
  parms.AddInteger("/Colors", (shape & 7) + 1 - (shape >> 7));
  static constexpr int kBits[] = {1, 2, 4, 8, 16, 3, 0, 8};
  parms.AddInteger("/BitsPerComponent", kBits[(shape >> 3) & 7]);
  parms.AddInteger("/EarlyChange", (shape >> 6) & 1);
  Expect([&] { DecodeChain(data, &filters, &parms); });

  RoundTrip([](std::string_view d) { return FlateEncode(d); }, FlateDecode, data);
  RoundTrip(AsciiHexEncode, AsciiHexDecode, data);
  RoundTrip(Ascii85Encode, Ascii85Decode, data);
  RoundTrip(RunLengthEncode, RunLengthDecode, data);
  return 0;
}
