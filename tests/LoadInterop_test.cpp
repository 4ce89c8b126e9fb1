// Loading files that qpdf wrote: plain, with object streams, linearized, and
// encrypted in every way qpdf can; page counts and permissions are compared
// with what qpdf itself reports for the same file and password.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "pdf/crypt/SecurityHandler.h"
#include "pdf/document/Document.h"
#include "testing/DocumentTestSupport.h"
#include "tests/InteropSupport.h"

namespace sarvane::pdf::doc {
namespace {

namespace fs = std::filesystem;
using testutil::PdfBuilder;
using namespace sarvane::interop;

// Four pages of different sizes, one with a crop box, an information
// dictionary and a content stream each.
std::string SourceDocument() {
  // Object 3 has no MediaBox of its own, so its size comes from the 595 by 842 box on the page
  // tree node 2; each of the other pages overrides a box or adds a rotation, so the loader's
  // inheritance and box choice are both tested.
  PdfBuilder b;
  b.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /PageLayout /OneColumn >>");
  b.AddObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 /MediaBox [0 0 595 842] >>");
  b.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 10 0 R >>");
  b.AddObject(4, "<< /Type /Page /Parent 2 0 R /Contents 11 0 R /MediaBox [0 0 612 792] >>");
  b.AddObject(5, "<< /Type /Page /Parent 2 0 R /Contents 12 0 R /CropBox [10 20 310 420] >>");
  b.AddObject(6, "<< /Type /Page /Parent 2 0 R /Contents 13 0 R /MediaBox [0 0 842 595] /Rotate 90 >>");
  // Objects 10 to 13 are the four content streams, one per page, matching the /Contents references
  // above.
  for (int i = 0; i < 4; ++i) b.AddStream(10 + i, "", "BT /F1 12 Tf 72 72 Td (page " + std::to_string(i + 1) + ") Tj ET");
  // The title escapes its parentheses, and the author is a UTF-16 hex string with a byte-order
  // mark; both must come back decoded, even from an encrypted copy.
  b.AddObject(20, "<< /Title (Interop \\(four\\) pages) /Producer (handmade) /Author <FEFF00C40042> >>");
  // The /ID array gives the encrypting runs of qpdf a first file identifier to build their keys
  // from.
  b.FinishTable("/Size 21 /Root 1 0 R /Info 20 0 R /ID [<0123456789ABCDEF0123456789ABCDEF> <0123456789ABCDEF0123456789ABCDEF>]");
  return b.Data();
}

class LoadInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP in SetUp skips the test body as well, so no test below runs without qpdf on the
    // PATH.
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf is not installed";
    source_ = dir_.Dir() + "source.pdf";
    // The temporary stream is flushed and closed at the end of this statement, before any test
    // hands the file to qpdf.
    std::ofstream(source_, std::ios::binary) << SourceDocument();
  }
  // qpdf with args from the source into name; returns the path.
  std::string Make(const std::string& name, const std::string& args) {
    const std::string out = dir_.Dir() + name;
    // --allow-weak-crypto lets qpdf write the RC4 files the cases ask for. An empty args string
    // gives a plain rewrite of the source.
    const CommandRun r = RunCommand("qpdf --allow-weak-crypto " + args + " " + Quote(source_) + " " + Quote(out));
    // 3 is qpdf's "succeeded with warnings".
    EXPECT_TRUE(r.status == 0 || r.status == 3) << args << "\n" << r.out;
    // The path is returned even when qpdf failed: EXPECT_TRUE only records the failure, so the
    // load that follows fails too.
    return out;
  }

  // Every output goes into this one folder, and Make writes to the path it is given, so a later
  // call with the same name replaces the earlier file.
  TempFolder dir_{"sarvane-load"};
  std::string source_;
};

