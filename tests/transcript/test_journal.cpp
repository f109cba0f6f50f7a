// The crash journal: text changes and their rebuilding, the particulars
// stored as data, the writer's bases and changes, the editor's controller
// (written while unsaved, removed by a save or a close, kept when the editor
// dies), and the recovery offer that restores or discards an entry.
#include "support/OnModal.h"
#include "transcript/test_store_fixture.h"

#include "app/WriteAheadLog.h"
#include "transcript/CJournalRecoveryDlg.h"
#include "transcript/CJyxMakeDlg.h"
#include "transcript/CrashJournal.h"
#include "transcript/JournalController.h"
#include "transcript/JournalRecovery.h"
#include "transcript/TranscriptStore.h"
#include "transcript/TranscriptTextEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Tests the crash journal from its parts upward: DiffText's single text change, the particulars
// stored as data beside the text, JournalWriter's base row plus one row per change, the
// JournalController inside the editor, and the recovery dialog that restores or discards entries.
// JournalTest reads entries back with LoadJournal and fails the test on any load error;
// JournalEditorTest drives a real CJyxMakeDlg with key events, with the controller's tick or a
// short interval. Full gives every field a distinct value containing a quote, an apostrophe and a
// newline, and its text ends with a character outside the BMP, so a field read into the wrong
// place or a split pair shows up.
TranscriptRecord Full() {
    TranscriptRecord r;
    int n = 0;
    // Every text field distinct, so a field read into another shows.
    for (QString* f : {&r.personType,
                       &r.kind,
                       &r.caseNumber,
                       &r.times,
                       &r.startTime,
                       &r.endTime,
                       &r.place,
                       &r.askName1,
                       &r.askName2,
                       &r.recordName,
                       &r.people,
                       &r.idNumber,
                       &r.name,
                       &r.sex,
                       &r.age,
                       &r.nation,
                       &r.education,
                       &r.political,
                       &r.nationality,
                       &r.telephone,
                       &r.formerName,
                       &r.nickname,
                       &r.birthAddress,
                       &r.nowAddress,
                       &r.workUnit,
                       &r.job,
                       &r.workYears,
                       &r.guardian,
                       &r.guardianAddress,
                       &r.term,
                       &r.charge,
                       &r.relation,
                       &r.type,
                       &r.classicMark})
        *f = QStringLiteral("值%1\"'\n").arg(++n);
    r.asker1 = {"c1", "u1", "p1", "i1"};
    r.asker2 = {"c2", "u2", "p2", "i2"};
    // The recorder's last member is left empty, so an empty value must also survive the round
    // trip.
    r.recorder = {"c3", "u3", "p3", ""};
    r.birthday = QDate(1990, 2, 3);
    r.text = QStringLiteral("问：好？\n答：好。𠀀");
    return r;
}

// Replays a TextChange: it removes `removed` UTF-16 units at pos and puts `inserted` in their
// place.
QString Apply(QString text, const TextChange& c) {
    return text.replace(c.pos, c.removed, c.inserted);
}

} // namespace

