// The editor's decisions without a window: what closing does, when the
// periodic save runs, opening a stored transcript, the printable text.
#include "test_store_fixture.h"

#include "transcript/EditorSession.h"

#include <QFile>

namespace {

// Tests EditorSession, which makes the editor's decisions and stores its data without a window:
// what closing does, when the periodic save driven by the session's own clock runs, opening stored
// transcripts in modify and ask-again mode, each session's own card photo, and the free rules
// AskAgainCount and PrintableText. Complete builds a record that passes every save check, and the
// cases change one part of it to reach a single rule. SessionTest supplies an EditorContext for a
// given unit and runClock, which starts the session clock and then ticks it once per second of
// interview.
TranscriptRecord Complete() {
    TranscriptRecord r;
    // The single quotes in the name mean every save in these tests also stores a value containing
    // quote characters.
    r.name = "张'三'";
    r.idNumber = "35010219900101123X";
    r.kind = "询问笔录";
    r.times = "1";
    r.text = "询问人：你好？\n被询问人：你好。";
    return r;
}

} // namespace

class SessionTest : public StoreFixture {
protected:
    // The default unit is not a special one; passing another unit lets a test see how
    // IsSpecialUnit changes the session.
    EditorContext context(const char* unit = "青岚市烟草专卖局") {
        return {"admin", "李明", unit, "烟草局笔录", dir.path()};
    }
    // start() has to come before the ticks; the number of ticks stands for the seconds the
    // interview has run.
    void runClock(EditorSession& s, int seconds) {
        s.clock().start();
        for (int i = 0; i < seconds; ++i)
            s.clock().tick();
    }
};

TEST_F(SessionTest, CloseSavesCompleteChangesAndAsksForIncompleteOnes) {
    EditorSession s(db, context());
    const TranscriptRecord opened;
    // markSaved makes the empty record the saved baseline, and each case below is judged against
    // it.
    s.markSaved(opened);
    struct Case {
        const char* name;
        void (*change)(TranscriptRecord&);
        EditorSession::CloseAction expected;
    };
    // An incomplete record that has changed asks before it is discarded, a complete changed record
    // is saved without a question, and an unchanged one simply closes; changing only the place
    // still counts as a change.
    const Case cases[] = {
        {"nothing changed", [](TranscriptRecord&) {}, EditorSession::CloseAction::Close},
        {"text without a name", [](TranscriptRecord& r) { r.text = "询问人：你好？"; },
         EditorSession::CloseAction::AskDiscard},
        {"name with a short ID number",
         [](TranscriptRecord& r) {
             r = Complete();
             // Removing the last character leaves 17 characters, too short for the record to count
             // as complete.
             r.idNumber.chop(1);
         },
         EditorSession::CloseAction::AskDiscard},
        {"complete", [](TranscriptRecord& r) { r = Complete(); },
         EditorSession::CloseAction::SaveSilently},
        {"only a field changed", [](TranscriptRecord& r) { r.place = "询问室"; },
         EditorSession::CloseAction::AskDiscard},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so no case sees another case's change.
        TranscriptRecord r = opened;
        c.change(r);
        EXPECT_EQ(s.closeAction(r), c.expected) << c.name;
    }
    // After a save the same content closes without a question.
    const TranscriptRecord r = Complete();
    // A successful save moves the baseline to r, so closing with r needs nothing; one more line of
    // text makes it changed and complete again.
    ASSERT_TRUE(s.save(r).ok());
    EXPECT_EQ(s.closeAction(r), EditorSession::CloseAction::Close);
    TranscriptRecord more = r;
    more.text += "\n询问人：还有吗？";
    EXPECT_EQ(s.closeAction(more), EditorSession::CloseAction::SaveSilently);
}

