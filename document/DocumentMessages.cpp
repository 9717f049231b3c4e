// The texts of the document's questions and messages, as the user has always seen them.
#include "document/DocumentHost.h"

#include "foundation/FileHelpers.h"
#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <cstdio>

namespace {

// Builds the UTF-8 head naming the file version, then a blank line and second. The fixed text
// takes 79 bytes with its two dots and three ints at most 33, so 160 bytes hold any version; a
// longer head would be cut by snprintf, perhaps inside a character.
std::string VersionText(int major, int minor, int release, const char* second) {
  char head[160];
  std::snprintf(head, sizeof head, "当データは、ファイルバージョン %d.%d.%d で作成されています。", major, minor, release);
  return std::string(head) + "\r\n\r\n" + second;
}

}  // namespace

TDocNotice DocNotice(TDocText id, int major, int minor, int release) {
  using namespace vela;
  // Converts to Shift-JIS and leaves Utf8 false, so Ask picks the matching dialog; the texts below
  // must therefore be passed in as UTF-8.
  auto notice = [id](const std::string& utf8, int type, unsigned buttons) {
    return TDocNotice{id, SjisFromUtf8(utf8), type, buttons};
  };
  switch (id) {
    case TDocText::DataDamaged:
      return notice("データファイルに異常があります。\r\n\r\n当データはロードできません。", mtError, mbOK);
    case TDocText::ConvertFirst:
      return notice(VersionText(major, minor, release, "データコンバート処理を行ってください。"), mtError, mbOK);
    case TDocText::ProgramTooOld:
      return notice(VersionText(major, minor, release,
                                "このプログラムではロードできません。\r\n\r\nプログラムのバージョンアップを行ってください。"),
                    mtError, mbOK);
    case TDocText::AdditionsMayBeLost:
      return notice(VersionText(major, minor, release,
                                "当プログラムのバージョンでは追加情報が失われる場合があります。\r\n\r\nこのままデータをロードしますか？"),
                    mtConfirmation, mbYes | mbNo);
    case TDocText::ForeignProgram:
      return notice("データファイルは当アプリケーション以外で作成されています。\r\n\r\n全データの再計算を行いますか？",
                    mtConfirmation, mbYes | mbNo);
    // Both show the same sentence; only the notice's Id tells them apart.
    case TDocText::TablesNotReopened:
    case TDocText::RecordIdsSpent:
      return notice("データファイルに異常があります。", mtError, mbOK);
    case TDocText::SideFilesNotSaved:
      return notice("ファイルを保存できません。ディスクを確認してください。", mtError, mbOK);
    // This case and the two after it yield UTF-8 notices, built here with an empty folder, table
    // or level.
    case TDocText::LevelsNotWritten:
      return WriteFailureNotice({});
    case TDocText::TableDamaged:
      return DamagedTableNotice({}, "");
    case TDocText::LevelNotSaved:
      return LevelNotSavedNotice("", "");
  }
  // Reached only by a value outside the enumerators, since each of them returns above.
  return notice("", mtError, mbOK);
}

// Stays in UTF-8, because a folder's path may hold characters that Shift-JIS cannot express.
TDocNotice WriteFailureNotice(const std::filesystem::path& workFolder) {
  const std::string text =
      "作業フォルダのディスクにデータを書き込めません。ディスクの空き容量を確認してください。\r\n\r\n[" +
      workFolder.string() +
      "]\r\n\r\n入力したデータは画面に残っています。ディスクに書き込めるようになると書き込まれます。";
  return TDocNotice{TDocText::LevelsNotWritten, text, vela::mtError, vela::mbOK, true};
}

// Ends as a full sentence, so callers can append their own text directly.
std::string DamagedTableText(const std::string& table) {
  return table.empty() ? "データファイルに異常があります。" : "データファイル「" + table + "」に異常があります。";
}

TDocNotice DamagedTableNotice(const std::filesystem::path& workFolder, const std::string& table) {
  const std::string text = "作業フォルダの" + DamagedTableText(table) + "入力したデータを書き込めません。\r\n\r\n[" +
                           workFolder.string() + "]";
  return TDocNotice{TDocText::TableDamaged, text, vela::mtError, vela::mbOK, true};
}

// With "MITDATA.DB" the damage sentence and a blank line come first; with an empty name the text
// starts at the level.
TDocNotice LevelNotSavedNotice(const std::string& level, const std::string& damagedTable) {
  // A damaged table is named: the disk is not at fault, and room on it writes nothing.
  const std::string text = (damagedTable.empty() ? std::string() : DamagedTableText(damagedTable) + "\r\n\r\n") + "「" +
                           level + "」のデータを書き込めません。\r\n\r\n保存を中止しました。";
  return TDocNotice{TDocText::LevelNotSaved, text, vela::mtError, vela::mbOK, true};
}

// The flag must match the encoding of Text, or the dialog shows garbled characters.
int TDocumentHost::Ask(const TDocNotice& notice) {
  if (notice.Utf8) return ShowMessageDialogUtf8(notice.Text, notice.DialogType, notice.Buttons);
  return ShowMessageDialog(notice.Text, notice.DialogType, notice.Buttons);
}
