// The question before a save and the save dialog's name rule.
#include "document/SavePlan.h"

#include "platform/MessageService.h"
#include "platform/Sjis.h"

#include <cstdio>

namespace fs = std::filesystem;

namespace {

// Decides what a window asks before a save and where the save then goes, from its arguments alone:
// no state is kept and nothing is written. SaveQuestion and SaveTargetFor branch on the same save
// kind, open mode and modified flag, so a change to one usually needs the matching change in the
// other.
std::string VersionText(const TDocVersion& v) {
  char numbers[48];
  std::snprintf(numbers, sizeof numbers, "%d.%d.%d", v.Major, v.Minor, v.Release);
  return std::string("当データは、ファイルバージョン ") + numbers + " で作成されています。";
}

}  // namespace

// 2.0.1, the default of TDocVersion, gives false; 2.0.2 gives true unless the document is new.
bool IsOldVersion(TOpenMode openMode, const TDocVersion& v) {
  return openMode != TOpenMode::NewDocument && v.Major == 2 && v.Minor == 0 && v.Release > 1;
}

std::optional<TSaveQuestion> SaveQuestion(TSaveKind kind, TOpenMode openMode, bool modified, const TDocVersion& version,
                                          const std::string& caption, bool mayCancel) {
  const bool old = IsOldVersion(openMode, version);
  const std::string lost = "当プログラムのバージョンでは追加情報が失われる場合があります。\r\n\r\n";
  if (kind != skClose) {
    // The modified flag plays no part outside a close: only the version can raise a question here.
    if (!old) return std::nullopt;
    return TSaveQuestion{VersionText(version) + "\r\n\r\n" + lost + "このままデータを保存しますか？", 3,
                         vela::mbYes | vela::mbNo};
  }
  // An unmodified document closes without a question, whatever its version.
  if (!modified) return std::nullopt;
  const char* head = openMode == TOpenMode::ReopenedFolder ? "データが変更されています。名前を付けて保存しますか？\r\n\r\n"
                     : openMode == TOpenMode::NewDocument  ? "データが変更されています。新規保存しますか？\r\n\r\n"
                                                             "保存しない場合ファイルは作成されません。\r\n\r\n"
                                                           : "データが変更されています。上書保存しますか？\r\n\r\n";
  const unsigned buttons = vela::mbYes | vela::mbNo | (mayCancel ? vela::mbCancel : 0u);
  return TSaveQuestion{std::string(head) + (old ? lost : std::string()) + "[" + caption + "]", 3, buttons};
}

TSaveTarget SaveTargetFor(TSaveKind kind, TOpenMode openMode, bool modified, bool oldVersion, int answer) {
  if (kind != skClose) {
    // Any answer but Yes ends the save, mrNone included.
    if (oldVersion && answer != vela::mrYes) return TSaveTarget::Stop;
    if (kind == skSaveAs || openMode == TOpenMode::ReopenedFolder) return TSaveTarget::Dialog;
    return TSaveTarget::Caption;
  }
  if (!modified) return TSaveTarget::None;
  if (answer == vela::mrYes)
    return openMode == TOpenMode::ReopenedFolder ? TSaveTarget::DialogUntilChosen : TSaveTarget::Caption;
  if (answer == vela::mrNo) return TSaveTarget::None;
  // Cancel, or a question left unanswered, must not pass for No, which would drop the changes.
  return TSaveTarget::Stop;
}

fs::path SaveDialogStartName(const fs::path& current) {
  std::string ext = current.extension().string();
  for (char& c : ext)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // A name ending in ".vlq" is kept with its own lower case; only the comparison uses capitals.
  return ext == ".VLQ" ? current : fs::path();
}

fs::path WithVlqExtension(const fs::path& chosen) {
  fs::path out = chosen;
  // "plan.txt" and "plan" both become "plan.VLQ".
  out.replace_extension(".VLQ");
  return out;
}