TEST_F(SessionTest, ExplicitSaveFixesTheIdAndUpdatesAfterwards) {
    EditorSession s(db, context());
    TranscriptRecord r = Complete();
    SaveResult first = s.save(r);
    ASSERT_TRUE(first.ok());
    // The first explicit save fixes the id as the ID number, an underscore and a timestamp taken
    // from the fixture clock.
    EXPECT_EQ(s.recordId(), "35010219900101123X_20260314092653");
    r.text += "\n补充";
    // The clock moves a minute on, yet the second save keeps the first id and updates the row, so
    // jyx_content still holds one row.
    clock.advance(60);
    SaveResult second = s.save(r);
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second.inserted);
    EXPECT_EQ(s.recordId(), first.recordId);
    EXPECT_EQ(count("select count(*) from jyx_content"), 1);

    // A refused save changes neither the id nor what counts as saved.
    TranscriptRecord noName = r;
    // An empty name is refused with EmptyName, and neither the id nor the saved baseline changes,
    // so r still closes without a question.
    noName.name.clear();
    EXPECT_EQ(s.save(noName).status, SaveResult::Status::EmptyName);
    EXPECT_EQ(s.recordId(), first.recordId);
    EXPECT_EQ(s.closeAction(r), EditorSession::CloseAction::Close);
}

TEST_F(SessionTest, PeriodicSaveRunsOnlyWhenDueAndChanged) {
    EditorSession s(db, context());
    TranscriptRecord r = Complete();
    // One tick short of kPeriodicSaveMinSeconds is not yet due; after the last tick, a hidden
    // window (false) and an open template dialog each still block the save, so none of these three
    // attempts writes a row.
    runClock(s, kPeriodicSaveMinSeconds - 1);
    EXPECT_FALSE(s.periodicSave(r, true)); // 299 seconds of interview
    s.clock().tick();
    EXPECT_FALSE(s.periodicSave(r, false)); // hidden window
    s.templateDialogOpen = true;
    EXPECT_FALSE(s.periodicSave(r, true));
    s.templateDialogOpen = false;
    EXPECT_EQ(count("select count(*) from jyx_content"), 0);

    // Once the save is due, the window is visible and no dialog is open, the first periodic save
    // inserts a row whose id is the user name followed by the clock's epoch seconds, and it writes
    // nothing to jyx_log.
    std::optional<SaveResult> saved = s.periodicSave(r, true);
    ASSERT_TRUE(saved && saved->ok());
    EXPECT_EQ(s.recordId(), "admin" + QString::number(clock.now().toSecsSinceEpoch()));
    EXPECT_EQ(count("select count(*) from jyx_log"), 0);
    // Unchanged content is not saved again; changed text updates the same row, and that counts as
    // saved when closing.
    EXPECT_FALSE(s.periodicSave(r, true)); // nothing new to keep
    r.text += "\n询问人：还有吗？";
    saved = s.periodicSave(r, true);
    ASSERT_TRUE(saved && saved->ok());
    EXPECT_FALSE(saved->inserted);
    EXPECT_EQ(count("select count(*) from jyx_content"), 1);
    EXPECT_EQ(s.closeAction(r), EditorSession::CloseAction::Close);
}

TEST_F(SessionTest, SpecialUnitKeepsPeriodicSavesFromTheParent) {
    // A session for 云溪县河道管理所 does not notify of periodic saves, while the default unit does;
    // IsSpecialUnit accepts 云溪县河道 but not 云溪县 on its own.
    EXPECT_TRUE(EditorSession(db, context()).notifiesPeriodicSave());
    EXPECT_FALSE(EditorSession(db, context("云溪县河道管理所")).notifiesPeriodicSave());
    EXPECT_TRUE(IsSpecialUnit("云溪县河道"));
    EXPECT_FALSE(IsSpecialUnit("云溪县"));
}

