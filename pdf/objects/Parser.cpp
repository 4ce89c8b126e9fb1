/*
 * Turns PDF bytes held in memory into object trees, and finds the file-level markers: the header,
 * the last startxref offset and the trailer. ReadObject looks at the first byte and hands off to
 * the string, name, array, dictionary or number readers, and those call ReadObject again for
 * nested values. Numbers read two tokens ahead to tell "n g R" references and "n g obj" headers
 * apart from plain numbers. A three-entry token cache lets the look-ahead be read again cheaply.
 * Strings and stream bytes go through the decrypt hooks under the object number set by the last
 * header read or by SetCurrentObject. Stream data is either found by ReadStreamData from a
 * declared length that it checks against "endstream", or taken in steps through ReadStreamStart,
 * EndStreamFollows and TakeStreamData.
 */
#include "pdf/objects/Parser.h"
#include "pdf/objects/Error.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "pdf/objects/Text.h"
#include "platform/Exception.h"

namespace sarvane::pdf {

namespace {
constexpr std::string_view kEndStream = "endstream";

// Folds only ASCII A-Z, so an object header written as "OBJ" or "Obj" is still taken as the "obj"
// keyword.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// A byte for a message: control bytes (a line end met where a delimiter
// was due) are shown by their code, so that a message stays one line.
std::string ByteText(char c) { return PrintableToken(std::string_view(&c, 1)); }

// Also used when no byte is left at all, and then the message shows an empty token.
[[noreturn]] void ThrowNotInteger(std::string_view text) {
  throw Error(ErrorCode::Syntax, Format(res::kNotAnInteger, PrintableToken(text)));
}

std::string NestingText() { return Format(res::kNestingTooDeep, Parser::kMaxNestingDepth); }

// A leading '+' is stripped here before from_chars sees the text, and "+-1" is turned down so that
// a second sign can't slip through. The whole text must be used up, so "1.5x" fails. A lone "+"
// fails too, because the text is then empty.
bool ParseReal(std::string_view text, double& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') {
    ++first;
    if (first != last && *first == '-') return false;
  }
  if (first == last) return false;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::general);
  return ec == std::errc() && ptr == last;
}

// An optional sign and one or more decimal digits.
bool IsSignedDigits(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}
}  // namespace

// Marks byte 0, tab, LF, CR, space, ( ) / < > [ ] as ending a token. Each entry from 0x60 up is
// zero, so '{', '}' and every byte of 0x80 or more is part of a token.
const unsigned char Parser::kDelimiters[256] = {
    // 0, tab, LF, CR, space, ( ) / < > [ ]
    1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0,  // 0x00
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x10
    1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 1,  // 0x20
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0,  // 0x30
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0x40
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0,  // 0x50
};

