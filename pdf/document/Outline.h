#pragma once
// Outline: one bookmark of the document outline, held in memory apart
// from the file's link entries (/Parent, /Prev, /Next, /First, /Last,
// /Count), which the writer makes afresh. Its value is the item's own
// dictionary (title, destination, action, colour, flags).
//
// An item owns its first child and its next sibling. Files with tens of
// thousands of bookmarks in one list are common, so neither destruction nor
// any walk over the tree recurses along a sibling list.
#include <cstdint>
#include <memory>
#include <string>

#include "pdf/objects/Object.h"

namespace sarvane::pdf::doc {

class Document;

class Outline : public sarvane::pdf::IndirectObject {
 public:
  // A missing dictionary is held as null.
  Outline(doc::Document* document, int32_t documentNumber, sarvane::pdf::ObjectPtr dict, uint16_t generation,
          int32_t objectNumber);
  ~Outline();
  // An item is deleted as an item (its owners hold it so), never through a
  // pointer to an object model class, whose delete knows only the model's
  // own classes.
  static void operator delete(Outline* item, std::destroying_delete_t) noexcept;
  Outline(const Outline&) = delete;
  Outline& operator=(const Outline&) = delete;

  doc::Document* Document() const { return document_; }
  bool Closed() const { return closed_; }
  void SetClosed(bool value) { closed_ = value; }
  // The item's dictionary, nullptr when it has none.
  sarvane::pdf::DictObject* Dict() const;

  Outline* Parent() const { return parent_; }
  Outline* FirstChild() const { return firstChild_.get(); }
  Outline* PrevSibling() const { return prev_; }
  Outline* NextSibling() const { return next_.get(); }
  // Links a new item as the last child; the item's parent and previous
  // sibling are set here. Linear in the number of children already there.
  Outline* AddChild(std::unique_ptr<Outline> item);
  // Links item after this one (the loader builds lists front to back).
  Outline* SetNextSibling(std::unique_ptr<Outline> item);
  Outline* SetFirstChild(std::unique_ptr<Outline> item);

  // The title's bytes as stored (PDFDocEncoding, or UTF-16BE with its mark);
  // empty without one.
  std::string TitleBytes() const;
  // The title as text: UTF-16BE after its byte order mark, else
  // PDFDocEncoding.
  std::u16string Title() const;

 private:
  doc::Document* document_;
  bool closed_ = false;
  Outline* parent_ = nullptr;
  std::unique_ptr<Outline> firstChild_;
  Outline* prev_ = nullptr;
  std::unique_ptr<Outline> next_;
};

}  // namespace sarvane::pdf::doc