TEST_F(SessionTest, OpeningAStoredTranscript) {
    TranscriptRecord stored = Complete();
    stored.times = "3";
    EditorSession writer(db, context());
    // takeCardPhoto reads the file's bytes into the session, and the save stores them as the row's
    // jyx_headpic.
    ASSERT_TRUE(writer.takeCardPhoto(QString::fromStdString(writeFile("card.bmp", "photo-bytes"))));
    ASSERT_TRUE(writer.save(stored).ok());
    const QString id = writer.recordId();

    EditorSession modify(db, context());
    TranscriptRecord r;
    // Modify opens the stored row under its own id and keeps times at 3.
    ASSERT_TRUE(modify.open(id, EditorMode::Modify, r));
    EXPECT_EQ(modify.recordId(), id);
    EXPECT_EQ(modify.mode(), EditorMode::Modify);
    EXPECT_EQ(r.name, stored.name);
    EXPECT_EQ(r.times, "3");
    // The stored photo is the editor's photo and its photo file again, with
    // its own bytes.
    EXPECT_EQ(modify.photo(), "photo-bytes");
    // Opening writes the stored photo to the session's photoFile, which also becomes its
    // cardPhotoPath.
    EXPECT_EQ(modify.cardPhotoPath(), modify.photoFile());
    QFile photo(modify.photoFile());
    ASSERT_TRUE(photo.open(QIODevice::ReadOnly));
    EXPECT_EQ(photo.readAll(), QByteArray("photo-bytes"));
    photo.close();

    EditorSession again(db, context());
    // AskAgain opens the same transcript with times raised by one, from 3 to 4.
    ASSERT_TRUE(again.open(id, EditorMode::AskAgain, r));
    EXPECT_EQ(r.times, "4");

    // A transcript without a photo must not pick up a photo file left behind.
    ASSERT_TRUE(
        db.update(schema::jyx_content, {{"jyx_headpic", ""}}, {{"jyx_id", id.toStdString()}}));
    // With jyx_headpic emptied, opening gives no card path, no photo bytes and no file at
    // photoFile.
    EditorSession noPhoto(db, context());
    ASSERT_TRUE(noPhoto.open(id, EditorMode::Modify, r));
    EXPECT_TRUE(noPhoto.cardPhotoPath().isEmpty());
    EXPECT_FALSE(noPhoto.photo());
    EXPECT_FALSE(QFile::exists(noPhoto.photoFile()));

    EditorSession missing(db, context());
    // An unknown id gives NotFound with an empty message and leaves recordId empty.
    const LoadResult none = missing.open("no such id", EditorMode::Modify, r);
    EXPECT_EQ(none.status, LoadResult::Status::NotFound);
    EXPECT_TRUE(none.message().isEmpty());
    EXPECT_TRUE(missing.recordId().isEmpty());
}

// Every editor has a photo of its own: two at once save each their own, and
// a photo file left in the program directory by an earlier run is never
// saved by an editor that read or loaded none.
TEST_F(SessionTest, EachSessionSavesOnlyItsOwnPhoto) {
    // tmp.bmp holding "stale" is left in the program directory; session c below reads no photo,
    // and its saved jyx_headpic is still <null>.
    writeFile("tmp.bmp", "stale");
    EditorSession a(db, context());
    EditorSession b(db, context());
    // Each session gets its own photoFile path, so two open editors cannot overwrite each other's
    // photo.
    EXPECT_NE(a.photoFile(), b.photoFile());
    ASSERT_TRUE(a.takeCardPhoto(QString::fromStdString(writeFile("a.bmp", "photo-a"))));
    ASSERT_TRUE(b.takeCardPhoto(QString::fromStdString(writeFile("b.bmp", "photo-b"))));
    TranscriptRecord ra = Complete();
    TranscriptRecord rb = Complete();
    rb.name = "李四";
    ASSERT_TRUE(a.save(ra).ok());
    ASSERT_TRUE(b.save(rb).ok());
    // rawContent shows the stored photo bytes followed by one terminating zero byte.
    EXPECT_EQ(rawContent(a.recordId().toStdString(), "jyx_headpic"), std::string("photo-a") + '\0');
    EXPECT_EQ(rawContent(b.recordId().toStdString(), "jyx_headpic"), std::string("photo-b") + '\0');
    // After b cleans up, a's next save still stores photo-a, so b's cleanUp touched nothing of
    // a's.
    b.cleanUp(); // the second editor closes
    ra.text += "补充。";
    ASSERT_TRUE(a.save(ra).ok());
    EXPECT_EQ(rawContent(a.recordId().toStdString(), "jyx_headpic"), std::string("photo-a") + '\0');

    EditorSession c(db, context());
    TranscriptRecord rc = Complete();
    rc.name = "王五";
    ASSERT_TRUE(c.save(rc).ok());
    EXPECT_EQ(rawContent(c.recordId().toStdString(), "jyx_headpic"), "<null>");
    // A source file that does not exist is refused, and the session stays without a photo.
    EXPECT_FALSE(c.takeCardPhoto(dir.path() + "/missing.bmp"));
    EXPECT_FALSE(c.photo());
}