// Raises depth_ for the lifetime of one construct and lowers it again when the scope ends, even
// when an exception leaves it. TooDeep is checked after the increment, so 500 nested levels are
// read and the 501st throws.
struct Parser::DepthGuard {
  explicit DepthGuard(int32_t& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  bool TooDeep() const { return depth_ > kMaxNestingDepth; }

 private:
  int32_t& depth_;
};

// Levels count from 1 because depth_ is at least 1 inside a DepthGuard. Depth 3 therefore uses
// levels[2], and the deque grows as needed to reach it.
template <typename T>
std::vector<T>& Parser::PendingAtLevel(std::deque<std::vector<T>>& levels, int32_t depth) {
  while (levels.size() < static_cast<size_t>(depth)) levels.emplace_back();
  return levels[static_cast<size_t>(depth) - 1];
}

// owner_ keeps the bytes alive, so data_ and every view handed out from it stay valid for as long
// as the parser or a stream that shares owner_ exists.
Parser::Parser(int32_t documentNumber, SharedBytes data)
    : owner_(std::move(data.Owner)), data_(data.Bytes), documentNumber_(documentNumber) {}

Parser::Parser(int32_t documentNumber, std::shared_ptr<const std::string> data)
    : Parser(documentNumber, SharedBytes::Of(std::move(data))) {}

Parser::Parser(int32_t documentNumber, std::string data)
    : Parser(documentNumber, std::make_shared<const std::string>(std::move(data))) {}

void Parser::Seek(int64_t position) {
  if (position < 0) position = 0;
  if (position > Size()) position = Size();
  pos_ = static_cast<size_t>(position);
}

std::string_view Parser::ReadText(int64_t count) {
  std::string_view text = PeekText(count);
  pos_ += text.size();
  return text;
}

// A count that runs past the end gives the bytes that are left. A count of zero or less gives an
// empty view.
std::string_view Parser::PeekText(int64_t count) const {
  if (count <= 0) return {};
  return data_.substr(pos_, static_cast<size_t>(count));
}

// Byte 0 counts as white space here, along with tab, LF, CR and space.
void Parser::SkipWhitespace() {
  const size_t size = data_.size();
  while (pos_ < size) {
    const char c = data_[pos_];
    if (IsWhitespace(c)) {
      ++pos_;
    } else if (c == '%') {
      // A comment runs to the line end, which the next round consumes.
      while (pos_ < size && data_[pos_] != '\r' && data_[pos_] != '\n') ++pos_;
    } else {
      break;
    }
  }
}

// This does not skip leading white space: a token starts exactly at pos_. A cache entry matches
// only a start that was seen before. Unused entries hold size_t(-1), which no position can equal.
// For "12 0 R" read from the "1", the token is "12" and pos_ is left on the "0".
std::string_view Parser::ReadToken() {
  const size_t start = pos_;
  for (const TokenSpan& span : tokenCache_) {
    if (span.start == start) {
      pos_ = span.next;
      return data_.substr(start, span.end - start);
    }
  }
  const size_t size = data_.size();
  // Because the first byte is taken, "/Type" is read as one token "/Type", and an empty view is
  // returned only at the end of the data.
  if (pos_ < size) ++pos_;  // the first byte is taken even when it is a delimiter
  while (pos_ < size && !IsTokenDelimiter(data_[pos_])) ++pos_;
  const size_t end = pos_;
  SkipWhitespace();
  tokenCache_[tokenCacheNext_] = TokenSpan{start, end, pos_};
  // Ring over the three entries: 0, 1, 2, 0. This is enough for t1, t2 and t3 of one number read.
  tokenCacheNext_ = static_cast<uint8_t>((tokenCacheNext_ + 1) % 3);
  return data_.substr(start, end - start);
}

// Moves pos_ past white space and comments but not past the token. Byte 0 does not end the peeked
// token, because IsNameDelimiter leaves it out.
std::string_view Parser::PeekToken() {
  SkipWhitespace();
  size_t end = pos_;
  while (end < data_.size() && !IsNameDelimiter(data_[end])) ++end;
  return data_.substr(pos_, end - pos_);
}

// The bytes that close a construct are not consumed. This lets ReadArray and ReadDictionary see
// them and stop.
ObjectPtr Parser::ReadObject() {
  SkipWhitespace();
  if (EndOfData()) ThrowNotInteger("");
  switch (data_[pos_]) {
    case '(':
      return ReadString();
    case ')':
    case '>':
    case ']':
    case '}':
      return nullptr;
    case '/':
      return ReadName();
    case '<':
      if (PeekText(2) == "<<") return ReadDictionary();
      return ReadString();
    case '[':
      return ReadArray();
    case 'f':
      // Only the keyword itself is checked, not the byte after it. A short or misspelt "fals" is a
      // syntax error.
      if (ReadText(5) != "false") throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kBooleanError, "false"));
      return std::make_unique<BooleanObject>(false);
    case 't':
      if (ReadText(4) != "true") throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kBooleanError, "true"));
      return std::make_unique<BooleanObject>(true);
    case 'n':
      if (ReadText(4) != "null") throw Error(ErrorCode::Syntax, std::string(sarvane::pdf::res::kNullObjectError));
      return std::make_unique<NullObject>();
    default:
      return ReadNumberOrReference();
  }
}

