// `jyx-admin verify`: one line per failing transcript, a summary, and the
// exit status, on a database with transcripts in every state.
#include "transcript/test_store_fixture.h"

#include "app/TranscriptVersions.h"
#include "print/SignatureFiles.h"
#include "records/RecordActions.h"
#include "tools/jyx-admin/VerifyDb.h"
#include "transcript/TranscriptStore.h"

#include <cstdio>
#include <map>
#include <sys/wait.h>

namespace {

// Built jyx-admin executable; Verify runs its verify command on a database path.
const std::string kTool = JYX_PROGRAM_DIR "/jyx-admin";

// status stays -1 when popen fails or the child did not exit normally.
struct RunResult {
    int status = -1;
    std::string output;
};

RunResult Verify(const std::string& path) {
    RunResult r;
    // Both path and tool are single-quoted for the shell; stderr is merged so "cannot open" can be
    // found in output.
    FILE* pipe = ::popen(("'" + kTool + "' verify '" + path + "' 2>&1").c_str(), "r");
    if (!pipe)
        return r;
    char buffer[512];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        r.output.append(buffer, n);
    const int status = ::pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

// Builds on StoreFixture's database, which the tool then opens as a separate process through
// path().
class VerifyTest : public StoreFixture {
protected:
    // An empty id creates a transcript and a given id saves over it; the clock moves one second
    // after each save, so saves get distinct times.
    QString save(const QString& idNumber, const QString& text, const QString& id = {}) {
        TranscriptRecord r;
        r.idNumber = idNumber;
        r.name = "张三";
        r.text = text;
        const SaveResult result = TranscriptStore(db, {"admin", "李明", "烟草局笔录"})
                                      .save(r, id, SaveKind::Explicit, QString());
        EXPECT_TRUE(result.ok()) << result.message().toStdString();
        clock.advance(1);
        return result.recordId;
    }
    // Writes "<idNumber>_sig.png", stores it with the transcript, then deletes the file.
    void sign(const QString& id, const QString& idNumber, const std::string& picture) {
        writeFile(idNumber + "_sig.png", picture);
        ASSERT_TRUE(StoreSignatureImages(db, id, dir.path(), idNumber));
        DeleteSignatureImages(dir.path(), idNumber);
    }
    std::string path() const { return (dir.path() + "/SysReg.db").toStdString(); }
};

TEST_F(VerifyTest, ReportsEachFailingTranscriptAndExitsNonZero) {
    // Seven transcripts in different states: plain, sealed, changed after sealing, content changed
    // by SQL, deleted through the program, content row deleted by SQL, and a legacy row inserted
    // without versions.
    save("350102199001011001", "问：一");
    const QString sealed = save("350102199001011002", "问：二");
    sign(sealed, "350102199001011002", "sig-2");
    const QString afterSeal = save("350102199001011003", "问：三");
    sign(afterSeal, "350102199001011003", "sig-3");
    save("350102199001011003", "问：三，又改", afterSeal);
    const QString outside = save("350102199001011004", "问：四");
    // Updating by SQL bypasses the store, so no version records the new content.
    ASSERT_TRUE(db.exec("update jyx_content set jyx_content='问：改' where jyx_id=?",
                        SqlArgs().text(outside.toStdString())));
    const QString deleted = save("350102199001011005", "问：五");
    ASSERT_TRUE(records::DeleteRecord(db, {deleted, "", "张三", "否"}, "admin", "李明", clock.now())
                    .deleted);
    const QString vanished = save("350102199001011006", "问：六");
    ASSERT_TRUE(
        db.exec("delete from jyx_content where jyx_id=?", SqlArgs().text(vanished.toStdString())));
    ASSERT_TRUE(db.exec("insert into jyx_content(jyx_id,jyx_content) values('legacy','旧')"));

    const RunResult run = Verify(path());
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string expected =
        afterSeal.toStdString() +
        "\tCHANGED AFTER SEAL\tchanged after it was sealed at version 2\n" + outside.toStdString() +
        "\tTAMPERED\tstored content differs from version 1 (changed outside the program)\n" +
        vanished.toStdString() + "\tTAMPERED\trow deleted outside the program\n";
    EXPECT_EQ(run.output.substr(0, expected.size()), expected) << run.output;
    EXPECT_NE(run.output.find("7 transcripts checked"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(": 1 sealed, 1 intact, 1 unsealed (no versions), 1 deleted; 3 failed "
                              "(2 tampered, 1 changed after sealing)"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 4);
}

TEST_F(VerifyTest, CleanDatabasePassesAndBrokenChainFails) {
    const QString id = save("350102199001011001", "问：一");
    // The same id saved twice plus a second transcript: the database passes with two transcripts
    // checked.
    save("350102199001011001", "问：一二", id);
    save("350102199001011002", "问：二");
    RunResult run = Verify(path());
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("2 transcripts checked"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("0 failed"), std::string::npos) << run.output;

    // Changing the officer of version 1 leaves the content alone but breaks the version chain at
    // 1.
    ASSERT_TRUE(
        db.exec("update jyx_version set jyx_officer='王刚' where jyx_version=1 and jyx_id=?",
                SqlArgs().text(id.toStdString())));
    run = Verify(path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.substr(0, run.output.find('\n')),
              id.toStdString() + "\tTAMPERED\tversion chain broken at version 1");
}

// Two rows that share an id (older databases) are one transcript whose
// content is both rows in turn, as the program itself hashes it.
TEST_F(VerifyTest, RowsSharingAnIdAreHashedTogether) {
    const QString id = save("350102199001011001", "问：一");
    // A second content row under the same id changes the combined content, so it no longer matches
    // the saved version.
    ASSERT_TRUE(db.exec("insert into jyx_content(jyx_id,jyx_content) values(?,'重复')",
                        SqlArgs().text(id.toStdString())));
    TranscriptVersions versions(db);
    TranscriptVersions::Before before = versions.before(id);
    ASSERT_FALSE(before.matched);
    VerifyCounts counts;
    std::map<std::string, IntegrityReport> failures;
    std::string error;
    // Calls VerifyDb directly; the callback gathers failures by id, and the shared id counts as
    // one transcript.
    ASSERT_TRUE(VerifyDb(
        path(), counts, [&](const VerifyFailure& f) { failures[f.id] = f.report; }, error))
        << error;
    EXPECT_EQ(counts.transcripts, 1);
    ASSERT_EQ(failures.count(id.toStdString()), 1u);
    EXPECT_EQ(failures[id.toStdString()].problem, IntegrityReport::Problem::ContentChanged);
}

TEST_F(VerifyTest, UnreadableDatabaseIsAnError) {
    // A missing file and a file of 4096 'x' bytes both exit with 1; the latter prints "cannot
    // open".
    EXPECT_EQ(Verify((dir.path() + "/none.db").toStdString()).status, 1);
    writeFile("plain.db", std::string(4096, 'x'));
    const RunResult run = Verify((dir.path() + "/plain.db").toStdString());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find("cannot open"), std::string::npos) << run.output;
}
