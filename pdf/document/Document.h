#pragma once
// Document: one PDF document in memory. It owns the whole state of one
// document: the reader over the file while it loads, the cross-reference
// entries, the object store, the catalog records and the trailer record.
//
// Its operations live in files of their own:
//   Document.cpp          document number, state set-up and release
//   DocumentOpening.cpp   opening: header, trailer entries, object streams
//                         (the cross-reference itself is CrossReferenceReader's)
//   ObjectLoading.cpp     reading one object, fetching, collecting into the
//                         store, copying trees (LoadObjectCopy, ResolveDeep, ...)
//   DocumentLoading.cpp   catalog, page tree, information
//   DocumentPassword.cpp  the password loop of an encrypted file
//   Outline.cpp           the outline: read into items, written with fresh links
//   DocumentWriting.cpp   saving: writer settings, replacing the file
//                         (the writing itself is Writer, Writer.h)
// What needs only its public interface is not a member: actions and the
// pages' open and close actions (Actions.h), page ranges, transitions and
// rotation (PageOperations.h), page sizes and units (PageGeometry.h),
// document-level scripts (DocumentScripts.h).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "pdf/document/CorruptedFileError.h"
#include "pdf/document/Messages.h"
#include "pdf/objects/Error.h"
// Loading, pages and document information.
#include <utility>
#include <vector>

#include "pdf/document/Actions.h"
#include "pdf/document/CatalogRecord.h"
#include "pdf/document/CrossReferenceReader.h"
#include "pdf/document/FileObjectReader.h"
#include "pdf/document/Information.h"
#include "pdf/document/NamedDestinations.h"
#include "pdf/document/Outline.h"
#include "pdf/document/PageGeometry.h"
#include "pdf/document/ViewerPreferences.h"
#include "pdf/document/Writer.h"
#include "pdf/crypt/SecurityHandler.h"
#include "pdf/objects/Object.h"
#include "pdf/objects/ObjectStore.h"
#include "pdf/objects/Parser.h"
#include "pdf/objects/XRefTable.h"
#include "platform/FileBytes.h"

namespace sarvane::pdf::forms {
class FieldList;
}

namespace sarvane::pdf::doc {

using sarvane::pdf::ArrayObject;
using sarvane::pdf::DictObject;
using sarvane::pdf::IndirectObject;
using sarvane::pdf::Reference;
using sarvane::pdf::Object;
using sarvane::pdf::ObjectPtr;
using sarvane::pdf::ObjectStore;
using sarvane::pdf::StreamObject;
using sarvane::pdf::Parser;
using sarvane::pdf::TrailerInfo;
using sarvane::pdf::XRefTable;

using StatusMessageEvent = std::function<void(const std::string& statMsg)>;
using WarningEvent = std::function<void(const sarvane::pdf::Warning& warning)>;

// Finds the explicit destination for a named destination (the plain name:
// a string without its delimiters, a name without its slash), or nullptr.
using DestinationLookup = std::function<const Object*(std::string_view name)>;
// Receives the information dictionary when it lies in an object stream.
using InformationReceiver = std::function<void(ObjectPtr info)>;

// ------------------------------------------ loading, pages, information
using PasswordEvent =
    std::function<void(std::string& password, bool& continueAsking, int tries)>;
using ProgressEvent = std::function<void(int percentage)>;

class Document {
 public:
  Document();
  ~Document();
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // ---------------------------------------------------------------- events
  StatusMessageEvent OnStatusMessage;
  WarningEvent OnWarning;

  // ---------------------------------------------------------- properties
  PdfVersion PDFVersion() const { return pdfVersion_; }
  void SetPDFVersion(PdfVersion version) { pdfVersion_ = version; }
  bool IsLoaded() const { return isLoaded_; }
  // Whether the file was damaged and its cross-reference rebuilt by scanning.
  bool IsRepaired() const { return repaired_; }
  bool IsEncrypted() const { return isEncrypted_; }

  // -------------------------------------------------------- document state
  // A fresh state with a new document number.
  void InitDocument();
  // Releases the whole state.
  void ClearDocument();

