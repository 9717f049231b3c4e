/*
 * Runs the clipboard code against the real Qt clipboard, from format registration through streams
 * up to the controller that remembers where a copy came from. Data goes out through a
 * TClipboardOpen, whose scope the tests end before they look at the result, and comes back through
 * a stream or GetClipboardData. Text is code page 932 inside the program and Unicode on the
 * clipboard, while private formats travel as raw bytes. The controller tests use a FakeSheet as
 * source and count its repaints to see when it is marked or unmarked. The clipboard is shared by
 * the whole process, so a test sets or clears it before relying on its content.
 */
#include "foundation/ClipboardCtrl.h"

#include "ControllerFixtures.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>

#include <memory>

using namespace std::string_literals;
using testsupport::SJ;

namespace {

const char* const kPrivateName = "Vela Private Object";

// Registering again on every call is fine because a known name gives back its existing id.
std::uint32_t PrivateId() { return vela::RegisterClipboardFormat(kPrivateName); }

void EmptyClipboard() { QGuiApplication::clipboard()->clear(); }

// Puts what is given as one content, as a copy does.
void PutContent(const std::string* text, const std::string* privateBytes) {
  vela::TClipboardOpen clip;
  // A null pointer leaves that format out of the content. A failed ASSERT returns from this helper
  // but does not stop the calling test.
  if (text) {
    ASSERT_TRUE(clip.PutData(vela::cfText, *text));
  }
  if (privateBytes) {
    ASSERT_TRUE(clip.PutData(PrivateId(), *privateBytes));
  }
}

TEST(ClipboardFormats, NamesRegisterOnceIgnoringCaseAsTheirOwnMimeType) {
  std::uint32_t id = PrivateId();
  // Registered formats start at 0xC000, so 0xBFFF below is an id that no registration can have
  // returned.
  EXPECT_GE(id, 0xC000u);
  EXPECT_EQ(vela::RegisterClipboardFormat("VELA private object"), id);
  EXPECT_NE(vela::RegisterClipboardFormat("Vela Private Object 2"), id);
  EXPECT_EQ(vela::RegisterClipboardFormat(""), 0u);
  EXPECT_EQ(vela::ClipboardFormatMimeType(id), "application/x-vela-private-object");
  EXPECT_EQ(vela::ClipboardFormatMimeType(vela::cfText), "text/plain");
  EXPECT_EQ(vela::ClipboardFormatMimeType(0), "");
  EXPECT_EQ(vela::ClipboardFormatMimeType(0xBFFF), "");
  // Bytes outside the MIME subtype characters are spelled out, so two names stay apart.
  EXPECT_EQ(vela::ClipboardFormatMimeType(vela::RegisterClipboardFormat(SJ("表/a"))),
            "application/x-_95_5c_2fa");
}

TEST(ClipboardCtrl, AvailableFormatFollowsTheNameAndTheContent) {
  // The expected number is 2 for the private format, 1 for text and 0 for neither. Private data
  // wins over text, but a controller without a format name does not see it: the same content then
  // gives 1, or 0 if there is no text.
  struct Case {
    const char* name;
    bool privateData, text;
    int expected;
  } cases[] = {
      {kPrivateName, true, true, 2}, {kPrivateName, true, false, 2}, {kPrivateName, false, true, 1},
      {kPrivateName, false, false, 0}, {"", true, true, 1},          {"", true, false, 0},
      {"", false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.privateData ? " private" : "") + (c.text ? " text" : ""));
    EmptyClipboard();
    // The s suffix keeps the zero bytes; a plain literal would end at the first of them.
    std::string text = "a\tb", bytes = "\x09\0\0\0"s;
    PutContent(c.text ? &text : nullptr, c.privateData ? &bytes : nullptr);
    TClipboardCtrl ctrl;
    ctrl.SetClipFormatName(c.name);
    EXPECT_EQ(ctrl.FormatId(), *c.name ? PrivateId() : 0u);
    EXPECT_EQ(ctrl.AvailableFormat(), c.expected);
  }
}

TEST(ClipboardCtrl, RenamingToEmptyDropsTheFormat) {
  TClipboardCtrl ctrl;
  ctrl.SetClipFormatName(kPrivateName);
  // Makes sure there is an id to drop, as the check after the renaming would otherwise pass
  // without proving anything.
  ASSERT_NE(ctrl.FormatId(), 0u);
  ctrl.SetClipFormatName("");
  EXPECT_EQ(ctrl.FormatId(), 0u);
  EXPECT_EQ(ctrl.ClipFormatName(), "");
}

