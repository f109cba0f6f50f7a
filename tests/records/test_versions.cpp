// The version chain of transcripts: the canonical content and its hash, the
// versions every save, seal and delete appends, and what the chain says
// after the program or an outside tool changed a row.
#include "transcript/test_store_fixture.h"

#include "app/TranscriptVersions.h"
#include "print/SignatureFiles.h"
#include "records/CloudSyncJob.h"
#include "records/RecordActions.h"
#include "transcript/TranscriptStore.h"

#include <QFile>

namespace {

TranscriptRecord Sample() {
    TranscriptRecord r;
    r.kind = "询问笔录";
    r.times = "1";
    r.startTime = "2026/03/14 09:00";
    r.endTime = "2026/03/14 10:30";
    r.askName1 = "李明";
    r.idNumber = "35010219900101123X";
    r.name = "张三";
    r.sex = "男";
    r.birthday = QDate(1990, 1, 1);
    r.text = "询问人：你叫什么名字？\n被询问人：我叫张三。";
    return r;
}

} // namespace

class VersionTest : public StoreFixture {
protected:
    QString save(const TranscriptRecord& r, const QString& id = {},
                 SaveKind kind = SaveKind::Explicit) {
        const SaveResult result =
            TranscriptStore(db, {"admin", "李明", "烟草局笔录"}).save(r, id, kind, QString());
        EXPECT_TRUE(result.ok()) << result.message().toStdString();
        return result.recordId;
    }
    TranscriptVersions versions{db};
    IntegrityReport check(const QString& id) { return versions.check(id); }
    void exec(const std::string& sql) { ASSERT_TRUE(db.exec(sql)) << sql << db.lastError(); }
};

// The documented canonical form, built here from its description for a row
// that holds an id, a GBK text, a UTF-8 name, an empty and a NULL value and
// a blob: the store's hash must be the SHA-256 of exactly these bytes.
TEST_F(VersionTest, ContentHashIsTheDocumentedCanonicalForm) {
    const std::string gbkText = Utf8ToAnsi("问：好");
    const std::string blob("\x89PNG\0\0", 6);
    CDBParam p[] = {CDBParam::text(gbkText), CDBParam::text("张三"),
                    CDBParam::blob(blob.data(), 6)};
    ASSERT_TRUE(conn.ExcuteBolbInfo("insert into jyx_content(jyx_id,jyx_content,jyx_answername,"
                                    "jyx_age,jyx_sig,jyx_isupload,jyx_4)values('a1',?,?,'',?,'1',"
                                    "'1')",
                                    p, 3));
    std::string expected = "JYXC1\n";
    for (const char* c : CanonicalColumns()) {
        const std::string name = c;
        std::string value = "-";
        if (name == "jyx_id")
            value = "2:a1";
        else if (name == "jyx_content")
            value = std::to_string(gbkText.size()) + ":" + gbkText;
        else if (name == "jyx_answername")
            value = "6:张三";
        else if (name == "jyx_age")
            value = "0:";
        else if (name == "jyx_sig")
            value = "6:" + blob;
        expected += name + "=" + value + "\n";
    }
    Sha256 h;
    h.add(expected);
    EXPECT_EQ(versions.contentHash("a1"), h.hex());
    EXPECT_EQ(CanonicalColumns().size(), schema::jyx_content.columns.size() - 2);
}

// Every column the content covers changes the hash; the upload state and the
// classic-case mark do not. A NULL and an empty text differ.
TEST_F(VersionTest, EveryParticularChangesTheHash) {
    const QString id = save(Sample());
    const std::string original = *versions.contentHash(id);
    exec("create table saved as select * from jyx_content");
    auto restore = [&] {
        exec("delete from jyx_content");
        exec("insert into jyx_content select * from saved");
        ASSERT_EQ(*versions.contentHash(id), original);
    };
    for (const char* column : CanonicalColumns()) {
        if (std::string_view(column) == "jyx_id")
            continue;
        SCOPED_TRACE(column);
        exec(std::string("update jyx_content set ") + column + "=cast('x' as blob) || coalesce(" +
             column + ",'')");
        EXPECT_NE(*versions.contentHash(id), original);
        restore();
    }
    exec("update jyx_content set jyx_isupload='1',jyx_4='1'");
    EXPECT_EQ(*versions.contentHash(id), original);
    exec("update jyx_content set jyx_prename=NULL");
    EXPECT_NE(*versions.contentHash(id), original) << "jyx_prename was '' and is NULL now";
}