  // Hands out document numbers: 101 for the first document of the process.
  static int32_t NextDocumentNumber();
  int32_t DocumentNumber() const { return documentNumber_; }
  ObjectStore& Objects() { return *store_; }
  const ObjectStore& Objects() const { return *store_; }
  TrailerInfo& Trailer() { return trailer_; }
  const XRefTable& XRefEntries() const { return xref_; }
  // The reader over the open file; nullptr when no file is open.
  Parser* Reader() const { return reader_.get(); }
  // Frees the reader and the file data (the end of loading).
  void ReleaseReader();

  // ------------------------------ opening and loading (DocumentOpening.cpp)
  // The most references LoadObjectCopy follows, and the deepest ResolveDeep
  // goes, before they give up.
  static constexpr int kMaxReferenceHops = 64;
  static constexpr int kMaxResolveDepth = 256;
  // Copies that resolve references may make, for one loaded document, this
  // many nodes per object of the file, one per byte of it, plus the
  // allowance, and no more: a file whose objects share each other can
  // describe trees far larger than itself.
  static constexpr int64_t kExpansionPerObject = 16;
  static constexpr int64_t kExpansionAllowance = int64_t{1} << 16;

  // Reads the header, the cross-reference chain and the trailer entries,
  // unpacks object streams and resolves the encryption dictionary; sets
  // IsLoaded. On failure the reader is released and the exception passes on.
  // The object streams of an encrypted file are left for UnpackObjectStreams
  // once decryption is set up (their data is encrypted).
  void OpenDocumentFile(sarvane::pdf::SharedBytes fileData);
  void OpenDocumentFile(std::shared_ptr<const std::string> fileData) {
    OpenDocumentFile(sarvane::pdf::SharedBytes::Of(std::move(fileData)));
  }
  void OpenDocumentFile(sarvane::pdf::ByteStream& file);
  // Stores the objects of every object stream named by the stream entries.
  void UnpackObjectStreams();
  bool ObjectStreamsPending() const { return objectStreamsPending_; }

  // Byte offset of object n, or 0 when the file has it at no offset.
  int64_t ObjectOffset(int32_t objectNumber) const;
  // The indirect object whose header is at position, read from the open
  // file as FileObjectReader::ReadAt reads it (nullptr when no file is open).
  // A stream whose data could not be located is remembered:
  // StreamDataMissing tells so, and a save then fails. lengthRepaired tells
  // whether the stream data was read without a valid /Length.
  std::unique_ptr<IndirectObject> ReadIndirectObjectAt(int64_t position, int32_t expectedNumber = -1,
                                                       int32_t expectedGeneration = -1, bool* lengthRepaired = nullptr);

  // Loads into the store everything the object refers to, counting every
  // reference met in the use counts.
  void Collect(Object* object);
  void CollectReference(Reference* reference);
  // A copy of the referenced value, read from the file when it is not stored
  // (and then not stored); nullptr when it cannot be found.
  ObjectPtr LoadObjectCopy(const Reference* reference);
  // A new tree in which every reference is replaced by a copy of what it
  // refers to; a reference back into its own chain stays a reference and a
  // reference to a missing object becomes null.
  ObjectPtr ResolveDeep(const Object* object);
  // Lowers the use counts of the objects the object refers to directly.
  void ReleaseReferences(const Object* object);
  // Whether the object is a stream of this document's file whose data could
  // not be located: it cannot be written.
  bool StreamDataMissing(const IndirectObject& object) const;

  // How a resolved copy treats what it meets.
  struct CopyOptions {
    bool CountUses = false;         // raise the use count of every object a reference leads to
    // A reference back into its own chain, or to a stream, stays a
    // reference (else it becomes null).
    bool CycleAsReference = false;
    bool AnyGeneration = false;     // a reference takes the object whatever its generation
  };
  // The one routine that copies a tree with its references replaced by
  // copies of what they refer to (from the store, else read from the file);
  // a reference to a missing object becomes null. Bounded in depth and by
  // the document's expansion budget; past either it raises ErrorCode::Damaged.
  ObjectPtr CopyResolved(const Object* object, const CopyOptions& options);

  // Named destinations met under /Dest and /D while collecting.
  DestinationLookup NamedDestinationLookup;
  // When assigned, the information dictionary found in an object stream is
  // handed over instead of being stored.
  InformationReceiver InformationHandler;

