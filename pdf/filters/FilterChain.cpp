/*
 * Decodes PDF stream data by filter. Names from a /Filter value, full or abbreviated, map to fixed
 * codes; DecodeStep runs one code over a byte view; DecodeChain runs the codes in order and feeds
 * each stage's output to the next. /DecodeParms dictionaries become PredictorParams only for Flate
 * and LZW stages, whose output then goes through the predictor. Indirect references are followed
 * one step at a time through a resolver the caller supplies, and without one they stay as they
 * are. ByteStream inputs are taken as whole byte views from position 0, and results come back as
 * new memory streams.
 */
#include "pdf/filters/FilterChain.h"

#include <cmath>

#include "pdf/filters/Messages.h"

namespace sarvane::pdf {

namespace {

// Follows a reference only when a resolver is given. A resolver that cannot find the object yields
// nullptr, which each caller handles in its own way.
const Object* Resolved(const Object* object, const ObjectResolver& resolve) {
  if (object && resolve && object->IsIndirectReference()) return resolve(object);
  return object;
}

// Drops every trailing CR and LF, so "48>\r\n" becomes "48>". Line ends inside the data are left
// for the decoder.
std::string_view WithoutTrailingLineEnds(std::string_view s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// One step; stream semantics (CCITTFax passes) unless textForm.
bool HasPredictor(const PredictorParams* params) {
  // Predictor 2 is the TIFF predictor, and 10 and above are PNG. Values 1 and 3 to 9 leave the
  // data as the decompressor produced it.
  return params && (params->Predictor == 2 || params->Predictor >= 10);
}

std::string DecodeStep(uint8_t code, std::string_view source, const PredictorParams* params,
                       bool textForm) {
  switch (code) {
    case fcASCIIHexDecode: {
      // The hex decoder needs ">" last, so line ends after it are stripped and a missing marker is
      // added. For example, "48656C\n6C6F\r\n" becomes "48656C\n6C6F>", and its inner LF is
      // skipped as white space.
      source = WithoutTrailingLineEnds(source);
      if (!source.empty() && source.back() == '>') return AsciiHexDecode(source);
      std::string closed;
      closed.reserve(source.size() + 1);
      closed.append(source).push_back('>');
      return AsciiHexDecode(closed);
    }
    case fcASCII85Decode:
      // Line ends are stripped, but "~>" is never added, so data without it fails in
      // Ascii85Decode.
      return Ascii85Decode(WithoutTrailingLineEnds(source));
    case fcFlateDecode: {
      // Binary output is not trimmed, because a zlib stream may itself end in a CR or LF byte.
      std::string out = FlateDecode(source);
      return HasPredictor(params) ? ApplyPredictor(out, *params) : out;
    }
    case fcRunLengthDecode:
      return RunLengthDecode(source);
    case fcLZWDecode: {
      // Without parameters, LZW uses the early change rule.
      std::string out = LZWDecode(source, params ? params->EarlyChange : true);
      return HasPredictor(params) ? ApplyPredictor(out, *params) : out;
    }
    case fcCCITTFaxDecode:
      // Only the text form refuses CCITTFax. The stream form returns its bytes unchanged, as it
      // does for DCT.
      if (textForm) throw Error(ErrorCode::Unsupported, std::string(sarvane::pdf::res::kUnsupportedFilter));
      return std::string(source);
    case fcDCTDecode:
      return std::string(source);
    default:
      // Codes beyond the table, such as 7 or 255, end here.
      throw Error(ErrorCode::Unsupported, std::string(sarvane::pdf::res::kUnsupportedFilter));
  }
}

std::string_view BytesOf(ByteStream& stream, std::string& holder) {
  // A memory stream's Bytes() are used directly. Any other stream is read in full into holder,
  // which must outlive the returned view, and StreamBytes puts that stream's position back.
  if (const auto* memory = dynamic_cast<const MemoryStream*>(&stream)) return memory->Bytes();
  holder = StreamBytes(stream);
  return holder;
}

[[noreturn]] void ThrowParm(std::string_view key, const Object* value) {
  // value must not be null. The message joins the key and the kind, as in "/Columns Real Object".
  throw Error(ErrorCode::Filter, Format(res::SInvalidPredictorParameter,
                                        std::string(key) + " " + std::string(KindDisplayName(value->Kind()))));
}

}  // namespace

uint8_t FilterCodeOf(std::string_view name) {
  // The match is exact and case-sensitive, so "/flatedecode" and "FlateDecode" fail. The full
  // names are tried before the short inline-image names.
  for (uint8_t code = 0; code < std::size(kFilterNames); ++code)
    if (kFilterNames[code] == name) return code;
  // The short names of inline images, which some writers use for streams too.
  static constexpr std::pair<std::string_view, uint8_t> kAbbreviations[] = {
      {"/AHx", fcASCIIHexDecode}, {"/A85", fcASCII85Decode}, {"/Fl", fcFlateDecode}, {"/RL", fcRunLengthDecode},
      {"/LZW", fcLZWDecode},      {"/CCF", fcCCITTFaxDecode}, {"/DCT", fcDCTDecode}};
  for (const auto& [abbreviation, code] : kAbbreviations)
    if (abbreviation == name) return code;
  throw Error(ErrorCode::Unsupported, Format(sarvane::pdf::res::kUnsupportedFilterNamed, name));
}

std::vector<uint8_t> FilterCodes(const Object* filter, const ObjectResolver& resolve) {
  filter = Resolved(filter, resolve);
  std::vector<uint8_t> codes;
  // A resolver that returns nullptr gives an empty list, the same as a missing filter.
  if (!filter) return codes;
  if (const auto* name = filter->As<NameObject>()) {
    codes.push_back(FilterCodeOf(name->Text()));
  } else if (const auto* array = filter->As<ArrayObject>()) {
    codes.reserve(static_cast<std::size_t>(array->Count()));
    for (int32_t i = 0; i < array->Count(); ++i) {
      const Object* item = Resolved(array->ItemAt(i), resolve);
      // An item whose reference cannot be resolved is reported as a missing name.
      if (!item) ThrowWrongKind(okName, nullptr);
      // Cast is where any item that is not a name fails.
      codes.push_back(FilterCodeOf(item->Cast<NameObject>().Text()));
    }
  } else {
    // A null object also lands here. DecodeChain checks for null before calling, so it never sees
    // this error for a null filter.
    throw Error(ErrorCode::WrongKind, Format(sarvane::pdf::res::kUnexpectedFilterObject, KindDisplayName(filter->Kind())));
  }
  return codes;
}

std::unique_ptr<MemoryStream> DecodeByCode(uint8_t code, ByteStream& source) {
  std::string holder;
  // No parameters are passed: LZW takes the early change rule and no predictor runs. The source's
  // bytes and position are left as they were.
  return std::make_unique<MemoryStream>(DecodeStep(code, BytesOf(source, holder), nullptr, false));
}

std::string DecodeTextByCode(uint8_t code, std::string_view source) {
  return DecodeStep(code, source, nullptr, true);
}

PredictorParams ReadDecodeParms(const Object* parms, const ObjectResolver& resolve) {
  PredictorParams p;
  const auto* dict = ObjectAs<DictObject>(Resolved(parms, resolve));
  // Anything other than a dictionary, including null or a missing value, leaves every field at its
  // default.
  if (!dict) return p;
  auto read = [&](std::string_view key, int64_t& out) {
    const Object* value = Resolved(dict->Lookup(key), resolve);
    // An absent or null entry keeps the field's current value.
    if (!value || value->IsNull()) return;
    if (const auto* i = value->As<IntegerObject>()) {
      out = i->Value();
    } else if (const auto* l = value->As<Int64Object>()) {
      out = l->Value();
    } else if (const auto* r = value->As<RealObject>()) {
      // Some writers put "4.0"; a whole number in range is as good as an integer.
      const double v = r->Value();
      // Rejects fractions, magnitudes of 1e15 or more, and NaN, which fails the < test. So 4.0
      // becomes 4, while 4.5 raises "/Columns Real Object".
      if (!(std::fabs(v) < 1e15) || v != std::floor(v)) ThrowParm(key, value);
      out = static_cast<int64_t>(v);
    } else {
      ThrowParm(key, value);
    }
  };
  // Only the kind and wholeness of each value are checked here, not ranges such as zero columns.
  read("/Predictor", p.Predictor);
  read("/Colors", p.Colors);
  read("/BitsPerComponent", p.BitsPerComponent);
  read("/Columns", p.Columns);
  // The default is 1, so a missing /EarlyChange means early change, and any non-zero value counts
  // as 1.
  int64_t early = 1;
  read("/EarlyChange", early);
  p.EarlyChange = early != 0;
  return p;
}

std::string DecodeChain(std::string_view data, const Object* filter,
                        const Object* decodeParms, const ObjectResolver& resolve) {
  filter = Resolved(filter, resolve);
  // Null means no filter here, whereas FilterCodes would reject a null object.
  if (!filter || filter->IsNull()) return std::string(data);
  const std::vector<uint8_t> codes = FilterCodes(filter, resolve);

  // A single dictionary stands for an array of one.
  decodeParms = Resolved(decodeParms, resolve);
  const auto* parmArray = ObjectAs<ArrayObject>(decodeParms);
  auto parmsOf = [&](std::size_t i) -> const Object* {
    // An array is indexed in parallel with the filters, DCT entries included, so a skipped stage
    // still uses up its slot.
    if (parmArray) return parmArray->ItemAt(static_cast<int32_t>(i));
    return i == 0 ? decodeParms : nullptr;
  };

  std::string work;
  std::string_view current = data;  // the first stage reads the caller's bytes directly
  bool decoded = false;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const uint8_t code = codes[i];
    if (code == fcDCTDecode) continue;
    const Object* parms = parmsOf(i);
    PredictorParams params;
    // Parameters reach only Flate and LZW stages, and only when the entry resolves to a
    // dictionary. A null entry, or a dictionary standing in the slot of another stage, is ignored.
    const bool hasParams = (code == fcFlateDecode || code == fcLZWDecode) &&
                           ObjectAs<DictObject>(Resolved(parms, resolve));
    if (hasParams) params = ReadDecodeParms(parms, resolve);
    // current may view work. DecodeStep builds its whole result before that result is assigned to
    // work.
    work = DecodeStep(code, current, hasParams ? &params : nullptr, false);
    current = work;
    decoded = true;
  }
  // When no stage runs (an empty array, or only DCT stages), the result is a copy of the input.
  return decoded ? work : std::string(data);
}

std::string DecodedStreamData(const StreamObject& stream, const ObjectResolver& resolve) {
  const DictObject& dict = stream.Dict();
  return DecodeChain(stream.DataBytes(), dict.Lookup("/Filter"), dict.Lookup("/DecodeParms"), resolve);
}

std::unique_ptr<MemoryStream> DecodeChain(ByteStream& data, const Object* filter, const Object* decodeParms,
                                          const ObjectResolver& resolve) {
  std::string holder;
  // The decoded string becomes a new MemoryStream, and the bytes and position of data are left as
  // they were.
  return std::make_unique<MemoryStream>(
      DecodeChain(BytesOf(data, holder), filter, decodeParms, resolve));
}

std::unique_ptr<MemoryStream> UnpredictPng(ByteStream& source, int64_t columns) {
  // Only the bytes from the current position to the end are unpredicted, so anything before that
  // position is left out.
  const std::string rest = source.ReadBytes(source.Size() - source.Position());
  return std::make_unique<MemoryStream>(UnpredictPngBytes(rest, columns));
}

}  // namespace sarvane::pdf
