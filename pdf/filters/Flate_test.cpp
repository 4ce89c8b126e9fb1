/*
 * Tests FlateEncode and FlateDecode on several properties. Round trips at every level index are
 * cross-checked with zlib's own uncompress. The index-to-level mapping is pinned. Damage after the
 * deflate data is tolerated, while damage inside it raises ErrorCode::Filter. Truncated input
 * yields the inflated prefix, and the decode limit is enforced. The test support header supplies
 * seeded random bytes, a direct zlib compressor and a scope that sets a temporary decode limit.
 */
#include "pdf/filters/Flate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

#include "testing/FilterTestSupport.h"
#include "testing/ErrorExpectations.h"

namespace sarvane::pdf {
namespace {

using test::DecodeLimitScope;
using test::RandomBytes;
using test::ZlibCompress;

TEST(Flate, RoundTripsAtEveryLevel) {
  std::string text;
  // 5000 similar content-stream lines give input that compresses well, so the levels differ in
  // output.
  for (int i = 0; i < 5000; ++i) text += "BT /F1 12 Tf 72 712 Td (line " + std::to_string(i) + ") Tj ET\n";
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"content stream", text},
      {"random 300k", RandomBytes(300000, 7)},
      {"zeros 5M", std::string(5u << 20, '\0')},
  };
  for (const auto& c : cases) {
    // Each case is encoded at every valid index, 0 through 3.
    for (int level = 0; level <= 3; ++level) {
      SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(level));
      std::string enc = FlateEncode(c.data, level);
      // zlib itself must read what we write.
      std::string check(c.data.size(), '\0');
      // len starts as the buffer capacity, and uncompress overwrites it with the count it actually
      // wrote. The check below therefore catches short output, including the empty case where the
      // buffer has zero bytes.
      uLongf len = check.size();
      ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(check.data()), &len,
                           reinterpret_cast<const Bytef*>(enc.data()), enc.size()),
                Z_OK);
      EXPECT_EQ(len, c.data.size());
      // Our own decoder must agree with zlib on the same bytes.
      EXPECT_EQ(FlateDecode(enc), c.data);
    }
  }
}

TEST(Flate, LevelIndexSelectsZlibLevel) {
  // These are the zlib levels for no compression, best speed, default and best compression, in
  // index order.
  EXPECT_EQ(FlateZlibLevel(0), 0);
  EXPECT_EQ(FlateZlibLevel(1), 1);
  EXPECT_EQ(FlateZlibLevel(2), -1);
  EXPECT_EQ(FlateZlibLevel(3), 9);
  // Indexes outside 0..3 go through ThrowZlib(Z_STREAM_ERROR), which raises ErrorCode::Filter.
  EXPECT_PDF_ERROR(FlateZlibLevel(4), ErrorCode::Filter);
  EXPECT_PDF_ERROR(FlateZlibLevel(-1), ErrorCode::Filter);
  // Level 0 stores: the output is larger than the input, level 3 far smaller.
  std::string text(100000, 'a');
  // Index 0 only stores, and the zlib header, block framing and checksum add bytes, so 100000
  // bytes come out larger.
  EXPECT_GT(FlateEncode(text, 0).size(), text.size());
  EXPECT_LT(FlateEncode(text, 3).size(), 1000u);
}

TEST(Flate, EncodeTextWithoutLevelCompresses) {
  std::string text(10000, 'q');
  // Pins that the default level index behaves the same as index 2.
  EXPECT_EQ(FlateEncode(text), FlateEncode(text, 2));
  EXPECT_EQ(FlateDecode(FlateEncode(text)), text);
}

// Streams may end in any byte; 0x0A and 0x0D are the ones that line-end trimming
// would eat.
TEST(Flate, DecodesStreamsEndingInLineEndBytes) {
  // For each line-end byte, small inputs are tried until the compressed stream happens to end in
  // that byte.
  for (char last : {'\n', '\r'}) {
    std::string plain, packed;
    // The checksum's last byte moves by one with the last input byte.
    for (int i = 0; i < 256; ++i) {
      plain = "stream " + std::string(1, static_cast<char>(i));
      packed = ZlibCompress(plain);
      if (packed.back() == last) break;
    }
    // If none of the 256 tries ended in the byte, packed keeps the last candidate, and this fails
    // instead of silently testing something else.
    ASSERT_EQ(packed.back(), last);
    // The decoder must keep that final byte rather than treat it as a line end to trim.
    EXPECT_EQ(FlateDecode(packed), plain);
  }
}