TEST_F(VersionTest, SavesAppendVersionsOnlyForChanges) {
    TranscriptRecord r = Sample();
    const QString id = save(r);
    auto chain = versions.chain(id);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].event, "save");
    EXPECT_EQ(chain[0].officer, "李明");
    EXPECT_EQ(chain[0].time, "2026/03/14 09:26:53");
    EXPECT_EQ(chain[0].prevHash, std::string(64, '0'));
    EXPECT_EQ(chain[0].contentHash, *versions.contentHash(id));
    EXPECT_EQ(check(id).state, Integrity::Intact);

    save(r, id); // nothing changed
    save(r, id, SaveKind::Periodic);
    EXPECT_EQ(versions.chain(id).size(), 1u);

    r.text += "\n询问人：还有吗？";
    clock.advance(60);
    save(r, id, SaveKind::Periodic);
    r.age = "36";
    save(r, id);
    chain = versions.chain(id);
    ASSERT_EQ(chain.size(), 3u);
    EXPECT_EQ(chain[1].prevHash, chain[0].hash);
    EXPECT_EQ(chain[2].prevHash, chain[1].hash);
    EXPECT_EQ(chain[2].number, 3);
    const IntegrityReport report = check(id);
    EXPECT_EQ(report.state, Integrity::Intact);
    EXPECT_EQ(report.lastHash, chain[2].hash);
    EXPECT_EQ(CheckCodeOf(report.lastHash), QString::fromStdString(chain[2].hash.substr(0, 8)));
}

// A transcript stored before the chain existed is unsealed, never tampered,
// whatever is done to it; its first save starts the chain.
TEST_F(VersionTest, TranscriptsWithoutVersionsAreUnsealed) {
    exec("insert into jyx_content(jyx_id,jyx_answername,jyx_content) values('old','李四','旧')");
    EXPECT_EQ(check("old").state, Integrity::Unsealed);
    exec("drop table if exists jyx_version");
    EXPECT_EQ(check("old").state, Integrity::Unsealed);
    exec("update jyx_content set jyx_content='改' where jyx_id='old'");
    EXPECT_EQ(check("old").state, Integrity::Unsealed);
    TranscriptRecord r = Sample();
    ASSERT_TRUE(TranscriptStore(db, {"admin", "李明", "烟草局笔录"}).load("old", r));
    r.idNumber = "35010219900101123X";
    save(r, "old");
    EXPECT_EQ(check("old").state, Integrity::Intact);
}

// An outside change shows until the end: saving over it records it.
TEST_F(VersionTest, OutsideUpdateIsTamperedAndStaysOnRecord) {
    TranscriptRecord r = Sample();
    const QString id = save(r);
    exec("update jyx_content set jyx_content='询问人：改过了' where jyx_id='" + id.toStdString() +
         "'");
    IntegrityReport report = check(id);
    EXPECT_EQ(report.state, Integrity::Tampered);
    EXPECT_EQ(report.problem, IntegrityReport::Problem::ContentChanged);
    EXPECT_EQ(report.atVersion, 1);
    EXPECT_FALSE(report.text().isEmpty());

    r.text += "\n续";
    save(r, id);
    report = check(id);
    EXPECT_EQ(report.state, Integrity::Tampered);
    EXPECT_EQ(report.problem, IntegrityReport::Problem::OutsideBefore);
    EXPECT_EQ(report.atVersion, 2);
    EXPECT_EQ(versions.chain(id).back().note, "outside");
}

TEST_F(VersionTest, EditedChainIsBroken) {
    TranscriptRecord r = Sample();
    const QString id = save(r);
    for (int i = 0; i < 3; ++i) {
        r.text += "\n再问";
        save(r, id);
    }
    ASSERT_EQ(check(id).state, Integrity::Intact);
    const std::string where = " where jyx_id='" + id.toStdString() + "' and jyx_version=2";
    const struct {
        const char* name;
        std::string sql;
        std::string undo;
    } edits[] = {
        {"officer", "update jyx_version set jyx_officer='王刚'" + where,
         "update jyx_version set jyx_officer='李明'" + where},
        {"time", "update jyx_version set jyx_time='2020/01/01 00:00:00'" + where,
         "update jyx_version set jyx_time='2026/03/14 09:26:53'" + where},
        {"number", "update jyx_version set jyx_version=7" + where,
         "update jyx_version set jyx_version=2 where jyx_version=7"},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        exec(e.sql);
        const IntegrityReport report = check(id);
        EXPECT_EQ(report.state, Integrity::Tampered);
        EXPECT_EQ(report.problem, IntegrityReport::Problem::ChainBroken);
        exec(e.undo);
        EXPECT_EQ(check(id).state, Integrity::Intact);
    }
    // Removing the last version and rewriting the row to it is no way out:
    // the row no longer matches the version that is now last.
    exec("delete from jyx_version where jyx_version=4");
    EXPECT_EQ(check(id).problem, IntegrityReport::Problem::ContentChanged);
    exec("delete from jyx_version where jyx_version=2");
    EXPECT_EQ(check(id).problem, IntegrityReport::Problem::ChainBroken);
}

