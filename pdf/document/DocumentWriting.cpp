// Writing a document: the whole document anew, renumbered from 1, with one
// flat page tree and one classic cross-reference table.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "pdf/crypt/AES.h"
#include "pdf/crypt/MD5.h"
#include "pdf/crypt/SecurityHandler.h"
#include "pdf/document/Document.h"
#include "pdf/document/Serializer.h"
#include "pdf/objects/ByteStream.h"
#include "pdf/objects/Text.h"
#include "platform/MappedFile.h"
#include "platform/Paths.h"
#include "platform/ReplacingFile.h"

namespace sarvane::pdf::doc {

using namespace sarvane::pdf;

namespace {

// Output is gathered in memory and handed to the system in pieces of about
// this size, between objects.
constexpr size_t kFlushSize = size_t{1} << 20;

// A file written under a temporary name in the folder of its final name and
// renamed into place by Commit; dropped again when the save fails.
class ReplacingFileStream : public ByteStream {
 public:
  explicit ReplacingFileStream(const std::string& path) : file_(TargetOf(path)) {
    if (!file_.IsOpen()) throw Error::FileWrite(res::kCannotCreateFile, path, errno);
    // A file that is replaced keeps its permissions.
    struct stat st;
    if (::stat(file_.Target().c_str(), &st) == 0) (void)file_.SetMode(st.st_mode & 07777);
  }

  int64_t Read(void*, int64_t) override { throw Error(ErrorCode::Internal, std::string(sarvane::pdf::res::kFilterCannotRead)); }
  int64_t Write(const void* buffer, int64_t count) override {
    if (!file_.Write(buffer, static_cast<size_t>(count))) Fail();
    return count;
  }
  using ByteStream::Write;
  int64_t Seek(int64_t, SeekOrigin) override { return file_.Size(); }
  int64_t Size() const override { return file_.Size(); }
  int64_t Position() const override { return file_.Size(); }

  // The finished file's name until Commit.
  const std::string& TemporaryName() const { return file_.TempName(); }
  // Closes the file and puts it in place of the final name.
  void Commit(bool sync) {
    if (!file_.Commit(sync)) Fail();
  }

 private:
  // A symbolic link is followed, so that its target is replaced rather
  // than the link.
  static std::string TargetOf(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
      auto target = std::filesystem::weakly_canonical(path, ec);
      if (!ec) return target.string();
    }
    return path;
  }
  [[noreturn]] void Fail() const { throw Error::FileWrite(res::kCannotWriteFile, file_.Target(), errno); }

  ReplacingFile file_;
};

// 16 bytes that no other file's identifier shares: MD5 over random bytes
// of the system's generator, the time, the process and what is known of the
// file (its name and size), as the format suggests. Random bytes alone make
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

// What one save keeps between its steps.
struct Document::SaveState {
  explicit SaveState(ByteStream& stream) : Stream(stream) { Buffer.reserve(kFlushSize + (kFlushSize >> 2)); }
  ByteStream& Stream;
  std::string Buffer;
  int64_t Flushed = 0;
  int32_t Counter = 3;
  std::vector<int64_t> Offsets;
  std::unique_ptr<doc::Serializer> Serializer;
  std::string Path;  // of the file written, when it is one