// Every byte not handled by ReadObject ends up here, so a stray word is reported as "not an
// integer".
ObjectPtr Parser::ReadNumberOrReference() {
  SkipWhitespace();
  const size_t start = pos_;
  const std::string_view t1 = ReadToken();
  // A number written against the keyword that ends its object ("59endobj").
  if (const size_t glued = t1.find("endobj"); glued != std::string_view::npos && glued > 0) {
    int32_t value = 0;
    // For "59endobj", glued is 2. pos_ is set to start + 2, which leaves "endobj" for the caller,
    // and the value is 59.
    if (ParseInteger(t1.substr(0, glued), value)) {
      pos_ = start + glued;
      return std::make_unique<IntegerObject>(value);
    }
  }
  // p is just after t1 and its white space. Every path that isn't a reference or header rewinds to
  // it.
  const size_t p = pos_;
  const std::string_view t2 = ReadToken();
  const std::string_view t3 = ReadToken();

  // "n g R" and "n g obj" need two integers in front; anything else is a
  // single number and the following tokens are read again later, so that
  // "[1 (R)]" stays an array of a number and a string.
  int32_t number = 0, generation = 0;
  // The generation must lie in 0..65535 so that it fits the uint16_t cast. "12 0 R" becomes a
  // Reference to object 12, generation 0.
  const bool isRef = t3 == "R";
  const bool isObj = !isRef && EqualsNoCase(t3, "obj");
  if ((isRef || isObj) && ParseInteger(t1, number) && ParseInteger(t2, generation) && generation >= 0 &&
      generation <= 0xFFFF) {
    if (isRef) {
      return std::make_unique<Reference>(documentNumber_, static_cast<uint16_t>(generation), number);
    }
    // Object headers count as nesting, so a run of headers each holding another header is bounded
    // like arrays are.
    DepthGuard guard(depth_);
    if (guard.TooDeep()) throw Error(ErrorCode::WrongKind, std::string(sarvane::pdf::res::kUnexpectedObject));
    // Set before the value is read so that its strings are decrypted under this object's number
    // and generation.
    SetCurrentObject(number, generation);
    // "n g obj endobj": an object without a value is null.
    ObjectPtr value =
        PeekToken() == "endobj" ? std::make_unique<NullObject>() : ReadObject();
    // Neither "stream" nor "endobj" is consumed here. The dictionary is only wrapped, and the
    // caller reads the stream bytes.
    if (PeekToken() == "stream") {
      if (!value || !value->IsDictionary()) ThrowWrongKind(okDictionary, value.get());
      std::unique_ptr<DictObject> dict(static_cast<DictObject*>(value.release()));
      value = std::make_unique<StreamObject>(std::move(dict));
    }
    return std::make_unique<IndirectObject>(documentNumber_, std::move(value), static_cast<uint16_t>(generation),
                                            number);
  }

  pos_ = p;
  if (t1.find('.') != std::string_view::npos) {
    double value = 0;
    if (ParseReal(t1, value)) return std::make_unique<RealObject>(value);
    // A token with a dot that is not a valid real, such as "1.2.3", is kept as a StringObject of
    // its raw text and does not throw.
    return std::make_unique<StringObject>(std::string(t1));
  }
  int32_t i32 = 0;
  if (ParseInteger(t1, i32)) return std::make_unique<IntegerObject>(i32);
  int64_t i64 = 0;
  if (ParseInteger(t1, i64)) return std::make_unique<Int64Object>(i64);
  // Digits beyond 64 bits are a real number, as other readers take them
  // (and as the writer lays out a real of 1e19 or more).
  double real = 0;
  // A 20-digit token such as "99999999999999999999" fails both integer parses and becomes a
  // RealObject of about 1e20.
  if (IsSignedDigits(t1) && ParseReal(t1, real)) return std::make_unique<RealObject>(real);
  ThrowNotInteger(t1);
}

