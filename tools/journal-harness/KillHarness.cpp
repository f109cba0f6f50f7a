/*
 * Runs one crash trial of the transcript editor. `prepare` builds a fresh database file with every
 * schema table. `runTrial` launches the typist program on that file, collects the lengths it
 * prints, kills it after a random delay, and then opens the database the way the next start would
 * and judges what it finds. `Inspect` gathers the integrity answer, the newest journal entry or
 * else the stored transcript, and the version-chain report for the `jyx_content` row. `TypistText`
 * gives the expected text for any length, so a recovered text can be compared character by
 * character.
 */
#include "tools/journal-harness/KillHarness.h"

#include "app/Database.h"
#include "app/TranscriptVersions.h"
#include "transcript/CrashJournal.h"
#include "transcript/TranscriptStore.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <utility>
#include <vector>

// Character i is alphabet[i % alphabet.size()], so TypistText(n) is always a prefix of
// TypistText(n + 1). That is what lets any recovered length be checked against the sequence.
QString TypistText(int length) {
    static const QString alphabet =
        QStringLiteral("问答甲乙丙丁戊己庚辛壬癸一二三四五六七八九十0123456789，。");
    QString text;
    text.reserve(length);
    for (int i = 0; i < length; ++i)
        text += alphabet[i % alphabet.size()];
    return text;
}

// The database is always SysReg.db inside `dir`.
KillHarness::KillHarness(QString typist, QString dir)
    : m_typist(std::move(typist)), m_dir(std::move(dir)), m_db(m_dir + "/SysReg.db") {}

bool KillHarness::prepare(QString* error) {
    // Removing the file first makes `prepare` start from an empty database instead of tables left
    // by an earlier run. The result of remove is not checked, so a file that does not exist yet is
    // fine.
    QFile::remove(m_db);
    CDBConnection conn;
    if (conn.Open(m_db.toUtf8().constData()) != 0) {
        if (error)
            *error = QString::fromStdString(conn.LastErrorMessage());
        return false;
    }
    Database db(conn);
    // Tables are created in schema order. The first failing statement stops the loop and reports
    // db.lastError(), and the tables made before it stay in the file.
    for (const TableDef* t : schema::all())
        if (!db.exec(t->createSql())) {
            if (error)
                *error = QString::fromStdString(db.lastError());
            return false;
        }
    return true;
}

namespace {

// What the next start finds: the journal's newest entry, else the stored
// transcript, else nothing; and whether the database and the chain hold.
struct Found {
    // False by default, so a database that cannot be opened counts as failed.
    bool integrityOk = false;
    QString integrity;
    QString text;
    // True by default: without a transcript id there is no chain to check.
    bool chainOk = true;
    QString chain;
};

Found Inspect(const QString& path) {
    Found f;
    CDBConnection conn;
    if (conn.Open(path.toUtf8().constData()) != 0) {
        f.integrity = QString::fromStdString(conn.LastErrorMessage());
        return f;
    }
    {
        // integrity_check answers "ok" in its first row when it finds nothing wrong. An empty
        // result is recorded as "no answer" and counts as failed.
        CDBRecordSet check = conn.ExecuteQuery("pragma integrity_check");
        f.integrity = check.IsEof() ? QStringLiteral("no answer")
                                    : QString::fromUtf8(check.GetStringValue(0));
        f.integrityOk = f.integrity == "ok";
    }
    Database db(conn);
    const std::vector<JournalEntry> entries = LoadJournal(db);
    QString id;
    {
        // Only the first row of jyx_content is read. Its id is used both for loading the stored
        // transcript and for the chain check.
        CDBRecordSet row = conn.ExecuteQuery("select jyx_id from jyx_content");
        if (!row.IsEof())
            id = QString::fromStdString(ReadText(row, 0, ColumnEncoding::Gbk));
    }
    // The journal entry takes precedence over the stored row, and entries.front() is taken as the
    // newest entry.
    if (!entries.empty()) {
        f.text = entries.front().record.text;
    } else if (!id.isEmpty()) {
        TranscriptRecord r;
        if (TranscriptStore(db, {}).load(id, r))
            f.text = r.text;
    }
    if (!id.isEmpty()) {
        const IntegrityReport report = TranscriptVersions(db).check(id);
        f.chainOk = !report.failed();
        f.chain = QString::fromStdString(report.englishText());
    }
    return f;
}

} // namespace