  int64_t OutputSize() const { return Flushed + static_cast<int64_t>(Buffer.size()); }
  void Flush() {
    if (Buffer.empty()) return;
    Stream.Write(Buffer.data(), static_cast<int64_t>(Buffer.size()));
    Flushed += static_cast<int64_t>(Buffer.size());
    Buffer.clear();
  }
  void FlushIfFull() {
    if (Buffer.size() >= kFlushSize) Flush();
  }
};

void Document::ResetWriterState() {
  compress_ = false;
  compressionKind_ = ckFlate;
  compressionLevel_ = 2;
  asciiEncode_ = false;
  asciiKind_ = aeASCIIHex;
  encryptionHandler_.reset();
  fileIdentifier_.clear();
  saveStore_.reset();
}

void Document::SetCompression(uint8_t kind, uint8_t level) {
  compress_ = true;
  compressionKind_ = kind == ckRunLength ? ckRunLength : ckFlate;
  compressionLevel_ = level > 3 ? 3 : level;
}

void Document::SetAsciiEncoding(uint8_t kind) {
  asciiEncode_ = true;
  asciiKind_ = kind == aeASCII85 ? aeASCII85 : aeASCIIHex;
}

Encryptor& Document::NeedEncryptionHandler() {
  if (!encryptionHandler_) encryptionHandler_ = std::make_unique<Encryptor>(Encryption(), FileIdentifier());
  return *encryptionHandler_;
}

const std::string& Document::FileIdentifier() {
  if (fileIdentifier_.empty()) fileIdentifier_ = UniqueFileIdentifier(workFileName_, fileSize_);
  return fileIdentifier_;
}

bool Document::EncryptInfoText(std::string& bytes) {
  if (!Encryption().Enabled()) return false;
  NeedEncryptionHandler().Encrypt(bytes, 2);
  return true;
}

void Document::SaveDocument(const std::string& fileName, int mode) {
  (void)SaveDocument(fileName, mode, SaveCheck(), false);
}

bool Document::SaveDocument(const std::string& fileName, int mode, const SaveCheck& check,
                                        bool durable) {
  UpdateNeedAppearances(mode);
  StatusMessage(Format(res::kSavingFile, fileName));
  CheckSourceUnchanged();
  {
    ReplacingFileStream file(fileName);
    WriteDocument(file, fileName);
    // Stream data is read from the input while it is written: a change
    // during the save would leave a copy made of two files.
    CheckSourceUnchanged();
    if (check && !check(file.TemporaryName(), lastSave_)) return false;
    file.Commit(durable);
  }
  if (OpenAfterSave()) ShellOpen(fileName);
  StatusMessage(res::kSaveComplete);
  return true;
}

void Document::CheckSourceUnchanged() const {
  if (source_ && source_->Changed()) throw Error(ErrorCode::SourceChanged, Format(res::kSourceChanged, workFileName_));
}

void Document::UpdateNeedAppearances(int mode) {
  if (mode != 0 && mode != 1) return;
  if (!Catalog().AcroForm) return;
  auto* form = ObjectAs<DictObject>(Objects().Resolve(Catalog().AcroForm.get()));
  if (!form) return;
  const bool wanted = mode == 0;
  auto* current = form->LookupAs<BooleanObject>("/NeedAppearances");
  if (current && current->Value() == wanted) return;
  form->SetBoolean("/NeedAppearances", wanted);
}

void Document::WriteDocument(ByteStream& out, const std::string& path) {
  SaveState state(out);
  state.Path = path;
  if (Encryption().Enabled()) NeedEncryptionHandler();
  Encryptor* encryption = Encryption().Enabled() ? encryptionHandler_.get() : nullptr;

  saveStore_ = std::make_unique<ObjectStore>();
  struct DropSaveStore {
    doc::Document& Document;
    ~DropSaveStore() {
      Document.ReturnOutlineValues();
      Document.saveStore_.reset();
    }
  } dropSaveStore{*this};

  StatusMessage(res::kBuildingOutlines);
  WriteOutlines();

  StatusMessage(res::kBuildingObjects);
  ObjectStore& store = Objects();
  const ObjectStore* stores[] = {&store, saveStore_.get()};
  for (const ObjectStore* s : stores) {
    for (int32_t i = 0; i < s->ObjectCount(); ++i) {
      IndirectObject* object = s->ObjectAt(i);
      // Writing a stream whose data was never found would lose it silently.
      if (object->UseCount() > 0 && StreamDataMissing(*object))
        throw Error(ErrorCode::Damaged, Format(res::kStreamDataMissing, object->ObjectNumber()));
      object->SetOutputNumber(object->UseCount() > 0 ? ++state.Counter : 0);
    }
  }
  state.Offsets.reserve(static_cast<size_t>(state.Counter) + 1);
  state.Serializer = std::make_unique<Serializer>(store, saveStore_.get(), encryption);
  state.Serializer->SetCompression(compress_, compressionKind_, compressionLevel_);
  state.Serializer->SetAsciiEncoding(asciiEncode_, asciiKind_);
  // A repaired file that refers to objects it does not hold was cut short
  // or is still being written: its copy would show empty pages where those
  // objects were. An intact file may refer to nothing; that reads as null.
  if (repaired_) {
    state.Serializer->SetMissingReferenceHandler(
        [](const Reference& reference) { throw Error(ErrorCode::Incomplete, Format(sarvane::pdf::doc::res::kFileIncomplete, reference.ObjectNumber()), reference.ObjectNumber()); });
  }

  // Header: the binary comment tells transfer programs the file is binary.
  state.Buffer += "%PDF-";
  state.Buffer += PDFVersionText(outputVersion_);
  state.Buffer += "\r\n%\xE2\xE3\xCF\xD3\r\n";

  WriteCatalog(state);
  WriteObject(state, DocumentInfo().Dictionary(), 2, false);
  WritePageTree(state);

  const int64_t total = int64_t{store.ObjectCount()} + saveStore_->ObjectCount();
  int64_t visited = 0;
  for (const ObjectStore* s : stores) {
    for (int32_t i = 0; i < s->ObjectCount(); ++i) {
      const IndirectObject* object = s->ObjectAt(i);
      if (object->UseCount() > 0) WriteObject(state, *object->Value(), object->OutputNumber(), s->LengthRepaired(object));
      ++visited;
      if (OnIOProgress) OnIOProgress(static_cast<int>(visited * 100 / total));
    }
  }

  StatusMessage(res::kWritingXRefTable);
  WriteTrailer(state);
  state.Flush();
}

void Document::WriteObject(SaveState& state, const Object& value, int32_t number,
                                       bool lengthRepaired) {
  std::string& out = state.Buffer;
  out += "\r\n";
  state.Offsets.push_back(state.OutputSize());
  AppendInteger(out, number);
  out += " 0 obj\r\n";
  if (const auto* stream = value.As<StreamObject>()) {
    state.Serializer->AppendStream(out, *stream, number, lengthRepaired);
    // The data is in the output buffer now; a large input's pages of it
    // are not needed again (platform/MappedFile.h).
    if (stream->Data() && stream->Data()->IsBorrowed()) MappedFile::ReleasePagesOf(stream->DataBytes());
  } else
    state.Serializer->AppendValue(out, value, number);
  out += "\r\nendobj\r\n";
  state.FlushIfFull();
}

void Document::WriteCatalog(SaveState& state) {
  CatalogRecord& catalog = Catalog();
  const Serializer& s = *state.Serializer;
  std::string text = "<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n";
  std::string value;
  // An entry whose value comes out as null says nothing; it is left out.
  auto entry = [&](std::string_view key, const Object* object) {
    if (!object) return;
    value.clear();
    s.AppendValue(value, *object, 1);
    if (value == "null") return;
    text += key;
    text += ' ';
    text += value;
    text += "\r\n";
  };
  entry("/Metadata", catalog.Metadata.get());
  if (PageMode() != pmNone) {
    text += "/PageMode ";
    text += PageModeName(PageMode());
    text += "\r\n";
  }
  if (PageLayout() != plNone) {
    text += "/PageLayout ";
    text += PageLayoutName(PageLayout());
    text += "\r\n";
  }
  entry("/Names", catalog.Names.get());
  entry("/Outlines", catalog.Outlines.get());
  if (catalog.ViewerPreferences) {
    const std::string preferences = catalog.ViewerPreferences->ViewerPreferencesText();
    if (!preferences.empty()) {
      text += "/ViewerPreferences ";
      text += preferences;
      text += "\r\n";
    }
  }
  entry("/AcroForm", catalog.AcroForm.get());
  entry("/OpenAction", catalog.OpenAction.get());
  entry("/AA", catalog.AA.get());
  // The rest of the input's catalog (structure tree, layers, page labels,
  // language, output intents, ...) survives in input order.
  static constexpr std::string_view kBuilt[] = {"/Type", "/Pages", "/Metadata", "/PageMode", "/PageLayout",
                                                "/Names", "/Outlines", "/ViewerPreferences", "/AcroForm",
                                                "/OpenAction", "/AA"};
  // AES-256 output declares its extension; other developers' extensions of
  // the input stay beside it.
  std::unique_ptr<DictObject> extensions =
      Encryption().Enabled() && encryptionHandler_ ? encryptionHandler_->CreateExtensionsDictionary() : nullptr;
  for (const auto& [key, object] : catalog.OtherEntries) {
    bool built = false;
    for (auto b : kBuilt) built = built || key == b;
    if (built) continue;
    if (extensions && key == "/Extensions") {
      if (const auto* input = ObjectAs<DictObject>(Objects().Resolve(object.get())))
        for (int32_t i = 0; i < input->Count(); ++i)
          if (input->KeyName(i) != "/ADBE") extensions->AddValue(input->KeyName(i), input->ValueAt(i)->Clone());
      continue;
    }
    entry(key, object.get());
  }
  entry("/Extensions", extensions.get());
  text += ">>";

  std::string& out = state.Buffer;
  out += "\r\n";
  state.Offsets.push_back(state.OutputSize());
  out += "1 0 obj\r\n";
  out += text;
  out += "\r\nendobj\r\n";
}

void Document::WritePageTree(SaveState& state) {
  StatusMessage(res::kWritingPages);
  const auto& pages = Pages();
  std::string& out = state.Buffer;
  out += "\r\n";
  state.Offsets.push_back(state.OutputSize());
  // A page object that is not written (no use counted for it) cannot be a
  // kid: the tree would point at nothing.
  std::string kids;
  int64_t count = 0;
  for (const IndirectObject* page : pages) {
    if (page->OutputNumber() <= 0) continue;
    Serializer::AppendReferenceNumber(kids, page->OutputNumber());
    kids += ' ';
    ++count;
  }
  out += "3 0 obj\r\n<<\r\n/Type /Pages\r\n/Count ";
  AppendInteger(out, count);
  out += "\r\n/Kids [ ";
  out += kids;
  out += "]\r\n>>\r\nendobj\r\n";
  state.FlushIfFull();
}

void Document::WriteTrailer(SaveState& state) {
  int32_t encryptNumber = 0;
  if (Encryption().Enabled()) {
    auto dict = NeedEncryptionHandler().CreateEncryptionDictionary();
    encryptNumber = ++state.Counter;
    std::string& out = state.Buffer;
    out += "\r\n";
    state.Offsets.push_back(state.OutputSize());
    AppendInteger(out, encryptNumber);
    out += " 0 obj\r\n";
    state.Serializer->AppendValue(out, *dict, Serializer::kNoEncryption);
    out += "\r\nendobj\r\n";
  }

  std::string& out = state.Buffer;
  const int64_t xrefOffset = state.OutputSize();
  const int64_t size = static_cast<int64_t>(state.Offsets.size()) + 1;
  out += "xref\r\n0 ";
  AppendInteger(out, size);
  out += "\r\n";
  AppendXRefEntry(out, 0, 65535, 'f');
  // Twenty bytes an object: the table goes out in the buffer's portions
  // rather than growing it by megabytes at the end of the save.
  for (int64_t offset : state.Offsets) {
    AppendXRefEntry(out, offset, 0, 'n');
    state.FlushIfFull();
  }

  const int64_t trailerAt = state.OutputSize();
  out += "trailer\r\n<<\r\n/Size ";
  AppendInteger(out, size);
  out += "\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n";
  // Every save writes a new file, with a second identifier of its own. The
  // first names the document: an unencrypted copy keeps the input's, as the
  // format intends; an encrypted copy is a new file with a new one, since
  // the RC4 key is made from it and no two copies may share a key.
  std::string first;
  const ArrayObject* input = Trailer().Identifier.get();
  const auto* kept = input && input->Count() > 0 ? ObjectAs<StringObject>(input->ItemAt(0)) : nullptr;
  if (encryptNumber > 0) {
    first = encryptionHandler_->FileID();
  } else if (kept && !kept->Bytes().empty()) {
    first = kept->Bytes();
  } else {
    first = FileIdentifier();
  }
  out += "/ID [ ";
  Serializer::AppendHex(out, first);
  out += ' ';
  Serializer::AppendHex(out, UniqueFileIdentifier(state.Path, xrefOffset));
  out += " ]\r\n";
  if (encryptNumber > 0) {
    out += "/Encrypt ";
    Serializer::AppendReferenceNumber(out, encryptNumber);
    out += "\r\n";
  }
  out += ">>\r\nstartxref\r\n";
  AppendInteger(out, xrefOffset);
  out += "\r\n%%EOF\r\n";
  lastSave_.Trailer = out.substr(static_cast<size_t>(trailerAt - state.Flushed));
  lastSave_.Size = state.OutputSize();
}

}  // namespace sarvane::pdf::doc
