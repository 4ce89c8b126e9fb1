#pragma once
// Document-level JavaScript: the scripts a viewer runs once when it opens the
// document, before any page script, filed by name in the catalog's
// /Names /JavaScript name tree. Some viewers (Okular's normal view) run only
// these, never page-open actions.
#include <string>

#include "pdf/document/Document.h"

namespace sarvane::pdf::doc {

// Files script under name (bytes, compared as they are), replacing every
// script of that name; an empty script only removes them. Scripts of other
// names stay. A flat tree keeps its keys in order; a tree with /Kids gets a
// new leaf for the script. Made and dropped objects keep their use counts.
void SetDocumentScript(Document& doc, const std::string& name, const std::string& script);

// The script filed under name, or empty.
std::string DocumentScript(Document& doc, const std::string& name);

}  // namespace sarvane::pdf::doc