  // ------------------------------------------------ writing (DocumentWriting.cpp)
  // Writes the whole document anew into fileName, exactly that name. mode 0
  // sets the form's /NeedAppearances to true, 1 to false, anything else
  // leaves it. The file is written under a temporary name beside it and
  // renamed into place once complete, so a failed save never leaves a
  // truncated file where a good one stood. A repaired document that refers
  // to objects its file does not hold raises ErrorCode::Incomplete.
  void SaveDocument(const std::string& fileName, int mode);
  // What a save wrote, for a check of the file it left.
  using SavedFile = doc::SavedFile;
  // Decides on the finished file under its temporary name before it takes
  // its final name: true lets it, false drops it.
  using SaveCheck = std::function<bool(const std::string& temporaryName, const SavedFile& saved)>;
  // SaveDocument with a check before the file is put in place, and with
  // the file on the disk before it is (durable). False when the check
  // refused it: the temporary file is gone and fileName untouched.
  bool SaveDocument(const std::string& fileName, int mode, const SaveCheck& check, bool durable);
  // The header version the writer writes: the document's own unless set.
  PdfVersion OutputVersion() const { return outputVersion_.value_or(pdfVersion_); }
  void SetOutputVersion(PdfVersion version) { outputVersion_ = version; }
  // The save modes by name.
  enum NeedAppearancesMode : int { naForceTrue = 0, naForceFalse = 1, naKeep = 2 };
  // Writes the whole document anew into out, as SaveDocument writes a file.
  void SaveDocumentTo(sarvane::pdf::ByteStream& out);
  // Compresses every stream on save: kind 0 Flate, 1 RunLength; level is the
  // Flate level index 0..3.
  void SetCompression(uint8_t kind, uint8_t level);
  // ASCII-encodes every stream on save: kind 0 ASCIIHex, 1 ASCII85.
  void SetAsciiEncoding(uint8_t kind);
  bool OpenAfterSave() const { return openAfterSave_; }
  void SetOpenAfterSave(bool value) { openAfterSave_ = value; }
  // The encryption handler of the output; nullptr until first needed.
  sarvane::pdf::Encryptor* EncryptionHandler() const { return encryptionHandler_.get(); }
  // Creates the handler from the encryption settings as they stand, once.
  sarvane::pdf::Encryptor& NeedEncryptionHandler();
  // The first /ID element of this document's encrypted copies (their RC4
  // key is made from it) and of copies of an input that had none: 16 bytes
  // made on first need, unique to the document as loaded (or made), kept
  // until it is loaded again or closed.
  const std::string& FileIdentifier();
  // For the information record: encrypts a finished text with the key of
  // object 2 when the output is to be encrypted; false otherwise.
  bool EncryptInfoText(std::string& bytes);
  // Back to no compression, no ASCII encoding and no encryption handler.
  void ResetWriterState();
  // With a form dictionary: mode 0 sets /NeedAppearances to true, 1 to
  // false; any other mode leaves it. SaveDocument calls it with its mode.
  void UpdateNeedAppearances(int mode);

  // ------------------- loading, pages, information (DocumentLoading.cpp, DocumentPassword.cpp)
  PasswordEvent OnPassword;
  ProgressEvent OnIOProgress;

  // Opens and reads the PDF file of exactly that name; the result is
  // IsLoaded. A refused password gives false.
  bool LoadDocument(const std::string& fileName);
  // The same for a file already in memory.
  bool LoadDocumentData(std::shared_ptr<const std::string> data);
  bool LoadDocumentData(sarvane::pdf::SharedBytes data);
  // Back to a fresh, empty document; the published settings stay.
  void CloseDocument();
  const std::string& WorkFileName() const { return workFileName_; }
  const std::string& Filename() const { return filename_; }
  // A non-empty name is stored and loaded; an empty one only clears it.
  void SetFilename(const std::string& fileName);
  bool IsOwner() const;
  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Page n is entry n - 1; the objects are owned by the store.
  const std::vector<IndirectObject*>& Pages() const { return pages_; }
  PageModeSetting PageMode() const { return pageMode_; }
  void SetPageMode(PageModeSetting value) { pageMode_ = value; }
  PageLayoutSetting PageLayout() const { return pageLayout_; }
  void SetPageLayout(PageLayoutSetting value) { pageLayout_ = value; }
  ViewerPreferencesRecord& ViewerPreferences() { return *catalog_->ViewerPreferences; }
  sarvane::pdf::EncryptionSettings& Encryption() { return *encryption_; }
  Information& DocumentInfo() { return *info_; }
  CatalogRecord& Catalog() { return *catalog_; }
  LengthUnit MeasurementUnit() const { return measurementUnit_; }
  void SetMeasurementUnit(LengthUnit value) { measurementUnit_ = value; }
  // The reading side of the security handler; nullptr for a plain file.
  sarvane::pdf::Decryptor* Decryptor() const { return decryptor_.get(); }