TEST(ClipboardText, GoesOutAsUtf8AndComesBackAsShiftJis) {
  EmptyClipboard();
  std::string sjis = SJ("見積\t１,000\r\n合計");
  TClipboardStream text;
  text.WriteString(sjis);
  text.WriteU8(0);  // a copy's text ends with one NUL
  {
    vela::TClipboardOpen clip;
    ASSERT_TRUE(text.CopyToClipboard(clip, vela::cfText));
  }
  // The closing NUL is not part of the text that other programs see, nor of the data read back
  // below.
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "見積\t１,000\r\n合計");
  TClipboardStream back;
  ASSERT_TRUE(back.LoadFromClipboard(vela::cfText));
  EXPECT_EQ(back.Data(), sjis);
  // Loading leaves the position at the start, so the stream can be read straight away.
  EXPECT_EQ(back.Position(), 0);
}

TEST(ClipboardText, LinesOfOtherProgramsEndInCrLf) {
  QGuiApplication::clipboard()->setText("a\tb\nc\r\nd\n");
  // A lone line feed gains a carriage return, while the pair already present after c is not
  // doubled.
  EXPECT_EQ(vela::GetClipboardData(vela::cfText), std::optional<std::string>("a\tb\r\nc\r\nd\r\n"));
}

TEST(ClipboardText, TextOutsideCodePage932IsRefusedNotChanged) {
  // The last four bytes are one emoji in UTF-8, which code page 932 cannot express. The two
  // characters before it could be converted, yet the text is refused as a whole.
  QGuiApplication::clipboard()->setText(QString::fromUtf8("価格 \xF0\x9F\x98\x80"));
  EXPECT_EQ(vela::GetClipboardData(vela::cfText), std::nullopt);
  TClipboardStream stream;
  stream.WriteString("kept");
  // A position in the middle shows that a failed load moves nothing; at the start or the end a
  // reset could go unnoticed.
  stream.Seek(2);
  EXPECT_FALSE(stream.LoadFromClipboard(vela::cfText));
  EXPECT_EQ(stream.Data(), "kept");
  EXPECT_EQ(stream.Position(), 2);

  // Bytes that are no code page 932 text do not go out; the old content stays.
  QGuiApplication::clipboard()->setText("old");
  {
    vela::TClipboardOpen clip;
    EXPECT_FALSE(clip.PutData(vela::cfText, "\x81"));  // a lead byte without its trail byte
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "old");
}

TEST(ClipboardStream, PrivateBytesTravelUnchangedBesideTheText) {
  EmptyClipboard();
  // Zero bytes and FF inside the data would expose any treatment as text, such as stopping at a
  // NUL or converting the character set.
  std::string bytes("\x09\0\0\0\x21\x04\x02\0\0\xff\x0a\0\0\0"s);
  TClipboardStream priv, text;
  priv.WriteString(bytes);
  priv.Seek(3);  // the whole content goes, wherever the position stands
  text.WriteString("x");
  {
    vela::TClipboardOpen clip;
    ASSERT_TRUE(text.CopyToClipboard(clip, vela::cfText));
    ASSERT_TRUE(priv.CopyToClipboard(clip, PrivateId()));
  }
  // Reading through Qt itself checks what is really on the clipboard. A load through the stream
  // alone could hide an error made the same way in both directions.
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(mime->hasFormat("application/x-vela-private-object"));
  EXPECT_EQ(mime->data("application/x-vela-private-object").toStdString(), bytes);
  EXPECT_EQ(mime->text(), "x");

  TClipboardStream back;
  // The old content must be replaced and not appended to.
  back.WriteString("old");
  ASSERT_TRUE(back.LoadFromClipboard(PrivateId()));
  EXPECT_EQ(back.Data(), bytes);
  EXPECT_EQ(back.Position(), 0);
}

