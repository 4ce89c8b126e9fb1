/*
 * Keeps one reader shared by every document, which ReadAcroForm calls with a non-null /AcroForm
 * after dropping the old field list; ClearDocument also drops that list before the base class
 * clears.
 */
#include "pdf/document/zkExPDFDoc.h"

namespace sarvane::pdf::doc {

namespace {
// A function-local static: it stays nullptr, and forms are skipped, until SetAcroFormReader
// installs one.
TzkExPDFDocument::TzkAcroFormReader& InstalledReader() {
  static TzkExPDFDocument::TzkAcroFormReader reader = nullptr;
  return reader;
}
}  // namespace

TzkExPDFDocument::TzkExPDFDocument(TzkComponent* owner) : TzkCustomPDFDocument(owner) {}
TzkExPDFDocument::~TzkExPDFDocument() = default;

void TzkExPDFDocument::SetAcroFormReader(TzkAcroFormReader reader) { InstalledReader() = reader; }

void TzkExPDFDocument::ReadAcroForm(Object* acroForm) {
  formFields_.reset();
  if (InstalledReader() && acroForm) InstalledReader()(*this, acroForm);
}

void TzkExPDFDocument::ClearDocument() {
  formFields_.reset();
  TzkCustomPDFDocument::ClearDocument();
}

}  // namespace sarvane::pdf::doc
