// Saving a document: its writer settings, and the file a save replaces
// only once the copy is complete.
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "pdf/crypt/SecurityHandler.h"
#include "pdf/document/Document.h"
#include "pdf/document/Writer.h"
#include "pdf/objects/ByteStream.h"
#include "pdf/objects/Text.h"
#include "platform/Paths.h"
#include "platform/ReplacingFile.h"

namespace sarvane::pdf::doc {

using namespace sarvane::pdf;

namespace {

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

}  // namespace

void Document::ResetWriterState() {
  compress_ = false;
  compressionKind_ = ckFlate;
  compressionLevel_ = 2;
  asciiEncode_ = false;
  asciiKind_ = aeASCIIHex;
  encryptionHandler_.reset();
  fileIdentifier_.clear();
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

bool Document::SaveDocument(const std::string& fileName, int mode, const SaveCheck& check, bool durable) {
  UpdateNeedAppearances(mode);
  StatusMessage(Format(res::kSavingFile, fileName));
  CheckSourceUnchanged();
  {
    ReplacingFileStream file(fileName);
    lastSave_ = Writer(*this, WriteOptionsFor(fileName)).Write(file);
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

WriteOptions Document::WriteOptionsFor(const std::string& path) {
  WriteOptions options;
  options.Version = outputVersion_.value_or(pdfVersion_);
  options.Compress = compress_;
  options.CompressionKind = compressionKind_;
  options.CompressionLevel = compressionLevel_;
  options.AsciiEncode = asciiEncode_;
  options.AsciiKind = asciiKind_;
  options.Encryption = Encryption().Enabled() ? &NeedEncryptionHandler() : nullptr;
  options.Path = path;
  return options;
}

void Document::SaveDocumentTo(ByteStream& out) { lastSave_ = Writer(*this, WriteOptionsFor({})).Write(out); }

}  // namespace sarvane::pdf::doc
