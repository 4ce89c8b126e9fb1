/*
 * Holds the user-visible texts of the document layer as compile-time string views, grouped by use:
 * exception texts, status lines, warnings, writing progress, loading and page-tree texts, page
 * transition names and outline texts. Placeholders are positional, so Format must get its
 * arguments in the order the text shows them. For example, kObjectInObjectStream takes the object
 * number before the stream number. Several texts start in lower case and are fragments rather than
 * whole sentences.
 */
#pragma once
// Message texts of the document layer, in one table so that they can be
// translated. "%s" and "%d" are filled with Format().
#include <string_view>

namespace sarvane::pdf::doc::res {

// Exceptions.
constexpr std::string_view kFileCorrupted = "File is corrupted";
// The %s takes a reason. kEncryptNotDictionary below is this same text with its reason already
// written in, so it needs no Format call.
constexpr std::string_view kFileCorruptedBecause = "File is corrupted (%s)";
constexpr std::string_view kEncryptNotDictionary = "File is corrupted (/Encrypt of the trailer is not a dictionary)";
// Has no placeholder. NamedDestinations throws it as an Internal error when a value in the /Dests
// name tree resolves to something other than an array.
constexpr std::string_view kUnexpectedObject = "Unexpected PDF object encountered";
// The file name leads the text, with no quotes around it, unlike kCannotCreateFile and
// kCannotReadFile.
constexpr std::string_view kFileNotFound = "%s File Not Found";
constexpr std::string_view kInvalidXRefValue = "Invalid cross-reference entry %s";
constexpr std::string_view kXRefFieldWidth = "Invalid cross-reference stream field width (%d)";
constexpr std::string_view kXRefEntriesBeyondData = "Cross-reference section lists more entries than its data holds (%d)";
constexpr std::string_view kXRefObjectNumber = "Invalid object number in cross-reference (%d)";
// Two placeholders in order: the entry as text, then the number of the object stream.
constexpr std::string_view kObjectStreamValue = "Invalid object stream entry %s (object stream %d)";
constexpr std::string_view kObjectStreamHeaderAt = "object stream %d";
// Object number first, stream number second. It is a lower-case fragment, not a sentence.
constexpr std::string_view kObjectInObjectStream = "object %d in object stream %d";
constexpr std::string_view kObjectStreamNotStream = "Object stream %d is not a stream";
// TreeCopy::Copy fills %d with kMaxResolveDepth when a copy nests deeper than that.
constexpr std::string_view kNestingTooDeep = "Objects nested deeper than %d levels";
// SpendExpansionBudget fills this with the object being expanded when the budget went negative.
// The second number is expansionLimit_, the full budget set by ResetExpansionBudget, not the
// amount left.
constexpr std::string_view kExpansionTooLarge =
    "Objects share each other too often: expanding object %d passed %d copied objects";
constexpr std::string_view kStreamDataMissing = "File is corrupted (the data of stream object %d cannot be found)";
// Only one placeholder: the number of the object that the document refers to but the file lacks.
constexpr std::string_view kFileIncomplete =
    "File is incomplete (object %d, which the document refers to, is not in the file: the file was cut short "
    "or is still being written)";

// Status messages.
constexpr std::string_view kReadingXRefTable = "Reading Cross-Reference Table";
constexpr std::string_view kReadingXRefStream = "Reading Cross-Reference Stream Table";

// Warnings.
constexpr std::string_view kInvalidObjectNumber = "Invalid Object number in PDF (%d)";
// Collect warns with this when a stream appears directly as an array item and skips its
// dictionary. A stream reached through a reference from an array is walked without this warning.
constexpr std::string_view kStreamInsideArray = "Stream Object found inside Array!";
// This and the next text are lower-case fragments naming a place: object number then offset, or an
// offset alone.
constexpr std::string_view kObjectAtOffset = "object %d, offset %d";
constexpr std::string_view kAtOffset = "offset %d";
// Object number first, then the offset where its header was expected.
constexpr std::string_view kObjectNotAtOffset = "Object %d not found at offset %d";
// The %d is the offset of the section that would be read a second time.
constexpr std::string_view kXRefLoop = "Cross-reference section at offset %d is already read";
constexpr std::string_view kXRefNotFound = "No cross-reference section at offset %d";
// %d is the object stream's number and %s the reason it was left packed.
constexpr std::string_view kObjectStreamSkipped = "Object stream %d not unpacked: %s";
constexpr std::string_view kStreamLengthRepaired = "Stream data of object %d read without a valid /Length";
// Object number first, then the offset after which its data was searched for.
constexpr std::string_view kStreamDataNotFound = "Stream data of object %d not found after offset %d";

// Writing.
constexpr std::string_view kSavingFile = "Saving File %s";
constexpr std::string_view kBuildingOutlines = "Building Outlines...";
constexpr std::string_view kBuildingObjects = "Building Objects...";
constexpr std::string_view kWritingPages = "Writing Pages";
constexpr std::string_view kWritingXRefTable = "Writing Cross-Reference Table";
constexpr std::string_view kSaveComplete = "Save Complete";
// This text and kCannotWriteFile below take two %s: the file name, shown in quotes, then a reason.
constexpr std::string_view kCannotCreateFile = "Cannot create file \"%s\". %s";
constexpr std::string_view kCannotWriteFile = "Cannot write file \"%s\". %s";

// Loading, pages, passwords.
constexpr std::string_view kUnexpectedError = "Unexpected Error";
constexpr std::string_view kTraversingPages = "Traversing Pages...";
constexpr std::string_view kProcessingDestinations = "Processing Destinations";
constexpr std::string_view kProcessingAnnotations = "Processing Annotations...";
constexpr std::string_view kAcroFormsProcessed = "AcroForms Processed";
constexpr std::string_view kProcessingNameTree = "Processing Name Tree...";
constexpr std::string_view kReadingOutlines = "Reading Outlines...";
// %d is the count of pages read.
constexpr std::string_view kDocumentReadComplete = "Document read complete. Pages read = %d";
constexpr std::string_view kPageNodeMissing = "Page tree node %d is not in the file";
// Filled with the number of a page tree node met again among its own ancestors.
constexpr std::string_view kPageTreeCycle = "Page tree node %d is its own ancestor";
constexpr std::string_view kPageTreeTooDeep = "Page tree nested deeper than %d levels";
// This text and kCatalogWithoutPages take the catalog's object number.
constexpr std::string_view kCatalogNotDictionary =
    "Unexpected PDF object encountered (the catalog, object %d, is not a dictionary)";
constexpr std::string_view kCatalogWithoutPages =
    "Unexpected PDF object encountered (the catalog, object %d, has no /Pages reference)";
constexpr std::string_view kAcroFormNotDictionary =
    "Unexpected PDF object encountered (/AcroForm of the catalog is not a dictionary)";
// Filled with the number of the page tree node whose /Kids is not an array.
constexpr std::string_view kKidsNotArray = "Unexpected PDF object encountered (/Kids of page tree node %d is not an array)";
constexpr std::string_view kDestsNotDictionary =
    "Unexpected PDF object encountered (/Dests of the catalog is not a dictionary)";
// ReadDestinationDictionary fills %s with the key, taken through BareNameOf and then
// PrintableToken.
constexpr std::string_view kDestinationNotArray =
    "Unexpected PDF object encountered (named destination %s is not an array)";
// ReadNameDictionary throws this when /Names of the catalog resolves to something other than a
// dictionary.
constexpr std::string_view kNamesNotDictionary =
    "Unexpected PDF object encountered (/Names of the catalog is not a dictionary)";
// Thrown when /Dests of the /Names dictionary is neither a reference nor a dictionary, and also
// when any node of the tree is not a dictionary.
constexpr std::string_view kNameTreeNodeNotDictionary =
    "Unexpected PDF object encountered (a node of the /Dests name tree is not a dictionary)";
// Thrown for a /Kids item that is neither null nor a reference, such as a bare number.
constexpr std::string_view kNameTreeKidNotReference =
    "Unexpected PDF object encountered (a /Kids entry of the /Dests name tree is not a reference)";
constexpr std::string_view kPageNodeNotDictionary = "Unexpected PDF object encountered (page tree node %d is not a dictionary)";
// The item's index in /Kids comes first, then the node's object number.
constexpr std::string_view kPageKidInvalid = "Unexpected PDF object encountered (item %d of /Kids of page tree node %d)";
// Starts in lower case, like the texts that follow it through kCatalogNotAtOffset and like
// kCatalogMissing. None of these is a full sentence.
constexpr std::string_view kStartXRefPastEnd = "startxref %d is past the end of the file";
constexpr std::string_view kNoSectionAtStartXRef = "no cross-reference section at startxref %d";
constexpr std::string_view kObjectsAfterLastSection =
    "an object at offset %d follows the last cross-reference section";
constexpr std::string_view kNoRootInTrailer = "the trailer names no catalog";
constexpr std::string_view kCatalogNotAtOffset = "the catalog, object %d, is not at offset %d";
constexpr std::string_view kNoXRefStreamAt = "No cross-reference stream at offset %d";
// %s names the entry of the section and %d gives the section's offset.
constexpr std::string_view kSectionEntryNotNumber =
    "%s of the cross-reference section at offset %d is not a number";
// The %s comes first, and the repair note follows after a semicolon.
constexpr std::string_view kRepairFoundNoCatalog = "%s; no catalog found while repairing";
// %s is placed in parentheses after the fixed sentence.
constexpr std::string_view kFileRepaired = "The file was damaged and has been repaired (%s)";
constexpr std::string_view kCatalogMissing = "the catalog, object %d, is not in the file";
// Filled with the number of the node that is listed again; the repeat is skipped.
constexpr std::string_view kPageNodeRepeated = "Page tree node %d listed more than once; repeat skipped";
// ReadTreeNode fills this with the number of a /Kids reference that is already on the path from
// the root.
constexpr std::string_view kNameTreeCycle = "Name tree node %d is its own ancestor";
// ReadTreeNode fills this with NamedDestinations::kMaxTreeDepth, which is 256.
constexpr std::string_view kNameTreeTooDeep = "Name tree nested deeper than %d levels";
// Both this text and the next report the same case; the next one puts the number in parentheses.
constexpr std::string_view kInvalidPage = "Invalid page number %d";
constexpr std::string_view kInvalidPageNumber = "Invalid page number (%d)";
// %s is the page range as text.
constexpr std::string_view kInvalidPageRange = "Invalid page range (%s)";
// Display names of the page transition effects, by effect number.
constexpr std::string_view kTransitionNames[] = {"None",
                                                 "Split Horizontal Inward",
                                                 "Split Horizontal Outward",
                                                 "Split Vertical Inward",
                                                 "Split Vertical Outward",
                                                 "Blinds Horizontal",
                                                 "Blinds Vertical",
                                                 "Box Inward",
                                                 "Box Outward",
                                                 "Wipe Left To Right",
                                                 "Wipe Bottom To Top",
                                                 "Wipe Right To Left",
                                                 "Wipe Top To Bottom",
                                                 "Dissolve",
                                                 "Glitter Left To Right",
                                                 "Glitter Top To Bottom",
                                                 "Glitter Top-Left To Bottom-Right"};
// Outlines.
constexpr std::string_view kOutlinePageExpected = "Expected Page Indirect Reference in Outline Destination!";
// %d is the number of the outline item whose action is missing.
constexpr std::string_view kOutlineActionMissing = "The action of outline item %d is not in the file; left out";
// %d is the number of the outline item reached a second time.
constexpr std::string_view kOutlineCycle = "Outline item %d is reached a second time; its list ends there";
// %d is the page number; US Letter is the size used in place of the missing box.
constexpr std::string_view kPageWithoutBox = "Page %d has no usable media box; US Letter assumed";
// The file name in quotes, then a reason, in the form of kCannotCreateFile.
constexpr std::string_view kCannotReadFile = "Cannot read file \"%s\". %s";
// %s is the file name, shown in quotes.
constexpr std::string_view kSourceChanged =
    "The file \"%s\" changed on disk after it was opened; open it again to save a copy of it";
// %s names the encryption method that was found.
constexpr std::string_view kUnsupportedEncryption = "Unsupported encryption method: %s";
// Has no placeholder.
constexpr std::string_view kPermsMismatch =
    "The encrypted permissions (/Perms) do not match /P; the permissions of /P are used";
constexpr std::string_view kRandomOwnerPasswordPrefix = "Tarnwick";

}  // namespace sarvane::pdf::doc::res