// Literal and hex strings share one loop. Bytes equal to the opening delimiter raise depth and
// closing ones lower it, so "(a(b)c)" ends at its last ')' with buffer "a(b)c".
std::unique_ptr<StringObject> Parser::ReadString() {
  SkipWhitespace();
  if (EndOfData()) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kStringReadError, res::kEndOfData));
  const char open = ReadChar();
  char close;
  if (open == '(') {
    close = ')';
  } else if (open == '<') {
    close = '>';
  } else {
    throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kStringReadError, ByteText(open)));
  }

  std::string buffer;
  int depth = 1;
  const size_t size = data_.size();
  while (depth > 0) {
    // Copy the run of plain bytes in one go.
    size_t run = pos_;
    while (run < size && data_[run] != '\\' && data_[run] != open && data_[run] != close) ++run;
    buffer.append(data_.data() + pos_, run - pos_);
    pos_ = run;
    if (pos_ >= size) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kStringReadError, res::kEndOfData));
    const char b = data_[pos_++];
    if (b == '\\') {
      if (pos_ >= size) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kStringReadError, res::kEndOfData));
      const char c = data_[pos_++];
      // A backslash before CR or LF drops both bytes as a line continuation. Any other escape is
      // kept as two bytes for UnescapeLiteral.
      if (c != '\r' && c != '\n') {
        buffer += '\\';
        buffer += c;
      }
    } else if (b == open) {
      ++depth;
      buffer += b;
    } else {
      if (--depth > 0) buffer += b;
    }
  }

  bool hex = open == '<';
  if (!hex) buffer = UnescapeLiteral(buffer);
  // Empty strings skip decryption. A hex string to be decrypted is first turned into bytes and is
  // then stored in literal form.
  if (decrypt_ && !buffer.empty()) {
    if (hex) {
      buffer = HexToBytes(buffer);
      hex = false;
    }
    Decrypt(buffer, currentObjectNumber_, currentGeneration_);
  }
  // The stored text keeps its delimiters, for example "(abc)" or "<616263>".
  std::string text;
  text.reserve(buffer.size() + 2);
  text += hex ? '<' : '(';
  text += buffer;
  text += hex ? '>' : ')';
  return std::make_unique<StringObject>(std::move(text), hex);
}

std::unique_ptr<NameObject> Parser::ReadName() {
  return std::make_unique<NameObject>(std::string(ReadNameText()));
}

// Byte 0 does not end a name. For "/Type/Page" the result is "/Type" and the "/Page" is left for
// the next read.
std::string_view Parser::ReadNameText() {
  SkipWhitespace();
  if (EndOfData()) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kNameReadError, res::kEndOfData));
  const char first = ReadChar();
  if (first != '/') throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kNameReadError, ByteText(first)));
  const size_t start = pos_ - 1;
  const size_t size = data_.size();
  while (pos_ < size && !IsNameDelimiter(data_[pos_])) ++pos_;
  const std::string_view name = data_.substr(start, pos_ - start);
  // A white-space delimiter is consumed, any other is left for the next read.
  if (pos_ < size) {
    const char d = data_[pos_];
    if (d == '\t' || d == '\n' || d == '\r' || d == ' ') ++pos_;
  }
  return name;
}

std::unique_ptr<ArrayObject> Parser::ReadArray() {
  SkipWhitespace();
  if (EndOfData()) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kArrayReadError, res::kEndOfData));
  const char first = ReadChar();
  if (first != '[') throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kArrayReadError, ByteText(first)));
  DepthGuard guard(depth_);
  if (guard.TooDeep()) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kArrayReadError, NestingText()));

  // Cleared before use, since a read that threw earlier may have left items at this level.
  std::vector<ObjectPtr>& items = PendingAtLevel(pendingItems_, depth_);
  items.clear();
  SkipWhitespace();
  for (;;) {
    if (EndOfData()) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kArrayReadError, res::kEndOfData));
    // A null item means a closing byte came next. That byte is then stepped over at the end of the
    // loop as the array's end.
    ObjectPtr item = ReadObject();
    if (!item) break;
    items.push_back(std::move(item));
    SkipWhitespace();
    // Stops as soon as ']' follows an item, without another ReadObject call.
    if (PeekChar() == ']' && !EndOfData()) break;
  }
  if (EndOfData()) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kArrayReadError, res::kEndOfData));
  ++pos_;  // "]"
  auto array = std::make_unique<ArrayObject>();
  // The array is allocated once at its exact size, and the level's list is emptied for the next
  // array at this depth.
  array->Reserve(static_cast<int32_t>(items.size()));
  for (ObjectPtr& item : items) array->Add(std::move(item));
  items.clear();
  return array;
}

