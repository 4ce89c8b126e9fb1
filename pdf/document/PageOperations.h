#pragma once
// Operations on the pages of a loaded document: page-range texts, the page
// dictionaries, presentation transitions and rotation.
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/objects/Object.h"

namespace sarvane::pdf::doc {

class Document;

// The 1-based pages a range text such as "1,3,5-12" names, in its order.
std::vector<int32_t> ParsePageRange(const std::string& range, int32_t pageCount);
// The dictionary of page (1-based); ErrorCode::Page outside 1..PageCount.
DictObject& PageDictionary(Document& doc, int page);
// Gives every page of the range a display duration and transition effect
// (0..16; others are effect 0).
void SetPageTransition(Document& doc, const std::string& range, uint8_t effect, float duration);
// The page's /Rotate as stored, 0 without one.
int32_t PageRotation(Document& doc, int page);

}  // namespace sarvane::pdf::doc
