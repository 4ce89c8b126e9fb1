#pragma once
// Writer: a document written anew as one file. Objects are renumbered from
// 1 in the order the store holds them (the catalog is 1, the information
// dictionary 2, the one flat page tree 3), followed by one classic
// cross-reference table and a trailer with a fresh second identifier.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/document/Serializer.h"
#include "pdf/objects/ByteStream.h"
#include "pdf/objects/ObjectStore.h"

namespace sarvane::pdf {
class Encryptor;
}

namespace sarvane::pdf::doc {

class Document;

enum PdfVersion : uint8_t { pvPDF10, pvPDF11, pvPDF12, pvPDF13, pvPDF14, pvPDF15, pvPDF16, pvPDF17, pvPDF18, pvPDF20 };
// "1.0" ... "1.8", "2.0": the version as a header writes it.
std::string_view PDFVersionText(PdfVersion version);

// How one copy is written.
struct WriteOptions {
  PdfVersion Version = pvPDF17;
  // Every stream compressed on the way out: kind ckFlate or ckRunLength,
  // level the Flate level index 0..3.
  bool Compress = false;
  uint8_t CompressionKind = ckFlate;
  uint8_t CompressionLevel = 2;
  // Every stream ASCII-encoded on the way out: aeASCIIHex or aeASCII85.
  bool AsciiEncode = false;
  uint8_t AsciiKind = aeASCIIHex;
  // The output's security handler; nullptr writes an unencrypted copy.
  sarvane::pdf::Encryptor* Encryption = nullptr;
  // The file written, which its second identifier is made from; empty when
  // the copy goes to a stream.
  std::string Path;
};

// What a write left, for a check of the file before it takes its name.
struct SavedFile {
  int64_t Size = -1;
  // From the last "trailer" keyword to the end of the file.
  std::string Trailer;
};

// 16 bytes that no other file's identifier shares: MD5 over random bytes,
// the time, the process and what is known of the file (name and size).
std::string UniqueFileIdentifier(std::string_view name, int64_t size);

class Writer {
 public:
  Writer(Document& document, WriteOptions options);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Writes the whole document into out. Raises ErrorCode::Damaged for a
  // stream whose data was never found, and for a repaired document that
  // refers to objects its file does not hold, ErrorCode::Incomplete.
  SavedFile Write(sarvane::pdf::ByteStream& out);

 private:
  void NumberObjects();
  void PrepareSerializer();
  void WriteHeader();
  void WriteObject(const sarvane::pdf::Object& value, int32_t number, bool lengthRepaired);
  void WriteStoredObjects();
  void WriteCatalog();
  std::unique_ptr<sarvane::pdf::DictObject> ExtensionsDictionary() const;
  void WritePageTree();
  int32_t WriteEncryptionDictionary();
  void WriteCrossReference();
  void WriteTrailer(int32_t encryptNumber, int64_t xrefOffset);
  std::string FirstIdentifier() const;
  void BeginObject(int32_t number);
  void Status(std::string_view text) const;
  int64_t OutputSize() const { return flushed_ + static_cast<int64_t>(buffer_.size()); }
  void Flush();
  void FlushIfFull();

  Document& document_;
  const WriteOptions options_;
  // Objects the save builds (the outline with fresh links) and writes
  // beside the document's own.
  sarvane::pdf::ObjectStore built_;
  std::unique_ptr<Serializer> serializer_;
  sarvane::pdf::ByteStream* out_ = nullptr;
  std::string buffer_;
  int64_t flushed_ = 0;
  int32_t lastNumber_ = 3;
  std::vector<int64_t> offsets_;
  // The stretch of the input that stream data was copied from since the
  // last flush (nullptr when none).
  const char* copiedFrom_ = nullptr;
  const char* copiedTo_ = nullptr;
  SavedFile saved_;
};

}  // namespace sarvane::pdf::doc