TEST(ClipboardStream, NothingPutLeavesTheContent) {
  QGuiApplication::clipboard()->setText("before");
  TClipboardStream empty;
  {
    vela::TClipboardOpen clip;
    EXPECT_FALSE(empty.CopyToClipboard(clip, PrivateId()));
    TClipboardStream some;
    some.WriteString("x");
    // This stream has data, so the refusal is due to the id alone. As neither call puts anything,
    // the earlier text survives the open.
    EXPECT_FALSE(some.CopyToClipboard(clip, 0xBFFF));  // never registered
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
}

TEST(ClipboardStream, AnAbsentOrEmptyFormatLeavesTheStream) {
  QGuiApplication::clipboard()->setText("only text");
  TClipboardStream stream;
  stream.WriteString("abc");
  EXPECT_FALSE(stream.LoadFromClipboard(PrivateId()));
  EXPECT_EQ(stream.Data(), "abc");
  EXPECT_EQ(stream.Position(), 3);

  // The clipboard takes ownership of the object, so it must not be deleted here.
  auto* mime = new QMimeData;
  mime->setData("application/x-vela-private-object", QByteArray());
  QGuiApplication::clipboard()->setMimeData(mime);
  // A format that is present with no bytes counts as absent, and the stream keeps its data.
  EXPECT_FALSE(stream.LoadFromClipboard(PrivateId()));
  EXPECT_EQ(stream.Data(), "abc");
}

TEST(ClipboardCtrl, SourceTakesTheSheetsStateAndMarksIt) {
  FakeSheet sheet;
  sheet.key = 42;
  sheet.gridDrawMode = 1;
  sheet.dataBaseType = 2;
  sheet.rowsPerRecord = 3;
  sheet.layoutView = true;
  QObject form;
  TClipboardCtrl ctrl;
  // The controller copies the sheet's state at this moment. SourceArea takes the value of
  // DataBaseType, and the sheet is asked to repaint once so that its mark appears.
  ctrl.SetSource(cmCut, MakeRect(2, 4, 5, 9), &sheet, &form);
  EXPECT_EQ(ctrl.SourceControl(), &sheet);
  EXPECT_EQ(ctrl.SourceForm(), &form);
  EXPECT_EQ(ctrl.Mode(), cmCut);
  EXPECT_EQ(ctrl.SourceRange(), MakeRect(2, 4, 5, 9));
  EXPECT_EQ(ctrl.SourceKey(), 42);
  EXPECT_EQ(ctrl.SourceGridMode(), 1);
  EXPECT_EQ(ctrl.SourceArea(), 2);
  EXPECT_EQ(ctrl.RowsPerRecord(), 3);
  EXPECT_TRUE(ctrl.LayoutView());
  EXPECT_EQ(sheet.repaints, 1);

  // A new copy from another sheet unmarks the old source first.
  FakeSheet other;
  // Gives the layout list something to lose, since a new source has to start with an empty one.
  ctrl.LayoutList().AddItem(1, 2, 3);
  ctrl.SetSource(cmCopy, MakeRect(1, 1, 1, 1), &other, nullptr);
  EXPECT_EQ(sheet.repaints, 2);
  EXPECT_EQ(other.repaints, 1);
  EXPECT_EQ(ctrl.SourceControl(), &other);
  EXPECT_EQ(ctrl.SourceForm(), nullptr);
  EXPECT_EQ(ctrl.Mode(), cmCopy);
  EXPECT_EQ(ctrl.SourceArea(), -1);
  EXPECT_EQ(ctrl.LayoutList().GetCount(), 0);

  // Without a control only the old source goes.
  ctrl.SetSource(cmCopy, MakeRect(1, 1, 2, 2), nullptr, &form);
  EXPECT_EQ(other.repaints, 2);
  EXPECT_EQ(ctrl.SourceControl(), nullptr);
  EXPECT_EQ(ctrl.SourceForm(), nullptr);
  EXPECT_EQ(ctrl.Mode(), cmNone);
  EXPECT_EQ(ctrl.SourceRange(), MakeRect(-1, -1, -1, -1));
}

TEST(ClipboardCtrl, EndCutModeOnlyForItsSource) {
  FakeSheet source, other;
  TClipboardCtrl ctrl;
  // A sheet that is not the source cannot end the cut. A null control stands for whichever sheet
  // is the source, and the flag decides whether that sheet is repainted.
  struct Case {
    TClipboardSource* control;
    bool repaint;
    int mode, repaints;
  } cases[] = {
      {&other, true, cmCut, 0},
      {&source, false, cmNone, 0},
      {&source, true, cmNone, 1},
      {nullptr, true, cmNone, 1},
  };
  for (const Case& c : cases) {
    // The cut is set up anew in every round, since most cases end it.
    ctrl.SetSource(cmCut, MakeRect(1, 2, 3, 4), &source, nullptr);
    // SetSource has itself repainted the sheet, so the counters are cleared to show EndCutMode's
    // repaints alone.
    source.repaints = other.repaints = 0;
    ctrl.EndCutMode(c.control, c.repaint);
    EXPECT_EQ(ctrl.Mode(), c.mode);
    EXPECT_EQ(source.repaints, c.repaints);
    EXPECT_EQ(other.repaints, 0);
    // The range and state stay for a later plain paste.
    EXPECT_EQ(ctrl.SourceControl(), &source);
    EXPECT_EQ(ctrl.SourceRange(), MakeRect(1, 2, 3, 4));
  }
  // Nothing pending: no repaint.
  source.repaints = 0;
  // The last case has already ended the cut, so this call finds no pending mode.
  ctrl.EndCutMode(nullptr, true);
  EXPECT_EQ(source.repaints, 0);
}

TEST(ClipboardCtrl, ReleaseSheetClearsOnlyItsSource) {
  FakeSheet source, other;
  TClipboardCtrl ctrl;
  ctrl.SetSource(cmCopy, MakeRect(1, 1, 1, 1), &source, nullptr);
  // Releasing a sheet that is not the source must leave the copy usable.
  ctrl.ReleaseSheet(&other, true);
  EXPECT_EQ(ctrl.SourceControl(), &source);
  source.repaints = 0;
  ctrl.ReleaseSheet(&source, true);
  EXPECT_EQ(ctrl.SourceControl(), nullptr);
  EXPECT_EQ(ctrl.Mode(), cmNone);
  EXPECT_EQ(source.repaints, 1);

  ctrl.SetSource(cmCopy, MakeRect(1, 1, 1, 1), &source, nullptr);
  // Null releases the current source, whichever sheet it is.
  ctrl.ReleaseSheet(nullptr, false);
  EXPECT_EQ(ctrl.SourceControl(), nullptr);
}

TEST(ClipboardCtrl, TheCutSourceGoesWithItsSheet) {
  TClipboardCtrl ctrl;
  ctrl.SetClipFormatName(kPrivateName);
  {
    // The end of this scope destroys the sheet, which has to reach the controller by itself: no
    // ReleaseSheet is called.
    FakeSheet source;
    source.key = 7;
    source.dataBaseType = 0;
    ctrl.SetSource(cmCut, MakeRect(1, 1, 4, 4), &source, nullptr);
    ctrl.LayoutList().AddItem(3, 4, 0);
  }
  // A later paste finds no source: the copy came from elsewhere.
  EXPECT_EQ(ctrl.SourceControl(), nullptr);
  EXPECT_EQ(ctrl.Mode(), cmNone);
  EXPECT_EQ(ctrl.SourceKey(), -1);
  EXPECT_EQ(ctrl.SourceArea(), -1);
  EXPECT_EQ(ctrl.SourceRange(), MakeRect(-1, -1, -1, -1));
  EXPECT_EQ(ctrl.LayoutList().GetCount(), 0);
  // The format belongs to the controller and not to the source, so it outlives the sheet.
  EXPECT_EQ(ctrl.FormatId(), PrivateId());
}

TEST(ClipboardCtrl, ASheetMayOutliveItsController) {
  auto source = std::make_unique<FakeSheet>();
  auto gone = std::make_unique<TClipboardCtrl>();
  gone->SetSource(cmCut, MakeRect(2, 2, 2, 2), source.get(), nullptr);
  TClipboardCtrl kept;
  // Two controllers now follow one sheet, so the sheet has to keep track of both and drop the
  // first when that one goes.
  kept.SetSource(cmCopy, MakeRect(1, 1, 1, 1), source.get(), nullptr);
  gone.reset();
  EXPECT_EQ(kept.SourceControl(), source.get());
  // Destroying the sheet now tells the controller still there, and reaches nothing of the one
  // gone (which the sanitizers would report).
  source.reset();
  EXPECT_EQ(kept.SourceControl(), nullptr);
  EXPECT_EQ(kept.Mode(), cmNone);
  EXPECT_EQ(kept.SourceRange(), MakeRect(-1, -1, -1, -1));
}

TEST(ClipboardCtrl, TheSourceFormIsForgottenWhenItCloses) {
  FakeSheet source;
  TClipboardCtrl ctrl;
  auto form = std::make_unique<QObject>();
  ctrl.SetSource(cmCopy, MakeRect(1, 1, 1, 1), &source, form.get());
  // Form and sheet are followed separately: the form's end clears its pointer alone and the copy
  // stays valid.
  form.reset();
  EXPECT_EQ(ctrl.SourceForm(), nullptr);
  EXPECT_EQ(ctrl.SourceControl(), &source);
}

TEST(ClipLayoutList, ItemsInOrderAndNothingOutside) {
  TClipLayoutList list;
  list.AddItem(3, 4, 10);
  // A column of -1 is stored as given and does not make the item invalid.
  list.AddItem(4, -1, 11);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetItem(1)->DataCol, -1);
  EXPECT_EQ(list.GetItem(1)->BandRow, 11);
  // Both one past the end and a negative index give null, so callers can probe without checking
  // the range first.
  EXPECT_EQ(list.GetItem(2), nullptr);
  EXPECT_EQ(list.GetItem(-1), nullptr);
  list.Clear();
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
