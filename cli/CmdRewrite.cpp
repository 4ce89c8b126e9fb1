// sarvane-cli rewrite: load a PDF file and write it anew, optionally
// encrypted or with its streams compressed.
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/DenyList.h"
#include "cli/OptionParser.h"
#include "pdf/crypt/SecurityHandler.h"
#include "pdf/document/Document.h"
#include "pdf/document/Serializer.h"
#include "pdf/filters/Filter.h"
#include "pdf/forms/FieldList.h"

namespace {

using sarvane::pdf::PermissionSet;
using sarvane::pdf::doc::Document;

// Printed by ReadCommandLine on --help. Its exit statuses match CmdRewrite's returns: 2 only for a
// failed load, 1 for usage and other errors.
const char kRewriteUsage[] =
    "usage: sarvane-cli rewrite [--password P] [--encrypt 40|128|aes256 --owner O --user U --deny LIST]\n"
    "                           [--compress flate|rle] [--delete-field NAME ...] IN OUT\n"
    "\n"
    "Loads IN and writes it anew as OUT: every object renumbered, one flat page\n"
    "tree, one cross-reference table.\n"
    "\n"
    "options:\n"
    "  --password P        the password to offer when IN is encrypted (once;\n"
    "                      without it the empty password is offered)\n"
    "  --encrypt 40|128    write OUT with RC4 of that many key bits\n"
    "  --encrypt aes256    write OUT with AES-256 (revision 6)\n"
    "                      (without --encrypt OUT is written plain; a file opened\n"
    "                      with its user password only keeps its encryption)\n"
    "  --owner O           owner password of OUT (needed with --encrypt)\n"
    "  --user U            user (open) password of OUT\n"
    "  --deny LIST         comma-separated permissions to withhold: print, modify,\n"
    "                      copy, annotate, fill, accessibility, assemble, highres\n"
    "                      (print also withholds highres)\n"
    "  --compress KIND     compress every stream not compressed yet: flate or rle\n"
    "  --delete-field NAME remove the form field of that full name with its widgets\n"
    "                      (repeatable); an unknown name is an error and nothing\n"
    "                      is written\n"
    "  --help              show this text\n"
    "\n"
    "exit status: 0 written, 2 the password was refused, 1 any other error\n"
    "(its message on standard error).\n";

// The command line once checked. encryptBits is 0 for no encryption, 40 or 128 for RC4, and 256
// for aes256. compress is empty, "flate" or "rle".
struct Options {
  std::string password;
  int encryptBits = 0;
  std::string owner;
  std::string user;
  std::string deny;
  std::string compress;
  std::vector<std::string> deleteFields;
  std::string input;
  std::string output;
};

// Thrown by ReadOptions and PermissionsWithout and caught in CmdRewrite, which reports it through
// sarvane::cli::UsageError rather than as an ordinary error.
class UsageError : public std::exception {
 public:
  explicit UsageError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Every option takes a value. --help and -h are handled by the parser itself, and --delete-field
// may repeat because All collects each value.
constexpr sarvane::cli::OptionSpec kRewriteOptions[] = {
    {"--password", true}, {"--encrypt", true},  {"--owner", true},        {"--user", true},
    {"--deny", true},     {"--compress", true}, {"--delete-field", true},
};

Options ReadOptions(const sarvane::cli::ParsedOptions& parsed) {
  Options o;
  // Value gives the last of repeated options, or empty when the option is absent, so without
  // --password the empty password is offered.
  o.password = parsed.Value("--password");
  if (parsed.Has("--encrypt")) {
    const std::string& bits = parsed.Value("--encrypt");
    if (bits == "40") o.encryptBits = 40;
    else if (bits == "128") o.encryptBits = 128;
    else if (bits == "aes256") o.encryptBits = 256;
    else throw UsageError("--encrypt takes 40, 128 or aes256, not '" + bits + "'");
  }
  o.owner = parsed.Value("--owner");
  o.user = parsed.Value("--user");
  o.deny = parsed.Value("--deny");
  if (parsed.Has("--compress")) {
    o.compress = parsed.Value("--compress");
    if (o.compress != "flate" && o.compress != "rle")
      throw UsageError("--compress takes flate or rle, not '" + o.compress + "'");
  }
  o.deleteFields = parsed.All("--delete-field");
  if (parsed.Operands.size() != 2) throw UsageError("give one input and one output file");
  o.input = parsed.Operands[0];
  o.output = parsed.Operands[1];
  // Tested with Has rather than with the values, so "--owner=" without --encrypt is still refused.
  if (o.encryptBits == 0 && (parsed.Has("--owner") || parsed.Has("--user") || parsed.Has("--deny")))
    throw UsageError("--owner, --user and --deny belong to --encrypt");
  // An empty owner password lets any reader open OUT with every right: the
  // copy would look locked and be open.
  if (o.encryptBits != 0 && o.owner.empty())
    throw UsageError("--encrypt needs --owner: without an owner password any reader opens OUT with full rights");
  return o;
}

// Without --deny the list is empty and every permission stays granted. An unknown name becomes a
// UsageError carrying ParseDenyList's message.
PermissionSet PermissionsWithout(const std::string& list) {
  sarvane::cli::DeniedOperations denied;
  std::string error;
  if (!sarvane::cli::ParseDenyList(list, denied, error)) throw UsageError(error);
  return sarvane::cli::PermissionsWithout(denied);
}

}  // namespace

int CmdRewrite(int argc, char** argv) {
  sarvane::cli::ParsedOptions parsed;
  if (const auto ended = sarvane::cli::ReadCommandLine("rewrite", kRewriteUsage, argc, argv, kRewriteOptions, parsed))
    return *ended;
  try {
    const Options o = ReadOptions(parsed);
    // Parsed before loading, so a bad --deny fails without reading IN.
    const PermissionSet permissions = PermissionsWithout(o.deny);

    Document doc;
    // What was repaired on the way in is the user's to know.
    doc.OnWarning = [](const sarvane::pdf::Warning& warning) {
      std::cerr << "sarvane-cli rewrite: warning: " << warning.Message << "\n";
    };
    // Offers o.password on the first request only and stops asking on the next, so a wrong
    // password is tried exactly once.
    doc.OnPassword = [&](std::string& offered, bool& continueAsking, int tries) {
      if (tries == 0)
        offered = o.password;
      else
        continueAsking = false;
    };
    // Any false return from the load is reported as a refused password with status 2. Exceptions
    // reaching the catch below give 1.
    if (!doc.LoadDocument(o.input)) {
      std::cerr << "sarvane-cli rewrite: the password was refused\n";
      return 2;
    }

    // Each name is checked before it is deleted, and SaveDocument comes only after the loop. So an
    // unknown name at any position leaves OUT unwritten, even when earlier fields were already
    // removed in memory.
    for (const std::string& name : o.deleteFields) {
      if (!sarvane::pdf::forms::FormFieldsOf(doc) || sarvane::pdf::forms::IndexOfField(doc, name) < 0) {
        std::cerr << "sarvane-cli rewrite: no form field named '" << name << "'; nothing written\n";
        return 1;
      }
      sarvane::pdf::forms::DeleteFormField(doc, name);
    }

    auto& encryption = doc.Encryption();
    // The three sizes map one to one onto levels. No other value reaches here, because ReadOptions
    // rejects it.
    if (o.encryptBits != 0) {
      encryption.SetEnabled(true);
      encryption.SetLevel(o.encryptBits == 40    ? sarvane::pdf::el40bit
                          : o.encryptBits == 256 ? sarvane::pdf::el256bitAES
                                                 : sarvane::pdf::el128bit);
      encryption.SetOwnerPassword(o.owner);
      encryption.SetUserPassword(o.user);
      encryption.SetUserPermissions(permissions);
    } else if (encryption.ChangeAllowed()) {
      encryption.SetEnabled(false);
    }
    // At most one of these two calls runs, since compress is empty or one of the two kinds.
    if (o.compress == "flate") doc.SetCompression(sarvane::pdf::doc::ckFlate, sarvane::pdf::kDefaultLevelIndex);
    if (o.compress == "rle") doc.SetCompression(sarvane::pdf::doc::ckRunLength, sarvane::pdf::kDefaultLevelIndex);

    doc.SaveDocument(o.output, Document::naKeep);
    // The output is complete and closed. Releasing the document object by
    // object would take about as long as writing it, and the process ends
    // here anyway.
    std::cout.flush();
    std::cerr.flush();
    // _Exit skips destructors and atexit handlers and does not flush the standard streams, hence
    // the flushes by hand just before it; status 0 reports success.
    std::_Exit(0);
  } catch (const UsageError& e) {
    // Qualified to reach the reporting function rather than the local exception class of the same
    // name. It returns kUsageErrorStatus.
    return sarvane::cli::UsageError("rewrite", e.what());
  } catch (const std::exception& e) {
    std::cerr << "sarvane-cli rewrite: " << e.what() << "\n";
    return 1;
  }
}