  // Named destinations of /Dests and the /Names tree.
  const NamedDestinations& Destinations() const { return destinations_; }

  // ------------------------------------------------- outlines (Outline.cpp)
  // The outline root read from the catalog's /Outlines; nullptr without one.
  Outline* OutlineRoot() const { return outlineRoot_.get(); }
  // Reads the item at reference with its children and following siblings;
  // nullptr when there is no such item. A list that leads back to an item
  // already read ends there (with a warning).
  std::unique_ptr<Outline> ReadOutlineItem(const Reference& reference);
  // The writer's outline step: the items are built into the writer's store
  // (built) with fresh links and the catalog record refers to the new root. An
  // outline as long as the document would otherwise be held twice while it
  // is written, so the built dictionaries borrow the items' values;
  // ReturnOutlineValues gives them back (the writer does, however the save
  // ends).
  void WriteOutlines(ObjectStore& built);
  void ReturnOutlineValues();

  // Deepest page tree a file may have.
  static constexpr int kMaxTreeDepth = 256;

  // ----------------------------------------------------------- form fields
  // The field list lives in the forms layer, which builds on this one: it
  // is read there on first use (forms::FormFieldsOf) and kept here until the
  // document is loaded again or closed. nullptr before it is read and for a
  // document without fields.
  const std::shared_ptr<sarvane::pdf::forms::FieldList>& CachedFormFields() const { return formFields_; }
  bool FormFieldsRead() const { return formFieldsRead_; }
  void SetFormFields(std::shared_ptr<sarvane::pdf::forms::FieldList> fields) {
    formFields_ = std::move(fields);
    formFieldsRead_ = true;
  }
  void ForgetFormFields() {
    formFields_.reset();
    formFieldsRead_ = false;
  }

 private:
  void StatusMessage(std::string_view text);
  // Reports a defect that reading tolerated through OnWarning.
  void Warn(ErrorCode code, std::string message, int32_t objectNumber = -1, int64_t offset = -1);
  // The same for the readers the document hands its file to.
  WarningSink ForwardedWarnings();

 private:
  struct WalkFrame;
  // Opening (DocumentOpening.cpp; the cross-reference is CrossReferenceReader's).
  CrossReferenceReader::Services CrossReferenceServices();
  // Follows references through the store.
  sarvane::pdf::ObjectResolver StoreResolver() const;
  static PdfVersion VersionFromHeader(int32_t header);
  void UnpackObjectStream(int32_t streamNumber, std::vector<IndirectObject*>& toWalk);
  void SettleIdentifier(ObjectPtr pending);
  // Loading.
  std::unique_ptr<IndirectObject> ReadObjectFromFile(int32_t objectNumber, int32_t generation, bool* lengthRepaired);
  IndirectObject* StoreRead(std::unique_ptr<IndirectObject> object, bool lengthRepaired);
  Object* CollectReferenceStep(Reference* reference);
  void ApplyDestinationRule(DictObject& dict, int32_t index);
  // An object fetched for reading: stored, or read from the file and owned here.
  struct FetchedObject {
    IndirectObject* Object = nullptr;
    std::unique_ptr<IndirectObject> Owned;
    bool LengthRepaired = false;
  };
  FetchedObject FetchObject(const Reference& reference, bool anyGeneration);
  struct TreeCopy;
  void ResetExpansionBudget();
  // Pays for nodes made while expanding object expanding; raises past the budget.
  void SpendExpansionBudget(int32_t expanding, int64_t nodes = 1);
  static int64_t CountDirectNodes(const Object& object);

  // Properties.
  PdfVersion pdfVersion_ = pvPDF14;
  bool isLoaded_ = false;
  bool isEncrypted_ = false;

  // Document state.
  int32_t documentNumber_ = 0;
  std::unique_ptr<ObjectStore> store_;
  TrailerInfo trailer_;
  XRefTable xref_;
  std::unique_ptr<Parser> reader_;
  // Reads objects from reader_; made and released with it.
  std::unique_ptr<FileObjectReader> objectReader_;
  FileObjectReader::Services FileObjectServices();