std::unique_ptr<DictObject> Parser::ReadDictionary() {
  SkipWhitespace();
  for (int i = 0; i < 2; ++i) {
    if (EndOfData()) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kDictionaryReadError, res::kEndOfData));
    const char c = ReadChar();
    if (c != '<') throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kDictionaryReadError, ByteText(c)));
  }
  DepthGuard guard(depth_);
  if (guard.TooDeep()) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kDictionaryReadError, NestingText()));

  std::vector<PendingPair>& pairs = PendingAtLevel(pendingPairs_, depth_);
  pairs.clear();
  for (;;) {
    SkipWhitespace();
    if (EndOfData()) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kDictionaryReadError, res::kEndOfData));
    // From the first '>', two bytes are stepped over as the closing ">>".
    if (data_[pos_] == '>') {
      if (pos_ + 2 > data_.size()) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kDictionaryReadError, res::kEndOfData));
      pos_ += 2;
      break;
    }
    // Keys are views into the data, which stays alive through owner_. This lets pairs hold them
    // until the DictObject copies them in.
    const std::string_view key = ReadNameText();
    SkipWhitespace();
    if (EndOfData()) throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kDictionaryReadError, res::kEndOfData));
    // A key whose value is missing ("<< /A >>") keeps a null value.
    ObjectPtr value = ReadObject();
    pairs.emplace_back(key, std::move(value));
  }
  auto dict = std::make_unique<DictObject>();
  dict->Reserve(static_cast<int32_t>(pairs.size()));
  // The key text starts with "/", so AddValue keeps it as it is.
  for (PendingPair& pair : pairs) dict->AddValue(pair.first, std::move(pair.second));
  pairs.clear();
  return dict;
}

// With no hook set, the result shares owner_ and copies nothing. Otherwise the bytes are copied
// and decrypted, and the stream hook is used instead of the string hook when both are set.
std::unique_ptr<MemoryStream> Parser::StreamBytesAt(size_t start, size_t length, int32_t objectNumber,
                                                    int32_t generation, DictObject* dict) const {
  const std::string_view bytes = data_.substr(start, length);
  if (!decryptStream_ && !decrypt_) return std::make_unique<MemoryStream>(SharedBytes{owner_, bytes});
  auto result = std::make_unique<MemoryStream>(std::string(bytes));
  if (decryptStream_) {
    decryptStream_(result->MutableBytes(), objectNumber, generation, dict);
  } else {
    Decrypt(result->MutableBytes(), objectNumber, generation);
  }
  return result;
}