TEST(EditorRules, AskAgainCount) {
    // The leading number is read after skipping spaces and raised by one, and text after the
    // digits is ignored (7次 gives 8); an empty, zero or non-numeric count gives 2.
    const std::pair<const char*, const char*> cases[] = {
        {"1", "2"}, {"3", "4"}, {"", "2"}, {"0", "2"}, {"abc", "2"}, {"7次", "8"}, {" 9", "10"},
    };
    for (const auto& [stored, expected] : cases)
        EXPECT_EQ(AskAgainCount(stored).toStdString(), expected) << stored;
}

TEST(EditorRules, PrintableText) {
    // Everything up to and including the first 是否申请回避？ and the \n or \r\n after it is dropped, and
    // later occurrences stay; a remainder that is empty or only line breaks, including an empty
    // text, becomes 被询问人： followed by a newline; text without the phrase is kept whole.
    const std::pair<const char*, const char*> cases[] = {
        {"询问人：你好？\n被询问人：你好。", "询问人：你好？\n被询问人：你好。"},
        {"告知……是否申请回避？\n被询问人：不申请。", "被询问人：不申请。"},
        {"是否申请回避？\r\n被询问人：不申请。", "被询问人：不申请。"},
        {"是否申请回避？\n", "被询问人：\n"},
        {"是否申请回避？\r\n\r\n", "被询问人：\n"},
        {"", "被询问人：\n"},
        {"A是否申请回避？\nB是否申请回避？\nC", "B是否申请回避？\nC"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(PrintableText(text).toStdString(), expected) << text;
}

TEST_F(SessionTest, StartInterviewNeedsNameAndFullIdNumber) {
    EditorSession s(db, context());
    TranscriptRecord r = Complete();
    // An empty refusal means the interview may start; a four-character ID number gives
    // kBadIdNumber, and once the name is also empty the answer is kEmptyName, so the name is
    // checked first.
    EXPECT_TRUE(s.startInterviewRefusal(r).isEmpty());
    r.idNumber = "3501";
    EXPECT_EQ(s.startInterviewRefusal(r).toStdString(), save_text::kBadIdNumber);
    r.name.clear();
    EXPECT_EQ(s.startInterviewRefusal(r).toStdString(), save_text::kEmptyName);
}

TEST_F(SessionTest, CleanUpRemovesOrphanFamilyRowsAndThePhotoFile) {
    // A family row with an empty jyx_id belongs to no transcript, and cleanUp deletes it; the row
    // with id "kept" stays.
    ASSERT_TRUE(db.insert(schema::jyx_family, {{"jyx_id", ""}, {"jyx_name", "张父"}}));
    ASSERT_TRUE(db.insert(schema::jyx_family, {{"jyx_id", "kept"}, {"jyx_name", "李母"}}));
    EditorSession s(db, context());
    {
        QFile photo(s.photoFile());
        ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
        photo.write("x");
    }
    // The session takes its own photoFile as the source, so cleanUp must delete that file and also
    // drop the photo held in memory.
    ASSERT_TRUE(s.takeCardPhoto(s.photoFile()));
    s.cleanUp();
    EXPECT_EQ(count("select count(*) from jyx_family"), 1);
    EXPECT_FALSE(QFile::exists(s.photoFile()));
    EXPECT_FALSE(s.photo());
}