  // Saving (DocumentWriting.cpp; the writing itself is Writer's).
  // path: of the file written, for its identifier; empty for a stream.
  WriteOptions WriteOptionsFor(const std::string& path);
  bool openAfterSave_ = false;
  bool compress_ = false;
  uint8_t compressionKind_ = 0;
  uint8_t compressionLevel_ = 2;
  bool asciiEncode_ = false;
  uint8_t asciiKind_ = 0;
  std::unique_ptr<sarvane::pdf::Encryptor> encryptionHandler_;
  std::string fileIdentifier_;

  // Reading state.
  bool objectStreamsPending_ = false;
  int64_t fileSize_ = 0;
  bool repaired_ = false;           // the entries were rebuilt by scanning the file
  bool repairRequested_ = false;    // the next open rebuilds them at once
  std::optional<Error> repairCause_;  // what made the first reading fail
  std::unordered_set<int32_t> readingObjects_;  // objects whose read is under way
  std::unordered_set<int32_t> unreadableStreams_;  // streams whose data was not found
  int64_t expansionBudget_ = kExpansionAllowance;
  int64_t expansionLimit_ = kExpansionAllowance;

  // Loading, pages, information (DocumentLoading.cpp, DocumentPassword.cpp).
  struct InheritedEntry;
  void InitLoadingState();
  void ClearLoadingState();
  void ReadDocument();
  void OpenAndRead(const sarvane::pdf::SharedBytes& data);
  bool repairPossible_ = false;
  void ReadCatalog();
  // Page-tree nodes met so far: a page maps to its page object, an
  // intermediate node to nullptr.
  using PageNodesSeen = std::unordered_map<int32_t, IndirectObject*>;
  void WalkPageNode(const Reference& node, const std::vector<InheritedEntry>* inherited, int depth,
                    std::unordered_set<int32_t>& path, PageNodesSeen& seen);
  bool IsPagesNode(const DictObject& dict) const;
  void CollectPageEntries(DictObject& page);
  void AddRepeatedPage(const IndirectObject& page);
  Reference StoreDirectPageNode(const Object& node);
  void ReadInformation();
  // A copy of what the object stands for, references followed through the
  // store or the file, without counting uses: for values the document keeps
  // in records of its own rather than as objects to write.
  ObjectPtr DetachedCopy(const Object* object);
  // Outlines (Outline.cpp).
  void ReadOutlines(Object* outlines);
  std::unique_ptr<Outline> ReadOutlineNode(const Reference& reference, std::unique_ptr<Reference>& first,
                                           std::unique_ptr<Reference>& next);
  bool OutlineTargetRemoved(const Outline& item);
  void BuildOutlineObjects(ObjectStore& built);
  void PlaceOutlineObject(ObjectStore& built, const Outline& item, ObjectPtr dict);
  std::unique_ptr<Outline> outlineRoot_;
  // Items whose values a built dictionary holds during a save.
  std::vector<std::pair<Outline*, DictObject*>> lentOutlineValues_;
  void IOProgress(int percentage);
  void CheckSupportedEncryption() const;
  void RunPasswordLoop();
  bool OpenWithPassword(const std::string& password);
  std::string workFileName_;
  std::string filename_;
  // The file the document was loaded from, while its stream data may still
  // be read from it: a save checks that it has not changed meanwhile.
  std::shared_ptr<const FileBytes> source_;
  std::optional<PdfVersion> outputVersion_;
  SavedFile lastSave_;
  // A save whose input changed on disk after loading would mix two files.
  void CheckSourceUnchanged() const;
  bool openAttempted_ = false;
  LengthUnit measurementUnit_ = muPixels;
  PageModeSetting pageMode_ = pmNone;
  PageLayoutSetting pageLayout_ = plNone;
  std::vector<IndirectObject*> pages_;
  NamedDestinations destinations_;
  std::unique_ptr<Information> info_;
  ObjectPtr pendingInfo_;
  std::unique_ptr<CatalogRecord> catalog_;
  std::unique_ptr<sarvane::pdf::EncryptionSettings> encryption_;
  std::unique_ptr<sarvane::pdf::Decryptor> decryptor_;

  std::shared_ptr<sarvane::pdf::forms::FieldList> formFields_;
  bool formFieldsRead_ = false;
};

}  // namespace sarvane::pdf::doc
