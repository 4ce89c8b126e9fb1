#pragma once
// Actions as the caller describes them: small classes that the document
// turns into PDF action dictionaries (links, outline items, the open and
// close events of a page, form fields). The objects stay the caller's; each
// dictionary is made anew from the fields as they stand, so one action may
// serve many pages.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "pdf/objects/Object.h"

namespace sarvane::pdf::doc {

class Document;

class Action {
 public:
  virtual ~Action() = default;
};

// Kinds of explicit destination: /XYZ, /Fit, /FitH, /FitV, /FitR, /FitB,
// /FitBH, /FitBV.
enum : uint8_t { dkXYZ, dkFit, dkFitH, dkFitV, dkFitR, dkFitB, dkFitBH, dkFitBV };

class GoToAction : public Action {
 public:
  int32_t PageNumber = 0;  // 1-based page of this document
  uint8_t DestinationKind = 0;
};

class GoToRemoteAction : public GoToAction {
 public:
  std::string FileName;  // the other PDF file; ".pdf" is appended when making the dictionary
  bool NewWindow = false;
};

class LaunchAction : public Action {
 public:
  std::string FileName;
  bool NewWindow = false;
  std::string Parameters;
  uint8_t Operation = 0;  // 1 print, anything else open
};

class URIAction : public Action {
 public:
  std::string URI;
};

class JavaScriptAction : public Action {
 public:
  std::string Script;
};

// An action for a page's open (Trigger 0) or close (Trigger 1) event. The
// action is not owned.
class PageAction {
 public:
  doc::Action* Action = nullptr;
  uint8_t Trigger = 0;
};

// A new direct action dictionary, or nullptr without an action. A go-to-
// remote action whose file name does not end in ".pdf" gets it appended.
ObjectPtr MakeActionDictionary(Document& doc, Action* action);
// The same dictionary as a new stored object, used once; a reference to it.
std::unique_ptr<Reference> MakeActionObject(Document& doc, Action* action);
// Runs the action when the page opens (Trigger 0) or closes (Trigger 1),
// after any action the page already has for that event.
void SetPageAction(Document& doc, const PageAction& pageAction, int page);
// Removes the page's open (0) or close (1) action with all chained to it.
void RemovePageAction(Document& doc, int page, uint8_t trigger);
// Whether the page has an open (0) or close (1) action.
bool HasPageAction(Document& doc, int page, uint8_t trigger);
// Whether the page's action for trigger (0 open, 1 close), or one chained
// to it through /Next (an action or an array of them), is of kind ("/S").
bool PageActionChainHolds(Document& doc, int page, uint8_t trigger, std::string_view kind);
// Makes sure what an action read from the file points at is kept: a named
// destination becomes the explicit one, and the objects of its targets
// are loaded with their uses counted.
void ReadAction(Document& doc, DictObject& action);
// ReadAction for an outline item's action (already a direct copy), and
// what it chains to through /Next kept as well.
void PrepareReadAction(Document& doc, DictObject& action);

}  // namespace sarvane::pdf::doc
