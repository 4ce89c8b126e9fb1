/*
 * Parses page-range texts and edits page dictionaries of a loaded document. SplitItems breaks a
 * range text into items, and ParsePageRange turns each item into page numbers or throws
 * ErrorCode::Page. SetPageTransition parses the whole range before it touches a page, so a bad
 * range changes nothing. It then writes /Dur and a /Trans dictionary built from one
 * kTransitionStyles row into each listed page. PageDictionary does the 1..PageCount check that the
 * other operations rely on.
 */
#include <charconv>
#include <iterator>

#include "pdf/document/PageOperations.h"

#include "pdf/document/Document.h"

namespace sarvane::pdf::doc {

using namespace sarvane::pdf;

namespace {

// Blank is any control character or space, so tabs and newlines split items; NUL is not blank.
bool IsBlank(char c) { return c >= 1 && c <= 32; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The items of a comma or blank separated list; a quoted item runs to its
// closing quote, a doubled quote inside standing for one.
std::vector<std::string> SplitItems(std::string_view text) {
  std::vector<std::string> items;
  size_t p = 0;
  auto skipBlanks = [&] {
    while (p < text.size() && IsBlank(text[p])) ++p;
  };
  skipBlanks();
  while (p < text.size()) {
    std::string item;
    // Quotes let blanks and commas stay inside one item: "\" 2 - 4 \"" is the single item " 2 - 4
    // ", trimmed later around the dash.
    if (text[p] == '"') {
      ++p;
      while (p < text.size()) {
        if (text[p] == '"') {
          // A doubled quote inside a quoted item stands for one: "a""b" gives a"b.
          if (p + 1 < text.size() && text[p + 1] == '"') {
            item += '"';
            p += 2;
            continue;
          }
          // The closing quote is consumed; without one, the item runs to the end of the text.
          ++p;
          break;
        }
        item += text[p++];
      }
    } else {
      while (p < text.size() && text[p] != ',' && !IsBlank(text[p])) item += text[p++];
    }
    // An empty item is kept, so " , " yields "" and the caller rejects it.
    items.push_back(std::move(item));
    skipBlanks();
    // Only one comma is taken per item, so "1,,2" gives "1", "", "2".
    if (p < text.size() && text[p] == ',') {
      ++p;
      // A comma that ends the text closes one more (empty) item.
      if (p == text.size()) items.emplace_back();
      skipBlanks();
    }
  }
  return items;
}

std::optional<int64_t> Decimal(std::string_view text) {
  int64_t value = 0;
  // At most 18 characters always fit in int64; from_chars also refuses a sign of "+".
  if (text.empty() || text.size() > 18) return std::nullopt;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters make the whole text invalid: "1a" gives no value.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One row of a /Trans dictionary; an empty view leaves its key out, and Direction -1 leaves out
// /Di.
struct TransitionStyle {
  std::string_view Style, Dimension, Motion;
  int Direction;  // -1: none
};

// Indexed by the effect number, 0 to 16.
constexpr TransitionStyle kTransitionStyles[] = {
    {"/R", "", "", -1},       {"/Split", "/H", "/I", -1}, {"/Split", "/H", "/O", -1}, {"/Split", "/V", "/I", -1},
    {"/Split", "/V", "/O", -1}, {"/Blinds", "/H", "", -1}, {"/Blinds", "/V", "", -1}, {"/Box", "", "/I", -1},
    {"/Box", "", "/O", -1},   {"/Wipe", "", "", 0},      {"/Wipe", "", "", 90},     {"/Wipe", "", "", 180},
    {"/Wipe", "", "", 270},   {"/Dissolve", "", "", -1}, {"/Glitter", "", "", 0},   {"/Glitter", "", "", 270},
    {"/Glitter", "", "", 315}};
// The table and res::kTransitionNames must keep the same length.
static_assert(std::size(kTransitionStyles) == std::size(res::kTransitionNames));

}  // namespace

std::vector<int32_t> ParsePageRange(const std::string& range, int32_t pageCount) {
  // An empty range means every page; on a document with no pages "1-0" then throws.
  const std::string text = range.empty() ? "1-" + std::to_string(pageCount) : range;
  std::vector<int32_t> pages;
  for (const std::string& item : SplitItems(text)) {
    const auto bad = [&] { return Error(ErrorCode::Page, Format(res::kInvalidPageRange, item)); };
    // Only the first dash splits, so "1-2-3" leaves "2-3" as the end, which Decimal refuses.
    if (const size_t dash = item.find('-'); dash != std::string::npos) {
      const std::string_view from = Trim(std::string_view(item).substr(0, dash));
      const std::string_view to = Trim(std::string_view(item).substr(dash + 1));
      // A missing end defaults to 1 or to pageCount: "2-" is 2..N, and "-" alone is every page.
      const std::optional<int64_t> first = from.empty() ? std::optional<int64_t>(1) : Decimal(from);
      const std::optional<int64_t> last = to.empty() ? std::optional<int64_t>(pageCount) : Decimal(to);
      // Any range end outside 1..pageCount, as in "0-2" or "1-9" on five pages, gets the range
      // message, not the page-number one.
      if (!first || !last || *first < 1 || *last < *first || *last > pageCount) throw bad();
      // Pages are appended in the text's order with repeats kept, so "3,1,3" gives 3, 1, 3.
      for (int64_t p = *first; p <= *last; ++p) pages.push_back(static_cast<int32_t>(p));
      continue;
    }
    const std::optional<int64_t> page = Decimal(item);
    if (!page) throw bad();
    if (*page < 1 || *page > pageCount)
      throw Error(ErrorCode::Page, Format(res::kInvalidPageNumber, static_cast<int32_t>(*page)));
    pages.push_back(static_cast<int32_t>(*page));
  }
  return pages;
}

DictObject& PageDictionary(Document& doc, int page) {
  if (page < 1 || page > doc.PageCount()) throw Error(ErrorCode::Page, Format(res::kInvalidPageNumber, page));
  return doc.Pages()[static_cast<size_t>(page - 1)]->Value()->Cast<DictObject>();
}

void SetPageTransition(Document& doc, const std::string& range, uint8_t effect, float duration) {
  const std::vector<int32_t> pages = ParsePageRange(range, doc.PageCount());
  // Effect 17 or 255 falls back to row 0, /R.
  const TransitionStyle& style = kTransitionStyles[effect < std::size(kTransitionStyles) ? effect : 0];
  for (int32_t page : pages) {
    // A page listed twice is rewritten with the same entries each time.
    DictObject& dict = PageDictionary(doc, page);
    auto trans = std::make_unique<DictObject>();
    trans->AddName("/Type", "/Trans");
    trans->AddReal("/D", duration);
    trans->AddName("/S", std::string(style.Style));
    if (!style.Dimension.empty()) trans->AddName("/Dm", std::string(style.Dimension));
    if (!style.Motion.empty()) trans->AddName("/M", std::string(style.Motion));
    if (style.Direction >= 0) trans->AddInteger("/Di", style.Direction);
    // A replaced value may have been the only use of an object.
    for (std::string_view key : {"/Dur", "/Trans"}) doc.ReleaseReferences(dict.Lookup(key));
    // An existing /Dur or /Trans keeps its place in the dictionary, and a new one is added at the
    // end.
    dict.SetValue("/Dur", std::make_unique<RealObject>(duration));
    dict.SetValue("/Trans", std::move(trans));
  }
}

int32_t PageRotation(Document& doc, int page) {
  const DictObject& dict = PageDictionary(doc, page);
  // An indirect /Rotate is resolved (6 0 R giving 90) and the value is not reduced, so 450 stays
  // 450; when IntegerOf gives no value the result is 0.
  const std::optional<int64_t> rotate = IntegerOf(doc.Objects().Resolve(dict.Lookup("/Rotate")));
  return rotate ? static_cast<int32_t>(*rotate) : 0;
}

}  // namespace sarvane::pdf::doc