std::unique_ptr<MemoryStream> Parser::ReadStreamData(int64_t length, int32_t objectNumber, int32_t generation,
                                                     bool* lengthCorrected, DictObject* dict) {
  if (lengthCorrected) *lengthCorrected = false;
  SkipWhitespace();
  if (ReadText(6) != "stream") throw Error(ErrorCode::Syntax, std::string(sarvane::pdf::res::kStreamReadError));

  auto result = std::make_unique<MemoryStream>();
  const size_t size = data_.size();
  // With a length of zero or less nothing is read, and "endstream" must follow after white space.
  // Only a negative length is reported as corrected.
  if (length <= 0) {
    if (length < 0 && lengthCorrected) *lengthCorrected = true;
    SkipWhitespace();
  } else {
    while (pos_ < size && (data_[pos_] == ' ' || data_[pos_] == '\t')) ++pos_;
    if (pos_ < size && data_[pos_] == '\r') ++pos_;
    if (pos_ < size && data_[pos_] == '\n') ++pos_;
    const size_t s = pos_;
    // The declared length may not run past the data.
    size_t len = static_cast<uint64_t>(length) > size - s ? size - s : static_cast<size_t>(length);

    // With 100 bytes left after s and a length of 250, len is 100.
    pos_ = s + len;
    SkipWhitespace();
    if (ReadText(9) != kEndStream) {
      // Backwards: the last "endstream" that starts inside the data.
      size_t found = std::string_view::npos;
      if (len > 0) {
        // The window covers every "endstream" that starts at s up to s + len - 1. Its end reaches
        // nine bytes further so that a keyword starting on the last data byte fits. The last one
        // wins, so a length of 100 with "endstream" at s + 80 gives len 80.
        const size_t windowEnd = std::min(size, s + len - 1 + kEndStream.size());
        const std::string_view window = data_.substr(s, windowEnd - s);
        const size_t at = window.rfind(kEndStream);
        if (at != std::string_view::npos) found = s + at;
      }
      // Forwards: the first "endstream" after the data.
      if (found == std::string_view::npos && s + len + 1 < size) {
        const size_t at = data_.find(kEndStream, s + len + 1);
        if (at != std::string_view::npos) found = at;
      }
      if (found != std::string_view::npos) len = found - s;
    }
    if (lengthCorrected) *lengthCorrected = static_cast<int64_t>(len) != length;

    // When len is 0 or 1 and "endstream" begins right at s, the stream is empty and no byte is
    // taken.
    const bool noData = len <= 1 && data_.substr(s, kEndStream.size()) == kEndStream;
    result = StreamBytesAt(s, noData ? 0 : len, objectNumber, generation, dict);
    pos_ = s + len;
    SkipWhitespace();
  }
  // Failing here throws even after the length was corrected, because the keyword must be found at
  // s + len after white space.
  if (ReadText(9) != kEndStream) throw Error(ErrorCode::Syntax, std::string(sarvane::pdf::res::kEndStreamError));
  return result;
}

// Follows the same line-end rule as ReadStreamData, so both agree on where the data starts.
int64_t Parser::ReadStreamStart() {
  SkipWhitespace();
  if (ReadText(6) != "stream") throw Error(ErrorCode::Syntax, std::string(sarvane::pdf::res::kStreamReadError));
  const size_t size = data_.size();
  while (pos_ < size && (data_[pos_] == ' ' || data_[pos_] == '\t')) ++pos_;
  if (pos_ < size && data_[pos_] == '\r') ++pos_;
  if (pos_ < size && data_[pos_] == '\n') ++pos_;
  return static_cast<int64_t>(pos_);
}

// A position outside 0..Size() gives false rather than being clamped.
bool Parser::EndStreamFollows(int64_t position) const {
  if (position < 0 || position > Size()) return false;
  size_t p = static_cast<size_t>(position);
  while (p < data_.size() && IsWhitespace(data_[p])) ++p;
  return data_.substr(p, kEndStream.size()) == kEndStream;
}

// A negative length counts as 0, and the length is cut to the bytes left. With start 1000, length
// 50 and 1020 bytes of data, 20 bytes are taken. A missing "endstream" is not an error here.
std::unique_ptr<MemoryStream> Parser::TakeStreamData(int64_t start, int64_t length, int32_t objectNumber,
                                                     int32_t generation, DictObject* dict) {
  Seek(start);
  const size_t s = pos_;
  const size_t len = std::min(static_cast<size_t>(std::max<int64_t>(length, 0)), data_.size() - s);
  auto result = StreamBytesAt(s, len, objectNumber, generation, dict);
  pos_ = s + len;
  SkipWhitespace();
  if (PeekText(static_cast<int64_t>(kEndStream.size())) == kEndStream) Skip(static_cast<int64_t>(kEndStream.size()));
  return result;
}