TEST(Flate, ToleratesDamageAfterTheData) {
  const std::string plain = "The quick brown fox jumps over the lazy dog. " + RandomBytes(2000, 3);
  const std::string packed = ZlibCompress(plain);
  std::string badCheck = packed;
  // XOR changes only the last checksum byte, so the deflate data stays intact but the Adler-32 no
  // longer matches.
  badCheck.back() ^= 0x55;
  const struct {
    const char* name;
    std::string data;
    std::string expected;
  } cases[] = {
      {"trailing line end", packed + "\r\n", plain},
      {"trailing garbage", packed + "endstream garbage", plain},
      {"wrong checksum", badCheck, plain},
      {"checksum missing", packed.substr(0, packed.size() - 4), plain},
      {"checksum cut", packed.substr(0, packed.size() - 2), plain},
  };
  // The trailing cases stop at Z_STREAM_END and ignore what follows. The wrong checksum takes the
  // "incorrect data check" branch. The missing or cut checksum cases end when input runs out with
  // output room left, so all of them return plain.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FlateDecode(c.data), c.expected);
  }
}

TEST(Flate, TruncatedDataGivesWhatWasInflated) {
  const std::string plain = RandomBytes(50000, 11);
  const std::string packed = FlateEncode(plain, 0);  // stored blocks: bytes map 1:1
  // Cutting stored data in half stops inside a block. The decoder breaks once input is used up and
  // avail_out is nonzero, returning what it already wrote.
  std::string got = FlateDecode(packed.substr(0, packed.size() / 2));
  ASSERT_GT(got.size(), 0u);
  EXPECT_LT(got.size(), plain.size());
  // The partial output must be an exact prefix, not merely some bytes.
  EXPECT_EQ(got, plain.substr(0, got.size()));
}

TEST(Flate, CorruptDataRaisesDecompressionError) {
  const std::string packed = ZlibCompress(std::string(1000, 'z') + RandomBytes(1000, 5));
  std::string badBlock = packed;
  badBlock[2] = static_cast<char>(0xFF);  // block type 3 does not exist
  const struct {
    const char* name;
    std::string data;
  } cases[] = {
      {"not zlib", "plain text, not compressed"},
      {"bad header check", std::string("\x78\x9d", 2) + packed.substr(2)},
      {"reserved block type", badBlock},
      {"preset dictionary", std::string("\x78\xbb\x00\x00\x00\x01", 6)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must surface as ErrorCode::Filter. The preset dictionary case gives Z_NEED_DICT,
    // which is neither Z_OK nor Z_BUF_ERROR, so it also reaches ThrowZlib.
    EXPECT_PDF_ERROR(FlateDecode(c.data), ErrorCode::Filter);
  }
  try {
    // zlib rejects these two bytes with Z_DATA_ERROR. zs.msg is not the checksum text, so
    // ZlibMessage maps the error to "data error".
    FlateDecode("xx");
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Filter);
    EXPECT_STREQ(e.what(), "data error");
  }
}

TEST(Flate, RefusesOutputPastTheLimit) {
  // 64 MiB of zeros compress below 100000 bytes, which is a ratio high enough to trip a small
  // limit.
  const std::string bomb = FlateEncode(std::string(64u << 20, '\0'), 3);
  ASSERT_LT(bomb.size(), 100000u);
  {
    // With a 1 MiB limit, the output buffer is capped at limit + 1 bytes. Decoding stops when that
    // is full, and CheckDecodeLimit then raises the error.
    DecodeLimitScope scope(1u << 20);
    try {
      FlateDecode(bomb);
      ADD_FAILURE() << "bomb accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::DecodeLimit);
      // The limit value 1048576 is formatted into SDecodeLimit.
      EXPECT_STREQ(e.what(), "Decoded stream exceeds the limit of 1048576 bytes");
    }
    // Exactly the limit still passes, one byte more does not.
    EXPECT_EQ(FlateDecode(FlateEncode(std::string(1u << 20, 'a'))).size(), 1u << 20);
    // One extra byte fills the limit + 1 cap, so produced exceeds the limit and is refused.
    EXPECT_PDF_ERROR(FlateDecode(FlateEncode(std::string((1u << 20) + 1, 'a'))), ErrorCode::DecodeLimit);
  }
  // Under the default limit the same stream decodes.
  EXPECT_EQ(FlateDecode(bomb).size(), 64u << 20);
}

}  // namespace
}  // namespace sarvane::pdf