KillTrial KillHarness::runTrial(std::mt19937& random, int maxKillMs) {
    KillTrial t;
    // The delay is uniform in [50, maxKillMs] ms. With the default of 4000, a kill can land before
    // the typist has finished opening its editor.
    t.killAfterMs = std::uniform_int_distribution<int>(50, maxKillMs)(random);
    QProcess typist;
    typist.setProgram(m_typist);
    typist.setArguments({m_db});
    typist.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the typist create its widgets without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    typist.setProcessEnvironment(env);

    // Each reported length with the time it arrived.
    std::vector<std::pair<qint64, int>> reports;
    QElapsedTimer clock;
    clock.start();
    typist.start();
    if (!typist.waitForStarted(10000)) {
        t.problem = QStringLiteral("the typist did not start: ") + typist.errorString();
        return t;
    }
    QByteArray pending;
    // A line can arrive split across two reads, so incomplete bytes stay in `pending` until their
    // newline comes. Each complete line that parses as an integer is stamped with the time it was
    // read here, which is never earlier than when the typist wrote it.
    auto read = [&] {
        pending += typist.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            bool ok = false;
            const int length = line.toInt(&ok);
            if (ok)
                reports.emplace_back(clock.elapsed(), length);
        }
    };
    // The wait is at least 1 ms and at most 20 ms, so the kill time is not overshot by much. For
    // example, at 3990 ms with killAfterMs 4000 it waits 10 ms. The loop also ends early if the
    // typist exits on its own.
    while (clock.elapsed() < t.killAfterMs && typist.state() == QProcess::Running) {
        typist.waitForReadyRead(
            std::max<qint64>(1, std::min<qint64>(20, t.killAfterMs - clock.elapsed())));
        read();
    }
    const qint64 killedAt = clock.elapsed();
    typist.kill(); // SIGKILL
    typist.waitForFinished(10000);
    // This picks up lines still in the pipe after the kill. Their timestamps are later than
    // killedAt, so they are left out of both maxima below.
    read();
    // Example: with killedAt 3000, a report of 150 at 900 ms counts toward both maxima. A report
    // of 200 at 1500 ms counts only toward typedAtKill, because 1500 > 3000 - 2000.
    for (const auto& [at, length] : reports) {
        if (at <= killedAt)
            t.typedAtKill = std::max(t.typedAtKill, length);
        if (at <= killedAt - kLossWindowMs)
            t.typedBeforeDeadline = std::max(t.typedBeforeDeadline, length);
    }
    // CrashExit is the expected result of kill(). Any later failing check below replaces this
    // message.
    if (typist.exitStatus() != QProcess::CrashExit)
        t.problem =
            QStringLiteral("the typist ended by itself (exit code %1)").arg(typist.exitCode());

    const Found found = Inspect(m_db);
    t.integrityOk = found.integrityOk;
    t.recovered = int(found.text.size());
    // lostMs is the age at the kill of the first reported length longer than what was recovered.
    // For example, recovered 120 with 121 reported at 2500 ms and a kill at 3000 gives 500. It
    // stays 0 when nothing reported was lost.
    for (const auto& [at, length] : reports)
        if (length > t.recovered && at <= killedAt) {
            t.lostMs = int(killedAt - at);
            break;
        }
    // Only the first failing check is reported, in this order: integrity, then the text being a
    // prefix of the sequence, then the two-second loss window, then the chain.
    if (!found.integrityOk)
        t.problem = QStringLiteral("integrity_check: ") + found.integrity;
    else if (found.text != TypistText(t.recovered))
        t.problem = QStringLiteral("the recovered text is not what was typed");
    else if (t.recovered < t.typedBeforeDeadline)
        t.problem =
            QStringLiteral("lost text: %1 characters recovered, %2 typed 2 s before the kill")
                .arg(t.recovered)
                .arg(t.typedBeforeDeadline);
    else if (!found.chainOk)
        t.problem = QStringLiteral("version chain: ") + found.chain;
    return t;
}
