// Set-up shared by the benchmark programs: the Qt platform they run on, the
// text of a long interview, and a program folder with its database.
#pragma once

#include "app/AppContext.h"
#include "app/Database.h"
#include "app/Schema.h"

#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

// Qt's offscreen platform unless QT_QPA_PLATFORM names another, so that the
// benchmarks run without a display. Call it before making the application.
inline void UseOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Alternating question and answer paragraphs, each ended by '\n', until the
// text holds at least `characters` characters.
inline QString InterviewText(qsizetype characters) {
    const QString question = QStringLiteral(
        "询问人：请你把当天发生的事情经过详细地说一下，包括时间、地点和在场的人员？");
    const QString answer = QStringLiteral(
        "被询问人：那天上午九点左右我在店里整理货架，两个人进来问有没有外地的香烟卖，"
        "我说没有，他们看了一会儿就走了，后来下午执法人员就来检查了。");
    QString t;
    t.reserve(characters + answer.size() + 1);
    for (int i = 0; t.size() < characters; ++i)
        t += (i % 2 ? answer : question) + QLatin1Char('\n');
    return t;
}

// Opens the database at `path`. A benchmark cannot go on without it, so the
// program ends with a message when it cannot be opened.
inline void OpenOrExit(CDBConnection& conn, const std::string& path) {
    if (conn.Open(path.c_str()) != 0) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        std::exit(1);
    }
}

// A program folder in a new temporary folder, with its database SysReg.db
// holding the given tables, empty. It is the program's folder (ProgramDir())
// only after makeProgramDir().
struct ProgramFolder {
    QTemporaryDir dir;
    CDBConnection conn;
    Database db{conn};

    explicit ProgramFolder(std::span<const TableDef* const> tables) {
        OpenOrExit(conn, dbPath());
        for (const TableDef* t : tables)
            db.exec(t->createSql());
    }

    std::string dbPath() const { return (dir.path() + "/SysReg.db").toStdString(); }
    void makeProgramDir() const { SetProgramDir(dir.path().toStdString()); }
};
