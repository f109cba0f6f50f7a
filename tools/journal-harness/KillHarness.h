// The kill-and-restart harness of the crash journal: a typist program
// (journal-typist) types into a real transcript editor at a steady pace and
// saves now and then; the harness kills it with SIGKILL at a random moment,
// then checks the database as the next start finds it, and the next trial
// starts the typist again, which takes up what was recovered. A trial
// passes when the database passes "pragma integrity_check", the recovered
// text is what was typed (a prefix of the typist's sequence) and holds
// everything typed more than two seconds before the kill, and no version
// chain is broken.
#pragma once

#include <QString>

#include <random>

// The typist's text of `length` characters: always the same sequence, so a
// recovered text shows how far the typing got.
QString TypistText(int length);

struct KillTrial {
    int killAfterMs = 0;         // from the start of the typist
    int typedAtKill = 0;         // characters the typist had reported
    int typedBeforeDeadline = 0; // reported more than two seconds before the kill
    int recovered = 0;           // characters the next start finds
    int lostMs = 0;              // how long before the kill the first lost character was typed
    bool integrityOk = false;
    QString problem; // empty when the trial passed
    bool passed() const { return problem.isEmpty(); }
};

class KillHarness {
public:
    static constexpr int kLossWindowMs = 2000;

    // `typist` is the journal-typist program; the database is made in `dir`.
    KillHarness(QString typist, QString dir);

    // A fresh database with the tables the editor uses.
    bool prepare(QString* error);
    // One start, random kill and check. The kill falls within `maxKillMs`
    // of the start, so some land while the typist starts or recovers.
    KillTrial runTrial(std::mt19937& random, int maxKillMs = 4000);

private:
    QString m_typist;
    QString m_dir;
    QString m_db;
};