// New signature pictures seal the transcript with them; the pictures put
// back for printing do not seal again; a save after signing shows.
TEST_F(VersionTest, SignaturesSealAndLaterChangesShow) {
    TranscriptRecord r = Sample();
    const QString id = save(r);
    const QString dir = this->dir.path();
    writeFile("35010219900101123X_sig.png", "signature-1");
    ASSERT_TRUE(StoreSignatureImages(db, id, dir, r.idNumber));
    EXPECT_EQ(check(id).state, Integrity::Sealed);
    EXPECT_EQ(versions.chain(id).back().event, "seal");
    EXPECT_EQ(rawContent(id.toStdString(), "jyx_sig"), std::string("signature-1\0", 12));

    // Printing restores the files from the record and stores them again:
    // the same picture, which neither seals again nor grows by a zero.
    for (int print = 0; print < 2; ++print) {
        DeleteSignatureImages(dir, r.idNumber);
        EXPECT_EQ(RestoreSignatureImages(db, id, dir, r.idNumber), 1);
        ASSERT_TRUE(StoreSignatureImages(db, id, dir, r.idNumber));
    }
    EXPECT_EQ(versions.chain(id).size(), 2u);
    EXPECT_EQ(rawContent(id.toStdString(), "jyx_sig"), std::string("signature-1\0", 12));

    save(r, id); // unchanged: still sealed
    EXPECT_EQ(check(id).state, Integrity::Sealed);
    r.text += "\n签名后补充";
    save(r, id);
    IntegrityReport report = check(id);
    EXPECT_EQ(report.state, Integrity::ChangedAfterSeal);
    EXPECT_EQ(report.atVersion, 2);
    EXPECT_TRUE(report.failed());

    writeFile("35010219900101123X_fig.png", "fingerprint");
    ASSERT_TRUE(StoreSignatureImages(db, id, dir, r.idNumber));
    EXPECT_EQ(check(id).state, Integrity::Sealed);
    EXPECT_EQ(versions.chain(id).size(), 4u);
}

TEST_F(VersionTest, DeletionsEndTheChain) {
    const QString id = save(Sample());
    const records::ListedRecord listed{id, "询问笔录", "张三", "否"};
    ASSERT_TRUE(records::DeleteRecord(db, listed, "admin", "李明", clock.now()).deleted);
    EXPECT_EQ(check(id).state, Integrity::Deleted);
    EXPECT_EQ(versions.chain(id).back().event, "delete");

    // The editor that still holds the transcript saves it again.
    TranscriptRecord r = Sample();
    save(r, id);
    EXPECT_EQ(check(id).state, Integrity::Intact);
    EXPECT_EQ(versions.chain(id).size(), 3u);

    exec("delete from jyx_content where jyx_id='" + id.toStdString() + "'");
    EXPECT_EQ(check(id).problem, IntegrityReport::Problem::DeletedOutside);
}

TEST_F(VersionTest, RowWrittenAgainAfterDeletionIsTampered) {
    const QString id = save(Sample());
    ASSERT_TRUE(
        records::DeleteRecord(db, {id, "询问笔录", "张三", "否"}, "admin", "李明", clock.now())
            .deleted);
    exec("insert into jyx_content(jyx_id,jyx_content) values('" + id.toStdString() + "','假')");
    EXPECT_EQ(check(id).problem, IntegrityReport::Problem::RecreatedOutside);
}

// A transcript deleted here and then brought back by the cloud
// synchronisation continues its chain: it was written by the program.
TEST_F(VersionTest, DownloadedTranscriptContinuesItsChain) {
    const QString id = save(Sample());
    ASSERT_TRUE(
        records::DeleteRecord(db, {id, "询问笔录", "张三", "否"}, "admin", "李明", clock.now())
            .deleted);
    records::FetchedRecord f;
    f.record.members = {
        {"jyxid", id.toStdString()}, {"answername", "张三"}, {"strContent", "服务器上的笔录"}};
    ASSERT_EQ(records::InsertDownloaded(db, f), records::InsertResult::Inserted);
    EXPECT_EQ(check(id).state, Integrity::Intact);
    EXPECT_EQ(versions.chain(id).size(), 3u);
    f.record.members["jyxid"] = "R9";
    ASSERT_EQ(records::InsertDownloaded(db, f), records::InsertResult::Inserted);
    EXPECT_EQ(check("R9").state, Integrity::Intact);
}

// The version lands with the content or not at all.
TEST_F(VersionTest, SaveFailsWholeWhenItsVersionCannotBeWritten) {
    TranscriptRecord r = Sample();
    const QString id = save(r);
    ASSERT_TRUE(versions.ensureTable());
    exec("create trigger no_versions before insert on jyx_version begin "
         "select raise(abort,'versions refused'); end");
    r.text = "改了";
    const SaveResult result = TranscriptStore(db, {"admin", "李明", "烟草局笔录"})
                                  .save(r, id, SaveKind::Explicit, QString());
    EXPECT_EQ(result.status, SaveResult::Status::Failed);
    EXPECT_NE(rawContent(id.toStdString(), "jyx_content"), Utf8ToAnsi("改了"));
    EXPECT_EQ(check(id).state, Integrity::Intact);

    writeFile("35010219900101123X_sig.png", "signature");
    EXPECT_FALSE(StoreSignatureImages(db, id, dir.path(), r.idNumber));
    EXPECT_EQ(rawContent(id.toStdString(), "jyx_sig"), "<null>");
}