// Always reads from byte 0. The token ends at the first delimiter, so "%PDF-1.7" gives major 1,
// minor 7 and the result 17.
int32_t Parser::ReadHeader() {
  Seek(0);
  const std::string_view t = ReadToken();
  // PDF 2.0 keeps the syntax of 1.x; 1.8 is no published version but is
  // met in files that every reader opens.
  if (t.substr(0, 5) != "%PDF-" || (t.substr(5, 2) != "1." && t.substr(5, 2) != "2.")) {
    throw Error(ErrorCode::Syntax, Format(sarvane::pdf::res::kInvalidHeader, PrintableToken(t.substr(0, 7))));
  }
  const int32_t major = t[5] - '0';
  int32_t minor = 0;
  // The minor digit is the single byte after the dot. A token that ends at "%PDF-1." gives an
  // empty text here and throws.
  if (!ParseInteger(t.substr(7, 1), minor)) ThrowNotInteger(t.substr(7, 1));
  if (minor < 0 || (major == 1 && minor > 8) || (major == 2 && minor > 0)) throw Error(ErrorCode::Unsupported, Format(sarvane::pdf::res::kUnsupportedVersion, t));
  return major * 10 + minor;
}

int64_t Parser::FindHeader(std::string_view data) {
  // The window is kMaxHeaderOffset + 5 bytes, so a five-byte "%PDF-" can start at any offset up to
  // 1024.
  const size_t at = data.substr(0, kMaxHeaderOffset + 5).find("%PDF-");
  return at == std::string_view::npos ? -1 : static_cast<int64_t>(at);
}

// Searches from the end for "startxref" as a whole word. "xstartxref" and "startxref_" are passed
// over.
int64_t Parser::FindStartXRef() const {
  constexpr std::string_view kKeyword = "startxref";
  auto isWordByte = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  size_t from = std::string_view::npos;
  for (;;) {
    const size_t at = data_.rfind(kKeyword, from);
    if (at == std::string_view::npos) throw Error(ErrorCode::CrossReference, std::string(res::kInvalidPDFFile));
    const size_t end = at + kKeyword.size();
    const bool wordStart = at == 0 || !isWordByte(data_[at - 1]);
    const bool wordEnd = end >= data_.size() || !isWordByte(data_[end]);
    if (wordStart && wordEnd) {
      size_t d = end;
      while (d < data_.size() && !(data_[d] >= '0' && data_[d] <= '9')) ++d;
      size_t e = d;
      while (e < data_.size() && data_[e] >= '0' && data_[e] <= '9') ++e;
      int64_t offset = 0;
      if (!ParseInteger(data_.substr(d, e - d), offset)) throw Error(ErrorCode::CrossReference, std::string(sarvane::pdf::res::kOffsetError));
      return offset;
    }
    if (at == 0) throw Error(ErrorCode::CrossReference, std::string(res::kInvalidPDFFile));
    // rfind finds matches that start at or before from. at - 1 makes each round search strictly
    // earlier, and the at == 0 check keeps this from wrapping.
    from = at - 1;
  }
}

std::unique_ptr<DictObject> Parser::ReadTrailer() {
  // Jumps to the next 't' byte from pos_ and requires "trailer" to start there. When no 't' is
  // left, the position moves to the end before the throw.
  const size_t t = data_.find('t', pos_);
  if (t == std::string_view::npos) {
    pos_ = data_.size();
    throw Error(ErrorCode::CrossReference, std::string(sarvane::pdf::res::kTrailerError));
  }
  pos_ = t;
  if (ReadText(7) != "trailer") throw Error(ErrorCode::CrossReference, std::string(sarvane::pdf::res::kTrailerError));
  ObjectPtr object = ReadObject();
  if (!object || !object->IsDictionary()) ThrowWrongKind(okDictionary, object.get());
  return std::unique_ptr<DictObject>(static_cast<DictObject*>(object.release()));
}

}  // namespace sarvane::pdf
