#pragma once
// Message texts of the locking tool, filled with Format().

namespace sarvane::app {

// The maker, shown on the About tab. There is no public site or mail
// address to point to, so the tab names the maker and links nowhere.
inline constexpr char kMakerName[] = "Sarvane Project";
// Where this copy keeps its settings, on the About tab.
inline constexpr char kSSettingsFileAt[] = "設定ファイル: %s";

inline constexpr char kSCannotWriteFile[] = "%s に書き込めません";

// The lock job's status line: the input's file name followed by one of these.
inline constexpr char kSProcessStart[] = "の処理開始";
inline constexpr char kSReadDone[] = "の読み込み完了";
inline constexpr char kSReadError[] = "の読み込みエラー";
inline constexpr char kSWriteStart[] = "の書き込み開始";
inline constexpr char kSJobDone[] = "の処理完了";
inline constexpr char kSJobFailed[] = "の処理異常";
// A step the user stopped (the cancel button, or a declined password).
inline constexpr char kSReadCancelled[] = "の読み込み中止";
inline constexpr char kSJobCancelled[] = "の処理中止";
// What the progress display names the running stage by.
inline constexpr char kSStageReading[] = "読み込み";
inline constexpr char kSStageLimiting[] = "閲覧制限";
inline constexpr char kSStageWriting[] = "書き込み";
// A message box after a step whose input the library had to repair (or
// found fault with) but read in full: this heading, then the library's own
// words; more than one warning shows the first and how many followed.
inline constexpr char kSInputRepaired[] = "%s は壊れていたため、修復して読み込みました。";
inline constexpr char kSMoreWarnings[] = "(ほかに警告 %d 件)";
// The lock job's error message boxes.
inline constexpr char kSWrongPassword[] = "パスワードが違います";
inline constexpr char kSUserRightsOnly[] = "ユーザ権限で開いたものは変更できません";
// Why a lock job failed, shown after its status line: the path and the
// system's own error text.
inline constexpr char kSCannotWriteFileBecause[] = "%s に書き込めません (%s)";
inline constexpr char kSOutputIsInput[] = "出力ファイル %s は入力ファイルそのものです";
inline constexpr char kSInputChanged[] = "%s は選択の後で変更されました。もう一度選択してからロックしてください";
inline constexpr char kSOutputInWorkFolder[] = "出力フォルダ %s は作業フォルダの中にあります";
// Settings a lock refuses before it reads the input (a message box in the
// window; the command line checks its options itself).
inline constexpr char kSNoOwnerPassword[] =
    "セキュリティ使用ではオーナ権限のパスワードが必要です。空のままでは、だれでもオーナ権限で開けて制限が働きません";
inline constexpr char kSSettingOutOfRange[] = "設定 %s=%d は範囲外です (%s)";
inline constexpr char kSLevelRange[] = "0: 128bits、1: 40bits、2: AES 256bits";
inline constexpr char kSPasswordNotLatin[] =
    "%s のパスワードに 128bits と 40bits で使えない文字があります (使えるのはラテン文字だけです)。AES 256bits を選んでください";
inline constexpr char kSOwnerPasswordName[] = "オーナ権限";
inline constexpr char kSUserPasswordName[] = "ユーザ権限";
// The input is not a file the job can read.
inline constexpr char kSInputIsFolder[] = "%s はフォルダです。PDF ファイルを選んでください";
inline constexpr char kSInputNotFile[] = "%s は通常のファイルではありません";
inline constexpr char kSInputNotPdf[] =
    "%s は PDF ファイルではありません。PDF ファイルを選んでください。\n\n詳細: 先頭の 1024 バイトに %%PDF- がありません";
// A create press that cannot lock what is selected.
inline constexpr char kSNotLoaded[] = "%s は読み込めていないため、ロックできません。もう一度ファイルを選んでください";
inline constexpr char kSInputMissing[] = "%s が見つかりません。移動または削除されていないか確かめてください";
inline constexpr char kSNothingSelected[] = "ＰＤＦファイルを選んでください";
inline constexpr char kSViewLimitFailed[] = "閲覧制限を付けられませんでした。";
inline constexpr char kSNoLimitURL[] = "URL制限をつけるには、許可するURLを入力してください";
// Asked before a lock whose expiry date has already passed.
inline constexpr char kSExpiryPassed[] =
    "閲覧期限の %s はすでに過ぎています。\nこのまま作成すると、どのビューアでもページが表示されないファイルになります。\n\n作成しますか？";

// The password dialog of an encrypted input.
inline constexpr char kSPasswordTitle[] = "パスワードの入力";
inline constexpr char kSPasswordNeeded[] = "%s はパスワードで保護されています。\n開くためのパスワードを入力してください。";
inline constexpr char kSPasswordWrong[] = "パスワードが違います。\n%s を開くためのパスワードをもう一度入力してください。";
inline constexpr char kSOwnerPasswordNeeded[] =
    "%s はユーザ権限でしか開けないため、保護を変更できません。\nオーナ権限のパスワードを入力してください。";

// A step that ended in an exception: the heading, the sentence for the
// kind of failure, then the library's own words.
inline constexpr char kSCannotRead[] = "%s を読み込めませんでした。";
inline constexpr char kSCannotLock[] = "%s をロックできませんでした。";
inline constexpr char kSDetail[] = "詳細: %s";
inline constexpr char kSFailSyntax[] = "PDF の構文に誤りがあります。";
inline constexpr char kSFailCrossReference[] = "相互参照表が壊れていて、修復もできませんでした。";
inline constexpr char kSFailDamaged[] = "ファイルが壊れていて、修復もできませんでした。";
inline constexpr char kSFailIncomplete[] =
    "ファイルが途中で切れているか書き込み中のため、ページに必要なオブジェクトがありません。";
inline constexpr char kSFailWrongKind[] = "ファイルの構造が PDF の決まりに合っていません。";
inline constexpr char kSFailUnsupported[] = "このファイルは対応していない機能 (フィルタ、版または暗号化の方式) を使っています。";
inline constexpr char kSFailFilter[] = "圧縮されたデータを展開できませんでした。";
inline constexpr char kSFailTooLarge[] = "展開したデータが大きくなりすぎるため、処理を止めました。";
inline constexpr char kSFailFileNotFound[] = "ファイルが見つかりません。移動または削除されていないか確かめてください。";
inline constexpr char kSFailRead[] = "ファイルを読めません。アクセス権を確かめてください。";
inline constexpr char kSFailPassword[] = "パスワードに使えない文字があります。";
inline constexpr char kSFailWrite[] = "ファイルを書き込めません。";
inline constexpr char kSFailSourceChanged[] = "読み込んだ後でファイルが変更されました。もう一度選んでください。";
inline constexpr char kSFailForms[] = "フォームのフィールドを処理できませんでした。";
inline constexpr char kSFailInternal[] = "内部エラーが起きました。";
inline constexpr char kSFailOther[] = "予期しないエラーが起きました。";
// The same for what the library repaired (shown under kSInputRepaired).
inline constexpr char kSRepairCrossReference[] = "相互参照表が使えなかったため、ファイルを調べて作り直しました。";
inline constexpr char kSRepairSyntax[] = "構文の誤りを読み飛ばしました。";
inline constexpr char kSRepairSkipped[] = "読めない部分を読み飛ばしました。";
inline constexpr char kSRepairDamaged[] = "壊れていた部分を直しました。";
// A job that ran out of memory, instead of the library's bare "std::bad_alloc".
inline constexpr char kSOutOfMemory[] = "%s の処理でメモリが足りなくなりました";

// The check of the copy in the output folder before success is reported:
// the message box, then the reason filled in.
inline constexpr char kSOutputCheckFailed[] = "出力ファイル %s が書き込んだものと違います: %s";
inline constexpr char kSCheckUnreadable[] = "%s を読めません (%s)";
inline constexpr char kSCheckSize[] = "大きさが %d バイトで、書き込んだ %d バイトと違います";
inline constexpr char kSCheckHeader[] = "ヘッダが %%PDF-%s ではありません";
inline constexpr char kSCheckFileEnd[] = "ファイルの終わりに trailer、startxref と %%%%EOF がありません";
inline constexpr char kSCheckXRef[] = "startxref の位置に相互参照表がありません";
inline constexpr char kSCheckNotEncrypted[] = "セキュリティ使用なのに暗号化されていません";
inline constexpr char kSCheckEncrypted[] = "セキュリティ使用でないのに暗号化されています";
inline constexpr char kSCheckPageTree[] = "ページツリーを読めません";
inline constexpr char kSCheckPageCount[] = "ページ数が %d で、入力の %d と違います";
inline constexpr char kSCheckTrailer[] = "トレーラが書き込んだものと違います";

// The view limit's refusals.
inline constexpr char kSUnsafeLimitURL[] =
    "許可するURLに引用符、バックスラッシュ、括弧、空白、制御文字、ASCII以外の文字は使えません: %s";
inline constexpr char kSCannotReadTemplate[] = "%s を読み込めません";

}  // namespace sarvane::app
