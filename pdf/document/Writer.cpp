#include "pdf/document/Writer.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "pdf/crypt/AES.h"
#include "pdf/crypt/MD5.h"
#include "pdf/crypt/SecurityHandler.h"
#include "pdf/document/Document.h"
#include "pdf/objects/Text.h"
#include "platform/MappedFile.h"

namespace sarvane::pdf::doc {

using namespace sarvane::pdf;

namespace {

// Output is gathered in memory and handed to the system in pieces of about
// this size, between objects.
constexpr size_t kFlushSize = size_t{1} << 20;

// "%.10d %.5d %s" CR LF: exactly 20 bytes.
// Written digit by digit: one entry per object made snprintf a visible share
// of a save. Values that do not fit the fixed widths keep the printf layout.
void AppendXRefEntry(std::string& out, int64_t offset, int generation, char kind) {
  char line[24];
  if (offset < 0 || offset > 9999999999 || generation < 0 || generation > 99999) {
    std::snprintf(line, sizeof line, "%010lld %05d %c\r\n", static_cast<long long>(offset), generation, kind);
  } else {
    for (int i = 9; i >= 0; --i, offset /= 10) line[i] = static_cast<char>('0' + offset % 10);
    line[10] = ' ';
    for (int i = 15; i >= 11; --i, generation /= 10) line[i] = static_cast<char>('0' + generation % 10);
    line[16] = ' ';
    line[17] = kind;
    line[18] = '\r';
    line[19] = '\n';
  }
  out.append(line, 20);
}

}  // namespace

// The format suggests the time, the place and the file's facts for the
// identifier; random bytes of the system's generator come first. Random bytes alone make
// it unique; the rest keeps it so should the generator ever repeat itself.
// RC4 keys are made from the first identifier, so two files with the same
// passwords share a key exactly when they share it.
std::string UniqueFileIdentifier(std::string_view name, int64_t size) {
  MD5 md5;
  md5.Update(CryptoRandomBytes(16));
  const int64_t facts[] = {std::chrono::system_clock::now().time_since_epoch().count(),
                           std::chrono::steady_clock::now().time_since_epoch().count(), ::getpid(), size};
  md5.Update(facts, sizeof facts);
  md5.Update(name);
  return DigestBytes(md5.Final());
}


Writer::Writer(Document& document, WriteOptions options) : document_(document), options_(std::move(options)) {}

// However the write ends, the outline items get back the values the built
// dictionaries borrowed from them.
Writer::~Writer() { document_.ReturnOutlineValues(); }

SavedFile Writer::Write(ByteStream& out) {
  out_ = &out;
  buffer_.reserve(kFlushSize + (kFlushSize >> 2));
  Status(res::kBuildingOutlines);
  document_.WriteOutlines(built_);

  Status(res::kBuildingObjects);
  NumberObjects();
  PrepareSerializer();
  WriteHeader();
  WriteCatalog();
  WriteObject(document_.DocumentInfo().Dictionary(), 2, false);
  WritePageTree();
  WriteStoredObjects();

  Status(res::kWritingXRefTable);
  const int32_t encryptNumber = WriteEncryptionDictionary();
  const int64_t xrefOffset = OutputSize();
  WriteCrossReference();
  WriteTrailer(encryptNumber, xrefOffset);
  Flush();
  return saved_;
}

// Every object something refers to gets the next number; the others are
// left out of the copy.
void Writer::NumberObjects() {
  const ObjectStore* stores[] = {&document_.Objects(), &built_};
  for (const ObjectStore* store : stores) {
    for (int32_t i = 0; i < store->ObjectCount(); ++i) {
      IndirectObject* object = store->ObjectAt(i);
      // Writing a stream whose data was never found would lose it silently.
      if (object->UseCount() > 0 && document_.StreamDataMissing(*object))
        throw Error(ErrorCode::Damaged, Format(res::kStreamDataMissing, object->ObjectNumber()));
      object->SetOutputNumber(object->UseCount() > 0 ? ++lastNumber_ : 0);
    }
  }
  offsets_.reserve(static_cast<size_t>(lastNumber_) + 1);
}

void Writer::PrepareSerializer() {
  serializer_ = std::make_unique<Serializer>(document_.Objects(), &built_, options_.Encryption);
  serializer_->SetCompression(options_.Compress, options_.CompressionKind, options_.CompressionLevel);
  serializer_->SetAsciiEncoding(options_.AsciiEncode, options_.AsciiKind);
  // A repaired file that refers to objects it does not hold was cut short
  // or is still being written: its copy would show empty pages where those
  // objects were. An intact file may refer to nothing; that reads as null.
  if (document_.IsRepaired()) {
    serializer_->SetMissingReferenceHandler([](const Reference& reference) {
      throw Error(ErrorCode::Incomplete, Format(res::kFileIncomplete, reference.ObjectNumber()),
                  reference.ObjectNumber());
    });
  }
}

// The binary comment tells transfer programs the file is binary.
void Writer::WriteHeader() {
  buffer_ += "%PDF-";
  buffer_ += PDFVersionText(options_.Version);
  buffer_ += "\r\n%\xE2\xE3\xCF\xD3\r\n";
}

void Writer::BeginObject(int32_t number) {
  buffer_ += "\r\n";
  offsets_.push_back(OutputSize());
  AppendInteger(buffer_, number);
  buffer_ += " 0 obj\r\n";
}

void Writer::WriteObject(const Object& value, int32_t number, bool lengthRepaired) {
  BeginObject(number);
  if (const auto* stream = value.As<StreamObject>()) {
    serializer_->AppendStream(buffer_, *stream, number, lengthRepaired);
    // The data is in the output buffer now; a large input's pages of it
    // are not needed again (platform/MappedFile.h). Pages it shares with
    // other objects go at the next flush.
    if (stream->Data() && stream->Data()->IsBorrowed()) {
      const std::string_view data = stream->DataBytes();
      MappedFile::ReleasePagesOf(data);
      if (!data.empty()) {
        const char* end = data.data() + data.size();
        if (!copiedFrom_ || data.data() < copiedFrom_) copiedFrom_ = data.data();
        if (!copiedTo_ || end > copiedTo_) copiedTo_ = end;
      }
    }
  } else {
    serializer_->AppendValue(buffer_, value, number);
  }
  buffer_ += "\r\nendobj\r\n";
  FlushIfFull();
}

void Writer::WriteStoredObjects() {
  const ObjectStore* stores[] = {&document_.Objects(), &built_};
  const int64_t total = int64_t{stores[0]->ObjectCount()} + stores[1]->ObjectCount();
  int64_t visited = 0;
  int reported = -1;
  for (const ObjectStore* store : stores) {
    for (int32_t i = 0; i < store->ObjectCount(); ++i) {
      const IndirectObject* object = store->ObjectAt(i);
      if (object->UseCount() > 0)
        WriteObject(*object->Value(), object->OutputNumber(), store->LengthRepaired(object));
      // Told once a percent, not once an object: a large document has
      // hundreds of thousands.
      const int percent = static_cast<int>(++visited * 100 / total);
      if (percent != reported && document_.OnIOProgress) document_.OnIOProgress(percent);
      reported = percent;
    }
  }
}

void Writer::WriteCatalog() {
  Document& document = document_;
  CatalogRecord& catalog = document.Catalog();
  std::string text = "<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n";
  std::string value;
  // An entry whose value comes out as null says nothing; it is left out.
  auto entry = [&](std::string_view key, const Object* object) {
    if (!object) return;
    value.clear();
    serializer_->AppendValue(value, *object, 1);
    if (value == "null") return;
    text += key;
    text += ' ';
    text += value;
    text += "\r\n";
  };
  auto name = [&](std::string_view key, std::string_view written) {
    text += key;
    text += ' ';
    text += written;
    text += "\r\n";
  };
  entry("/Metadata", catalog.Metadata.get());
  if (document.PageMode() != pmNone) name("/PageMode", PageModeName(document.PageMode()));
  if (document.PageLayout() != plNone) name("/PageLayout", PageLayoutName(document.PageLayout()));
  entry("/Names", catalog.Names.get());
  entry("/Outlines", catalog.Outlines.get());
  if (catalog.ViewerPreferences) {
    const std::string preferences = catalog.ViewerPreferences->ViewerPreferencesText();
    if (!preferences.empty()) name("/ViewerPreferences", preferences);
  }
  entry("/AcroForm", catalog.AcroForm.get());
  entry("/OpenAction", catalog.OpenAction.get());
  entry("/AA", catalog.AA.get());
  // The rest of the input's catalog (structure tree, layers, page labels,
  // language, output intents, ...) survives in input order.
  static constexpr std::string_view kBuilt[] = {"/Type", "/Pages", "/Metadata", "/PageMode", "/PageLayout",
                                                "/Names", "/Outlines", "/ViewerPreferences", "/AcroForm",
                                                "/OpenAction", "/AA"};
  std::unique_ptr<DictObject> extensions = ExtensionsDictionary();
  for (const auto& [key, object] : catalog.OtherEntries) {
    bool built = extensions && key == "/Extensions";
    for (auto b : kBuilt) built = built || key == b;
    if (!built) entry(key, object.get());
  }
  entry("/Extensions", extensions.get());
  text += ">>";

  buffer_ += "\r\n";
  offsets_.push_back(OutputSize());
  buffer_ += "1 0 obj\r\n";
  buffer_ += text;
  buffer_ += "\r\nendobj\r\n";
}

// AES-256 output declares its extension; other developers' extensions of
// the input stay beside it. nullptr when the output declares none: the
// input's entry is then written as it stands.
std::unique_ptr<DictObject> Writer::ExtensionsDictionary() const {
  if (!options_.Encryption) return nullptr;
  std::unique_ptr<DictObject> extensions = options_.Encryption->CreateExtensionsDictionary();
  if (!extensions) return nullptr;
  for (const auto& [key, object] : document_.Catalog().OtherEntries) {
    if (key != "/Extensions") continue;
    if (const auto* input = ObjectAs<DictObject>(document_.Objects().Resolve(object.get())))
      for (int32_t i = 0; i < input->Count(); ++i)
        if (input->KeyName(i) != "/ADBE") extensions->AddValue(input->KeyName(i), input->ValueAt(i)->Clone());
  }
  return extensions;
}

void Writer::WritePageTree() {
  Status(res::kWritingPages);
  // A page object that is not written (no use counted for it) cannot be a
  // kid: the tree would point at nothing.
  std::string kids;
  int64_t count = 0;
  for (const IndirectObject* page : document_.Pages()) {
    if (page->OutputNumber() <= 0) continue;
    Serializer::AppendReferenceNumber(kids, page->OutputNumber());
    kids += ' ';
    ++count;
  }
  BeginObject(3);
  buffer_ += "<<\r\n/Type /Pages\r\n/Count ";
  AppendInteger(buffer_, count);
  buffer_ += "\r\n/Kids [ ";
  buffer_ += kids;
  buffer_ += "]\r\n>>\r\nendobj\r\n";
  FlushIfFull();
}

// The encryption dictionary is written in the clear, after every other
// object; 0 when the copy is not encrypted.
int32_t Writer::WriteEncryptionDictionary() {
  if (!options_.Encryption) return 0;
  auto dict = options_.Encryption->CreateEncryptionDictionary();
  const int32_t number = ++lastNumber_;
  BeginObject(number);
  serializer_->AppendValue(buffer_, *dict, Serializer::kNoEncryption);
  buffer_ += "\r\nendobj\r\n";
  return number;
}

void Writer::WriteCrossReference() {
  const int64_t size = static_cast<int64_t>(offsets_.size()) + 1;
  buffer_ += "xref\r\n0 ";
  AppendInteger(buffer_, size);
  buffer_ += "\r\n";
  AppendXRefEntry(buffer_, 0, 65535, 'f');
  // Twenty bytes an object: the table goes out in the buffer's portions
  // rather than growing it by megabytes at the end of the save.
  for (int64_t offset : offsets_) {
    AppendXRefEntry(buffer_, offset, 0, 'n');
    FlushIfFull();
  }
}

void Writer::WriteTrailer(int32_t encryptNumber, int64_t xrefOffset) {
  const int64_t trailerAt = OutputSize();
  buffer_ += "trailer\r\n<<\r\n/Size ";
  AppendInteger(buffer_, static_cast<int64_t>(offsets_.size()) + 1);
  buffer_ += "\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n";
  buffer_ += "/ID [ ";
  Serializer::AppendHex(buffer_, FirstIdentifier());
  buffer_ += ' ';
  // Every save writes a new file, with a second identifier of its own.
  Serializer::AppendHex(buffer_, UniqueFileIdentifier(options_.Path, xrefOffset));
  buffer_ += " ]\r\n";
  if (encryptNumber > 0) {
    buffer_ += "/Encrypt ";
    Serializer::AppendReferenceNumber(buffer_, encryptNumber);
    buffer_ += "\r\n";
  }
  buffer_ += ">>\r\nstartxref\r\n";
  AppendInteger(buffer_, xrefOffset);
  buffer_ += "\r\n%%EOF\r\n";
  saved_.Trailer = buffer_.substr(static_cast<size_t>(trailerAt - flushed_));
  saved_.Size = OutputSize();
}

// The first identifier names the document: an unencrypted copy keeps the
// input's, as the format intends; an encrypted copy is a new file with a
// new one, since the RC4 key is made from it and no two copies may share a
// key.
std::string Writer::FirstIdentifier() const {
  if (options_.Encryption) return options_.Encryption->FileID();
  const ArrayObject* input = document_.Trailer().Identifier.get();
  const auto* kept = input && input->Count() > 0 ? ObjectAs<StringObject>(input->ItemAt(0)) : nullptr;
  if (kept && !kept->Bytes().empty()) return kept->Bytes();
  return document_.FileIdentifier();
}

void Writer::Status(std::string_view text) const {
  if (document_.OnStatusMessage) document_.OnStatusMessage(std::string(text));
}

void Writer::Flush() {
  if (buffer_.empty()) return;
  out_->Write(buffer_.data(), static_cast<int64_t>(buffer_.size()));
  flushed_ += static_cast<int64_t>(buffer_.size());
  buffer_.clear();
  // Small streams share their pages of the input with their neighbours:
  // the stretch copied since the last flush goes back in one piece, and the
  // little of it still to come is read again from the page cache.
  if (copiedFrom_) MappedFile::ReleasePagesAround({copiedFrom_, static_cast<size_t>(copiedTo_ - copiedFrom_)});
  copiedFrom_ = copiedTo_ = nullptr;
}

void Writer::FlushIfFull() {
  if (buffer_.size() >= kFlushSize) Flush();
}

}  // namespace sarvane::pdf::doc