TEST(CrashJournal, TextChangesRebuildTheText) {
    const QString pair = QStringLiteral("𠀀"); // a character outside the BMP
    // pos and removed are the expected change; in the last two cases the texts share one half of a
    // surrogate pair, and the change must still cover the whole pair, e.g. for "a" + pair becoming
    // "a" + high half + DC01 the change starts at 1 and removes both units.
    const struct {
        const char* what;
        QString before, after;
        qsizetype pos, removed;
    } cases[] = {
        {"typed at the end", "问：好", "问：好吗", 3, 0},
        {"typed at the start", "问：好", "答问：好", 0, 0},
        {"typed inside", "问：好", "问：很好", 2, 0},
        {"deleted", "问：很好", "问：好", 2, 1},
        {"replaced", "问：甲乙丙", "问：丁", 2, 3},
        {"unchanged", "问", "问", 1, 0},
        {"from nothing", "", "问", 0, 0},
        {"to nothing", "问", "", 0, 1},
        {"pair after a shared high half", "a" + pair, "a" + QString(pair[0]) + QChar(0xDC01), 1, 2},
        {"pair before a shared low half", pair + "b", QString(QChar(0xD841)) + pair[1] + "b", 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TextChange change = DiffText(c.before, c.after);
        EXPECT_EQ(change.pos, c.pos);
        EXPECT_EQ(change.removed, c.removed);
        EXPECT_EQ(Apply(c.before, change), c.after);
        // A lone surrogate does not survive a round trip through UTF-8, so equality here shows
        // that inserted holds only whole pairs.
        EXPECT_EQ(QString::fromUtf8(change.inserted.toUtf8()), change.inserted)
            << "a change never holds half a pair";
    }
}

TEST(CrashJournal, ParticularsRoundTrip) {
    const TranscriptRecord r = Full();
    const JournalHeader h{"35010219900101123X_20260314092653", EditorMode::AskAgain, "烟草局笔录",
                          "李明"};
    JournalHeader h2;
    TranscriptRecord back;
    // JournalData stores the header and record together as data, and ReadJournalData gives both
    // back.
    ASSERT_TRUE(ReadJournalData(JournalData(h, r), h2, back));
    EXPECT_EQ(h2, h);
    // The text is kept apart from the particulars, so it is copied over before the whole record is
    // compared.
    back.text = r.text; // kept apart
    EXPECT_EQ(back, r);
    // Malformed data makes ReadJournalData return false.
    EXPECT_FALSE(ReadJournalData("{not json", h2, back));
}

class JournalTest : public StoreFixture {
protected:
    std::vector<JournalEntry> entries() {
        bool failed = false;
        auto e = LoadJournal(db, &failed);
        EXPECT_FALSE(failed);
        return e;
    }
    int rows() { return count("select count(*) from jyx_journal"); }
    // The header has no record id and New mode, as for an editor whose transcript has never been
    // saved.
    JournalHeader header{"", EditorMode::New, "烟草局笔录", "李明"};
};

TEST_F(JournalTest, WriterWritesChangesAndRebasesAfterMany) {
    JournalWriter w(db, "k1");
    TranscriptRecord r = Full();
    // The first write stores a base row holding the whole record.
    ASSERT_TRUE(w.write(header, r, clock.now()));
    EXPECT_EQ(rows(), 1);
    // Each of the 30 writes changes only the text, so each adds one change row: 1 base plus 30
    // changes makes 31 rows.
    for (int i = 0; i < 30; ++i) {
        r.text.insert(i % 5, QStringLiteral("字%1").arg(i));
        if (i % 7 == 0)
            r.text.remove(r.text.size() / 2, 3);
        clock.advance(1);
        ASSERT_TRUE(w.write(header, r, clock.now()));
    }
    EXPECT_EQ(rows(), 31) << "one small row per write";
    r.name = "李四";
    // A changed particular rewrites the base row in place without adding a row, and LoadJournal
    // still rebuilds r exactly.
    ASSERT_TRUE(w.write(header, r, clock.now()));
    EXPECT_EQ(rows(), 31) << "particulars change the base in place";
    auto e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].key, "k1");
    EXPECT_EQ(e[0].record, r);
    EXPECT_EQ(e[0].header, header);
    EXPECT_EQ(e[0].time, FormatDateTime(clock.now()));
    EXPECT_TRUE(e[0].complete);

    // These kMaxChanges + 1 writes go past the change limit, so the writer starts a new base and
    // drops the change rows it had, and the rebuilt text still equals r.text.
    for (int i = 0; i <= JournalWriter::kMaxChanges; ++i) {
        r.text += u'x';
        ASSERT_TRUE(w.write(header, r, clock.now()));
    }
    EXPECT_LT(rows(), 40) << "a new base replaced the changes";
    EXPECT_EQ(entries().at(0).record.text, r.text);

    // clear deletes every row of this writer's key and leaves it without an entry.
    ASSERT_TRUE(w.clear());
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(w.hasEntry());
}

