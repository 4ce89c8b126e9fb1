#pragma once
// The settings file: window position, security choices, passwords, view-limit
// switches, the allowed address and the output folder, kept between runs.
//
// The file is read once when the main window is created and written once when
// it closes. Its name is the executable's file name with ".ini", in the
// application home (see AppFiles.h). Sections and keys, in file order:
//
//   [Pos]  Top Left
//   [Secu] EN PW PR MD CP AN DA FF AC BT
//   [Pass] Open Owner User           (scrambled in the file)
//   [PDF]  LockDateOn LockURLOn LockURL OutPath
#include <cstdint>
#include <string>
#include <string_view>

#include "app/AppResStrings.h"
#include "pdf/crypt/SecurityHandler.h"

namespace sarvane::app {

// Allowed address of the URL limit until the user types one: none. An
// address of ours would be no page of the user's, and any made-up one would
// lock copies to a site nobody reads them on; a lock with the limit on and
// no address is refused (LockJob::RefusalBeforeLoading).
inline constexpr const char* kDefaultLockURL = "";

// The passwords are XOR-ed with this byte in the file. It hides them from a
// casual look and is no protection. A C0 control byte is used because no
// text of the supported code pages (UTF-8, Shift-JIS, Windows-1252) contains
// 0x1F, 0x15 or 0x12, the only bytes that would turn into NUL, LF or CR and so
// could not be kept on an INI line; every typed password therefore comes
// back unchanged. Printable ASCII stays printable ASCII.
inline constexpr unsigned char kPasswordMask = 0x1F;

// Everything the file holds, with its defaults. Check boxes are bools (any
// non-zero value in the file reads as checked and is written back as 1).
// The passwords here are plain, as typed; they are scrambled only in the file.
struct AppSettings {
  // [Pos] main window position, screen pixels.
  int32_t Top = 0;
  int32_t Left = 0;
  // [Secu] keys EN PW PR MD CP AN DA FF AC BT, in this order.
  bool UseSecurity = false;        // EN: encrypt the copy at all
  bool UseUserPassword = false;    // PW: give the copy a user (open) password
  bool DenyPrinting = false;       // PR
  bool DenyChanging = false;       // MD
  bool DenyCopying = false;        // CP: copying of content
  bool DenyAnnotating = false;     // AN
  bool DenyAssembly = false;       // DA: document assembly
  bool DenyFormFilling = false;    // FF
  bool DenyAccessibility = false;  // AC: extraction for accessibility
  // BT: the encryption choice's item index: 0 = "128bits", 1 = "40bits",
  // 2 = "AES 256bits".
  int32_t EncryptionChoice = 0;
  // [Pass] unlock, owner and user password (解除, オーナ権限, ユーザ).
  std::string Open;
  std::string Owner;
  std::string User;
  // [PDF]
  bool LockDateOn = false;  // 閲覧期限を付ける
  bool LockURLOn = false;   // URL制限をつける
  std::string LockURL = kDefaultLockURL;  // the allowed address
  // The limit date as yyyy/MM/dd (the calendar); not kept in the file.
  std::string LimitDate;
  // Output folder, always ending with "/". Empty only in a default-constructed
  // value; ReadSettings and DefaultSettings fill it.
  std::string OutPath;
};

// The first-run values: all defaults, OutPath = DefaultOutputFolder(),
// which this does not create.
AppSettings DefaultSettings();

// Reads the settings file. A missing file, or a missing or non-numeric key,
// gives that key's default. Integers may be decimal or 0x hexadecimal.
// An OutPath that is missing or names no writable folder becomes
// DefaultOutputFolder(), created for the copies about to go there; an
// existing one is given its trailing "/" so that a file name can be joined
// to it directly.
AppSettings ReadSettings();
AppSettings ReadSettings(const std::string& fileName);
// The same; replacedOutPath receives the file's OutPath when it named a
// folder that is not writable and was replaced, else is cleared.
AppSettings ReadSettings(const std::string& fileName, std::string& replacedOutPath);

// Why a lock with these settings must not run, empty when it may: security
// on without an owner password (every reader would get owner rights), an
// encryption level (BT) outside its three items (it used to mean the
// weakest, RC4 40-bit), or a password the RC4 levels cannot hold. Of all
// keys only BT has a range: the check boxes read any value as on or off.
std::string LockSettingsRefusal(const AppSettings& settings);

// Writes every key in the order above, each as soon as it is set, so that a
// failure leaves the keys before it written and the file whole. When a key
// cannot be written, raises sarvane::Exception "<file> に書き込めません" and
// writes no further key. The file is created with mode 0600.
void WriteSettings(const AppSettings& settings);
void WriteSettings(const std::string& fileName, const AppSettings& settings);

// The file form of a password: each byte XOR kPasswordMask, up to the first
// byte that cannot be stored (a zero byte, or one that would scramble into
// NUL, CR or LF; typed text never holds one). The stored text has the length
// of what it keeps.
std::string ScramblePassword(std::string_view text);
// The same XOR back, up to the first byte that would unscramble to zero.
// UnscramblePassword(ScramblePassword(p)) == p for every password without
// the bytes 0x00, 0x12, 0x15, 0x1F.
std::string UnscramblePassword(std::string_view stored);

// The encryption level a BT value stands for: 0 RC4 128-bit, 2 AES-256, any
// other value RC4 40-bit (what every value but 0 meant before AES came).
sarvane::pdf::EncryptionLevel EncryptionLevelOf(int32_t bt);
// The encryption item a BT value selects: -1 none (below 0); past the items
// the 40-bit one, as before the third item was added.
int32_t RadioGroupIndexOf(int32_t bt);

}  // namespace sarvane::app