TEST_F(LoadInterop, QpdfVariantsLoadAsQpdfReadsThem) {
  struct Case {
    const char* name;
    std::string args;
    std::string password;
    // Whether the password opens the file with owner rights; an unencrypted file is expected to
    // report owner rights too.
    bool owner;
    const char* level;  // nullptr for a plain file
  };
  // qpdf's --encrypt takes the user password, the owner password and the key length, and its
  // options end at "--".
  const std::string u = "--encrypt usr own";
  const Case cases[] = {
      {"plain", "", "", true, nullptr},
      {"object streams", "--object-streams=generate", "", true, nullptr},
      {"linearized", "--linearize", "", true, nullptr},
      {"RC4-40 user", u + " 40 --print=n --modify=n --", "usr", false, "40"},
      {"RC4-40 owner", u + " 40 --print=n --modify=n --", "own", true, "40"},
      {"RC4-40 empty user password", "--encrypt '' own 40 --extract=n --",
       "", false, "40"},
      {"RC4-128 user", u + " 128 --use-aes=n --print=low --extract=n --assemble=n --", "usr", false, "128"},
      {"RC4-128 owner", u + " 128 --use-aes=n --print=low --extract=n --assemble=n --", "own", true, "128"},
      {"RC4-128 object streams user",
       "--object-streams=generate " + u + " 128 --use-aes=n --form=n --annotate=n --modify-other=n --", "usr",
       false, "128"},
      {"RC4-128 object streams owner", "--object-streams=generate " + u + " 128 --use-aes=n --", "own", true,
       "128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case writes variant.pdf again, replacing the previous case's file.
    const std::string file = Make("variant.pdf", c.args);
    Document doc;
    int asked = 0;
    // On the first call tries is 0 and the case's password is given. A second call stops the loop,
    // so a wrong password cannot go on being retried.
    doc.OnPassword = [&](std::string& pw, bool& cont, int tries) {
      ++asked;
      if (tries > 0) cont = false;
      pw = c.password;
    };
    std::vector<std::string> warnings;
    doc.OnWarning = [&](const sarvane::pdf::Warning& w) { warnings.push_back(w.Message); };
    ASSERT_TRUE(doc.LoadDocument(file));
    // Each encrypted case asks for a password exactly once, including the 40-bit file whose user
    // password is empty; unencrypted files never ask.
    EXPECT_EQ(asked, c.level ? 1 : 0);
    // gtest streams the message only when the check fails, so front() is reached only when
    // warnings is not empty.
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    // Quote of an empty password still gives qpdf an explicit empty password, which opens the
    // files that have no user password.
    const CommandRun pages = RunCommand("qpdf --show-npages --password=" + Quote(c.password) + " " + Quote(file));
    EXPECT_EQ(doc.PageCount(), std::atoi(pages.out.c_str()));
    EXPECT_EQ(doc.PageCount(), 4);
    // The third page reports its crop box, 310 - 10 by 420 - 20, which is 300 by 400. The fourth
    // page is 842 by 595 as written, so its /Rotate 90 does not swap the size.
    const double sizes[4][2] = {{595, 842}, {612, 792}, {300, 400}, {842, 595}};
    for (int p = 1; p <= doc.PageCount(); ++p) {
      double w = 0, h = 0;
      PageSize(doc, p, muPoints, w, h);
      EXPECT_DOUBLE_EQ(w, sizes[p - 1][0]) << p;
      EXPECT_DOUBLE_EQ(h, sizes[p - 1][1]) << p;
    }
    // Strings arrive decrypted: literal, escaped and UTF-16 alike.
    EXPECT_EQ(doc.DocumentInfo().Title(), u"Interop (four) pages");
    EXPECT_EQ(doc.DocumentInfo().Author(), u"\u00C4B");
    EXPECT_EQ(doc.PageLayout(), plOneColumn);

    EXPECT_EQ(doc.IsEncrypted(), c.level != nullptr);
    EXPECT_EQ(doc.IsOwner(), c.owner);
    if (!c.level) continue;
    // Both sides are strings, so a level other than 40-bit is reported as "128".
    EXPECT_EQ(doc.Encryption().Level() == sarvane::pdf::el40bit ? "40" : "128", std::string(c.level));
    const auto held = doc.Encryption().UserPermissions();
    const auto reported = QpdfPermissions(file, c.password);
    ASSERT_FALSE(reported.empty());
    for (const auto& [permission, allowed] : reported) {
      // A 40-bit file has no bits for the extended permissions: they stay granted.
      if (std::string(c.level) == "40" &&
          (permission == sarvane::pdf::AllowHighResPrint || permission == sarvane::pdf::AllowFormFill ||
           permission == sarvane::pdf::AllowAccessibility || permission == sarvane::pdf::AllowDocAssembly)) {
        // In these cases qpdf's view of those four permissions is not compared.
        EXPECT_TRUE(held.Contains(permission)) << int(permission);
        continue;
      }
      // An owner holds every permission; a user holds just those qpdf reports as allowed.
      EXPECT_EQ(held.Contains(permission), c.owner || allowed) << int(permission);
    }
    const CommandRun shown = RunCommand("qpdf --show-encryption --password=" + Quote(c.password) + " " + Quote(file));
    // qpdf is asked in turn whether the same password counts as the owner's, so the case's owner
    // flag is checked against both readers.
    EXPECT_EQ(shown.out.find("Supplied password is owner password") != std::string::npos, c.owner) << shown.out;
  }
}

TEST_F(LoadInterop, WrongPasswordsAreRefusedWithoutException) {
  // Only the owner and user passwords open this file, so "nope" fails on every try.
  const std::string file = Make("r128.pdf", "--encrypt usr own 128 --use-aes=n --");
  Document doc;
  std::vector<int> tries;
  doc.OnPassword = [&](std::string& pw, bool& cont, int t) {
    tries.push_back(t);
    pw = "nope";
    // Setting cont to false on the third try ends the loop. The exact sequence 0, 1, 2 expected
    // below shows how often the loader asks and that it stops when told.
    if (t == 2) cont = false;
  };
  // A refused password is reported through the return value. Any exception would fail the test, so
  // this also shows that the loader did not throw.
  EXPECT_FALSE(doc.LoadDocument(file));
  EXPECT_FALSE(doc.IsLoaded());
  EXPECT_EQ(tries, (std::vector<int>{0, 1, 2}));
}

TEST_F(LoadInterop, CliInfoReportsTheFileAndExitCodes) {
  const std::string cli = CliPath();
  if (!fs::exists(cli)) GTEST_SKIP() << "sarvane-cli is not built";
  // --print=none is expected as P -2056 in the owner case below, and as the missing AllowPrint key
  // at the end.
  const std::string file =
      Make("cli.pdf", "--encrypt usr own 128 --use-aes=n --print=none --");
  struct Case {
    std::string args;
    int status;
    std::vector<std::string> contains;
  };
  // Exit status 0 is success, 1 is a file that cannot be found, and 2 is a password that is wrong
  // or missing. The missing-password case checks only the status.
  const Case cases[] = {
      {"info --password usr " + Quote(file), 0,
       {"\"version\":\"1.", "\"pages\":4,", "\"encrypted\":true", "\"owner\":false", "\"level\":\"128\"",
        "\"Title\":\"Interop (four) pages\"", "\"Author\":\"\xC3\x84" "B\"", "\"page_layout\":\"plOneColumn\"",
        "[209.9", "\"warnings\":[]"}},
      {"info --password own " + Quote(file), 0, {"\"owner\":true", "\"p\":-2056,"}},
      {"info --password bad " + Quote(file), 2, {"refused"}},
      {"info " + Quote(file), 2, {}},
      {"info " + Quote(dir_.Dir() + "absent.pdf"), 1, {"File Not Found"}},
      {"info " + Quote(source_), 0, {"\"encrypted\":false", "\"level\":null", "\"AllowHighResPrint\""}},
      {"info --help", 0, {"page_sizes_mm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CommandRun r = RunCommand(Quote(cli) + " " + c.args);
    EXPECT_EQ(r.status, c.status) << r.out;
    for (const std::string& text : c.contains) EXPECT_NE(r.out.find(text), std::string::npos) << text << "\n" << r.out;
  }
  // The file withholds printing, whichever password opened it.
  for (const char* password : {"usr", "own"}) {
    const CommandRun run = RunCommand(Quote(cli) + " info --password " + password + " " + Quote(file));
    EXPECT_EQ(run.out.find("\"AllowPrint\""), std::string::npos) << run.out;
  }
}

// A file of more than 2 GiB: offsets past int32's range in the table and in
// a cross-reference stream. A PDF may hold NUL bytes as white space, so the
// middle of the file is a hole of them, which costs no disk. The whole file
// is still read into memory (2 GiB while the test runs). The copy is written
// from the objects, not the white space between them, so it is small.
TEST_F(LoadInterop, FilesPastTwoGibibytesOpenAndLock) {
  // kFar is 2^31 + 2^20 = 2,148,532,224, which is 1 MiB past INT32_MAX (2,147,483,647). Everything
  // in the tail sits at or beyond it.
  constexpr int64_t kFar = (int64_t{1} << 31) + (int64_t{1} << 20);
  const std::string stream1 = "BT /F1 18 Tf 72 720 Td (page one near) Tj ET";
  const std::string stream2 = "BT /F1 18 Tf 72 720 Td (page two far) Tj ET";
  // The same document is built twice: once with a classic cross-reference table and once with a
  // cross-reference stream, since each stores offsets differently.
  for (const bool xrefStream : {false, true}) {
    SCOPED_TRACE(xrefStream ? "cross-reference stream" : "cross-reference table");
    std::map<int, int64_t> offsets;
    // The second line is the usual comment of high bytes that marks a PDF as binary.
    std::string head = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n", tail;
    // Each object's offset is its part's base plus the part's length before it is appended; head
    // is written at 0 and tail at kFar.
    auto add = [&offsets](std::string& part, int64_t base, int n, const std::string& body) {
      offsets[n] = base + static_cast<int64_t>(part.size());
      part += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    };
    add(head, 0, 1, "<< /Type /Catalog /Pages 2 0 R >>");
    add(head, 0, 2, "<< /Type /Pages /Kids [ 3 0 R 5 0 R ] /Count 2 /MediaBox [ 0 0 595 842 ] >>");
    add(head, 0, 3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 7 0 R >> >> >>");
    add(head, 0, 4, "<< /Length " + std::to_string(stream1.size()) + " >>\nstream\n" + stream1 + "\nendstream");
    add(head, 0, 7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Pages and streams 5 and 6 are placed far into the file, while the font 7 that both pages use
    // stays in the head.
    add(tail, kFar, 5, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>");
    add(tail, kFar, 6, "<< /Length " + std::to_string(stream2.size()) + " >>\nstream\n" + stream2 + "\nendstream");
    // The cross-reference section follows the tail's objects, so its offset is also past the int32
    // range.
    const int64_t xref = kFar + static_cast<int64_t>(tail.size());
    if (xrefStream) {
      // Entries of 1 + 5 + 2 bytes: type, offset, generation.
      std::string entries;
      // field2 is written big-endian in 5 bytes, shifts 32 down to 0, which holds offsets up to
      // 2^40. The generation is written in 2 bytes.
      auto entry = [&entries](int type, int64_t field2, int field3) {
        entries += static_cast<char>(type);
        for (int shift = 32; shift >= 0; shift -= 8) entries += static_cast<char>((field2 >> shift) & 0xFF);
        entries += static_cast<char>((field3 >> 8) & 0xFF);
        entries += static_cast<char>(field3 & 0xFF);
      };
      // The stream lists itself as object 8, so its offset must be known before the entries are
      // built.
      offsets[8] = xref;
      // Object 0 is the head of the free list, with generation 65535.
      entry(0, 0, 0xFFFF);
      // offsets.at throws if an object number between 1 and 8 were never added, so a gap in the
      // numbering is caught here.
      for (int n = 1; n <= 8; ++n) entry(1, offsets.at(n), 0);
      // /Size 9 covers objects 0 to 8, and /W [ 1 5 2 ] matches the entry layout built above.
      tail += "8 0 obj\n<< /Type /XRef /Size 9 /W [ 1 5 2 ] /Root 1 0 R /Length " + std::to_string(entries.size()) +
              " >>\nstream\n" + entries + "\nendstream\nendobj\n";
    } else {
      // The subsection "0 8" lists objects 0 to 7; there is no object 8 in this variant.
      tail += "xref\n0 8\n" + PdfBuilder::Entry(-1, 65535);
      for (int n = 1; n <= 7; ++n) tail += PdfBuilder::Entry(offsets.at(n), 0);
      tail += "trailer\n<< /Size 8 /Root 1 0 R >>\n";
    }
    tail += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    // Without this guard a change to kFar or to the layout could leave the test passing without
    // any offset past the int32 range.
    ASSERT_GT(offsets.at(5), int64_t{INT32_MAX});

    const std::string big = dir_.Dir() + (xrefStream ? "big-stream.pdf" : "big-table.pdf");
    {
      const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ASSERT_GE(fd, 0);
      // pwrite at offset kFar leaves the bytes between head and tail unwritten, and a read returns
      // them as NUL. Each write must be complete, or the offsets in the tables are wrong.
      const bool written = ::pwrite(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
                           ::pwrite(fd, tail.data(), tail.size(), kFar) == static_cast<ssize_t>(tail.size());
      ::close(fd);
      ASSERT_TRUE(written);
    }
    // qpdf --check is a second reader confirming the built file is well-formed before the code
    // under test reads it.
    const CommandRun check = RunCommand("qpdf --check " + Quote(big));
    ASSERT_EQ(check.status, 0) << check.out;

    {
      Document doc;
      std::vector<std::string> warnings;
      doc.OnWarning = [&warnings](const sarvane::pdf::Warning& w) { warnings.push_back(w.Message); };
      ASSERT_TRUE(doc.LoadDocument(big));
      // Not repaired means the offsets were taken as written rather than found by a rebuild of the
      // cross-reference.
      EXPECT_FALSE(doc.IsRepaired());
      EXPECT_TRUE(warnings.empty()) << warnings.front();
      EXPECT_EQ(doc.PageCount(), 2);
      doc.Encryption().SetEnabled(true);
      doc.Encryption().SetLevel(sarvane::pdf::el128bit);
      doc.Encryption().SetOwnerPassword("o");
      doc.Encryption().SetUserPassword("u");
      const std::string copy = dir_.Dir() + "copy.pdf";
      doc.SaveDocument(copy, Document::naKeep);
      // 16u << 10 is 16,384 bytes, so the saved copy has not carried the gap of NUL bytes.
      EXPECT_LT(fs::file_size(copy), 16u << 10);
      const CommandRun copyCheck = RunCommand("qpdf --check --password=u " + Quote(copy));
      EXPECT_EQ(copyCheck.status, 0) << copyCheck.out;
      // The -upw option gives the user password. Both texts must be present, the far page's text
      // included, which shows the far objects were read and encrypted correctly.
      const CommandRun text = RunCommand("pdftotext -upw u " + Quote(copy) + " -", CapturedStderr::Discard);
      EXPECT_NE(text.out.find("page one near"), std::string::npos) << text.out;
      EXPECT_NE(text.out.find("page two far"), std::string::npos) << text.out;
    }

    // The copy is removed so that both variants write copy.pdf afresh.
    fs::remove(dir_.Dir() + "copy.pdf");
    // The lock job end to end (once: it reads either kind the same way).
    if (!xrefStream) {
      // The table variant's 2 GiB file is removed before the loop goes on to the stream variant.
      fs::remove(big);
      continue;
    }
    const std::string out = dir_.Dir() + "locked";
    fs::create_directories(out);
    fs::create_directories(dir_.Dir() + "home");
    // SARVANE_HOME is set for this child command only, and points it at a folder of the test's
    // own.
    const CommandRun lock = RunCommand("SARVANE_HOME=" + Quote(dir_.Dir() + "home") + " " + Quote(CliPath()) +
                                        " lock --owner o --out " + Quote(out) + " " + Quote(big));
    EXPECT_EQ(lock.status, 0) << lock.out;
    // The locked copy keeps the input's file name inside the output folder.
    const std::string locked = out + "/" + fs::path(big).filename().string();
    const CommandRun lockedText = RunCommand("pdftotext -opw o " + Quote(locked) + " -", CapturedStderr::Discard);
    EXPECT_NE(lockedText.out.find("page two far"), std::string::npos) << lockedText.out;
    fs::remove(big);
  }
}

}  // namespace
}  // namespace sarvane::pdf::doc