// Two editors keep two entries; a restored entry stays until its editor's
// first write replaces it whole.
TEST_F(JournalTest, EntriesAreKeptApartAndAdoptedWhole) {
    TranscriptRecord a = Full(), b = Full();
    b.name = "王五";
    // Each writer keeps its rows under its own key, so two editors' entries never mix.
    JournalWriter wa(db, "a"), wb(db, "b");
    ASSERT_TRUE(wa.write(header, a, clock.now()));
    a.text += "续";
    ASSERT_TRUE(wa.write(header, a, clock.now()));
    clock.advance(5);
    ASSERT_TRUE(wb.write(header, b, clock.now()));
    auto e = entries();
    ASSERT_EQ(e.size(), 2u);
    // Entries come newest first; b was written five seconds after a.
    EXPECT_EQ(e[0].key, "b") << "newest first";
    EXPECT_EQ(e[1].record.text, a.text);

    JournalWriter restored(db, "new-key");
    // adopt takes over key "a" without writing, so both entries stay; the first write by restored
    // then replaces a's rows whole, leaving one row under "a", now the newest entry.
    restored.adopt("a");
    EXPECT_EQ(entries().size(), 2u);
    a.text += "恢复后又写";
    clock.advance(5);
    ASSERT_TRUE(restored.write(header, a, clock.now()));
    e = entries();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].key, "a");
    EXPECT_EQ(e[0].record.text, a.text);
    EXPECT_EQ(count("select count(*) from jyx_journal where jyx_key='a'"), 1);
}

// The journal never writes inside someone else's transaction (it would be
// rolled back with it): it tries again next time.
TEST_F(JournalTest, WriteWaitsOutAForeignTransaction) {
    JournalWriter w(db, "k");
    TranscriptRecord r = Full();
    // The table is created before begin, so its creation is not part of the transaction that gets
    // rolled back.
    ASSERT_TRUE(EnsureJournalTable(db));
    ASSERT_TRUE(db.exec("begin"));
    // While another transaction is open the write returns false; after the rollback the same
    // record is written in full.
    EXPECT_FALSE(w.write(header, r, clock.now()));
    ASSERT_TRUE(db.exec("rollback"));
    EXPECT_TRUE(w.write(header, r, clock.now()));
    EXPECT_EQ(entries().at(0).record.text, r.text);
}

TEST_F(JournalTest, DamagedChangeLeavesTheTextUpToIt) {
    JournalWriter w(db, "k");
    TranscriptRecord r = Full();
    r.text = "问：一";
    ASSERT_TRUE(w.write(header, r, clock.now()));
    r.text = "问：一二";
    ASSERT_TRUE(w.write(header, r, clock.now()));
    r.text = "问：一二三";
    ASSERT_TRUE(w.write(header, r, clock.now()));
    // Damaging the position of jyx_seq 2, the change that added 三 as the rebuilt text shows, stops
    // rebuilding there: the entry is marked incomplete and keeps the text up to the last good
    // change.
    ASSERT_TRUE(db.exec("update jyx_journal set jyx_pos=99 where jyx_seq=2"));
    const auto e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_FALSE(e[0].complete);
    EXPECT_EQ(e[0].record.text, "问：一二");
    // The entry details tell the user that part of the changes cannot be recovered.
    EXPECT_TRUE(JournalEntryDetails(e[0]).contains("部分修改无法恢复"));
}

// In write-ahead mode a journal write does not wait for the disk, and the
// checkpoint thread empties the log into the file; at the end the file is
// back in its rollback journal.
TEST_F(JournalTest, WriteAheadLogForTheSession) {
    const std::string path = (dir.path() + "/SysReg.db").toStdString();
    {
        // Inside this scope the connection runs in wal mode; leaving it ends WriteAheadLog, which
        // returns the file to delete mode and removes the -wal file.
        WriteAheadLog log(conn, path);
        ASSERT_TRUE(log.start());
        CDBRecordSet mode = conn.ExecuteQuery("pragma journal_mode");
        EXPECT_STREQ(mode.GetStringValue(0), "wal");
        mode.FreeRecordSet();
        JournalWriter w(db, "k");
        ASSERT_TRUE(w.write(header, Full(), clock.now()));
        CDBRecordSet sync = conn.ExecuteQuery("pragma synchronous");
        // synchronous stays at 2, the full setting, so saves still wait for the disk.
        EXPECT_EQ(sync.GetIntValue(0), 2) << "the saves keep the full flush";
        sync.FreeRecordSet();
        // Another connection (the next start, or the admin tool) sees it.
        CDBConnection other;
        // A second connection opened on the same file sees the entry that was just written.
        ASSERT_EQ(other.Open(path.c_str()), 0);
        Database otherDb(other);
        EXPECT_EQ(LoadJournal(otherDb).size(), 1u);
        // Waits up to ten seconds for the checkpoint thread to run at least once.
        QTRY_VERIFY_WITH_TIMEOUT(log.checkpoints() > 0, 10000);
    }
    CDBRecordSet mode = conn.ExecuteQuery("pragma journal_mode");
    EXPECT_STREQ(mode.GetStringValue(0), "delete");
    EXPECT_FALSE(QFile::exists(dir.path() + "/SysReg.db-wal"));
}

// ---------------------------------------------------------------- the editor

class JournalEditorTest : public JournalTest {
protected:
    void TearDown() override {
        // The editor is destroyed before the fixture tears down the store it uses.
        editor.reset();
        JournalTest::TearDown();
    }
    CJyxMakeDlg& open() {
        editor = std::make_unique<CJyxMakeDlg>(nullptr, QString(), EditorCommands{}, conn);
        return *editor;
    }
    JournalController& journal(CJyxMakeDlg& e) {
        // The controller is a child object of the editor, found by its type.
        auto* j = e.findChild<JournalController*>();
        EXPECT_TRUE(j);
        return *j;
    }
    // Key presses that carry Chinese text, as an input method delivers it.
    void type(CJyxMakeDlg& e, const QString& text) {
        // The cursor moves to the end first so the typed text is appended; each character is sent
        // as its own key press carrying only text, with key code 0.
        e.textEdit()->moveCursor(QTextCursor::End);
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e.textEdit(), &press);
        }
    }
    void fill(CJyxMakeDlg& e) {
        e.findChild<QLineEdit*>("idNumber")->setText("35010219900101123X");
        e.findChild<QLineEdit*>("name")->setText("张三");
    }
    std::unique_ptr<CJyxMakeDlg> editor;
};

TEST_F(JournalEditorTest, TypingIsJournalledWithinTheIntervalAndASaveClearsIt) {
    CJyxMakeDlg& e = open();
    // A 50 ms interval lets QTRY wait for the timed write instead of calling tick.
    journal(e).setInterval(50);
    fill(e);
    type(e, "问：你好");
    QTRY_COMPARE(entries().size(), 1u);
    QTRY_COMPARE(entries().at(0).record.text, QStringLiteral("问：你好"));
    EXPECT_EQ(entries().at(0).record.name, "张三");
    // A save removes the entry at once; the next keystroke starts a new entry whose header now
    // carries the saved record id.
    ASSERT_TRUE(e.save(false));
    EXPECT_EQ(rows(), 0) << "a save clears the entry at once";
    type(e, "？");
    QTRY_COMPARE(entries().size(), 1u);
    EXPECT_EQ(entries().at(0).header.recordId, e.session().recordId());
    EXPECT_EQ(entries().at(0).record.text, QStringLiteral("问：你好？"));
}

TEST_F(JournalEditorTest, ClosingClearsTheEntryAndDestroyingKeepsIt) {
    {
        CJyxMakeDlg& e = open();
        type(e, "问：还没有姓名");
        // tick writes the entry at once instead of waiting for the interval.
        journal(e).tick();
        ASSERT_EQ(entries().size(), 1u);
        // With no name the transcript is incomplete, so closing asks; the queued Yes discards it,
        // and the close removes the entry.
        prompt.queueAnswer(Prompt::Answer::Yes); // discard the incomplete transcript
        EXPECT_TRUE(e.closeEditor());
        EXPECT_EQ(rows(), 0);
    }
    CJyxMakeDlg& e = open();
    type(e, "问：程序被关掉了");
    journal(e).tick();
    // Destroying the editor without closeEditor keeps the entry, as after a crash.
    editor.reset(); // the window goes without being closed (the browser replaced it)
    const auto left = entries();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].record.text, QStringLiteral("问：程序被关掉了"));
}

// The offer: the first entry restored into an editor that shows its text
// and continues it; closing that editor with a save clears it; the second
// entry discarded after the question.
TEST_F(JournalEditorTest, RecoveryRestoresAndDiscards) {
    TranscriptRecord saved = Full();
    saved.idNumber = "35010219900101123X";
    saved.name = "张三";
    saved.text = "问：好？\n答：好。"; // what GBK holds
    const SaveResult stored = TranscriptStore(db, {"admin", "李明", "烟草局笔录"})
                                  .save(saved, {}, SaveKind::Explicit, QString());
    ASSERT_TRUE(stored.ok());
    TranscriptRecord edited = saved;
    edited.text += "\n问：补充的问题？";
    edited.age = "41";
    // The older entry has no record id; the newer one edits the stored transcript in Modify mode,
    // so restoring it must reopen that record.
    JournalWriter(db, "older")
        .write({"", EditorMode::New, "烟草局笔录", "李明"}, Full(), clock.now());
    clock.advance(60);
    JournalWriter(db, "newer")
        .write({stored.recordId, EditorMode::Modify, "烟草局笔录", "李明"}, edited, clock.now());

    // The OnModal callbacks nest in the order the dialogs open: the recovery dialog, the editor it
    // restores into, then the offer again once that editor closes.
    OnModal<CJournalRecoveryDlg>([&](CJournalRecoveryDlg* d) {
        EXPECT_EQ(d->entryCount(), 2);
        auto* list = d->findChild<QListWidget*>("entryList");
        // The list and the preview start on the newest entry, shown under the record's name with
        // the edited text.
        EXPECT_TRUE(list->item(0)->text().startsWith("张三"));
        EXPECT_EQ(d->findChild<QPlainTextEdit*>("preview")->toPlainText(), edited.text);
        OnModal<CJyxMakeDlg>([&](CJyxMakeDlg* e) {
            EXPECT_EQ(e->record().text, edited.text);
            EXPECT_EQ(e->record().age, "41");
            EXPECT_EQ(e->session().recordId(), stored.recordId);
            // The restored editor adopts the entry's key instead of making a new one.
            EXPECT_EQ(journal(*e).key(), "newer");
            EXPECT_TRUE(e->closeEditor()); // unsaved and complete: saved silently
            // The offer comes again with the one entry left.
            OnModal<CJournalRecoveryDlg>([&](CJournalRecoveryDlg* d2) {
                EXPECT_EQ(d2->entryCount(), 1);
                // The queued Ok answers the discard question, so the older entry goes.
                prompt.queueAnswer(Prompt::Answer::Ok);
                d2->findChild<QPushButton*>("discardButton")->click();
            });
        });
        d->findChild<QPushButton*>("restoreButton")->click();
    });
    OfferJournalRecovery(nullptr, conn);
    // Afterwards no journal rows remain, and the stored row holds the restored text and age.
    EXPECT_EQ(rows(), 0);
    TranscriptRecord now;
    ASSERT_TRUE(TranscriptStore(db, {}).load(stored.recordId, now));
    EXPECT_EQ(now.text, edited.text);
    EXPECT_EQ(now.age, "41");
    // The last question shown was kDiscardQuestion.
    EXPECT_EQ(prompt.texts().back(), QString::fromUtf8(kDiscardQuestion));
}

TEST_F(JournalEditorTest, LaterKeepsEveryEntry) {
    JournalWriter(db, "k").write(header, Full(), clock.now());
    // Later closes the offer and leaves every entry in place for the next start.
    OnModal<CJournalRecoveryDlg>(
        [](CJournalRecoveryDlg* d) { d->findChild<QPushButton*>("laterButton")->click(); });
    OfferJournalRecovery(nullptr, conn);
    EXPECT_EQ(entries().size(), 1u);
}
