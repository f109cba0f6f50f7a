/*
 * Keeps the process-wide values as function-local statics, each built on its first call, and
 * normalises the program directory before storing it.
 */
#include "app/AppContext.h"

#include <QDir>
#include <QString>

namespace {
std::string& programDir() {
    static std::string dir;
    return dir;
}
} // namespace

SessionValues& Session() {
    static SessionValues values;
    return values;
}

CDBConnection& SystemDb() {
    static CDBConnection connection;
    return connection;
}

const std::string& ProgramDir() {
    return programDir();
}

void SetProgramDir(const std::string& dir) {
    std::string d = dir;
    // Trailing slashes are dropped but a lone "/" stays: "/opt/jyx//" becomes "/opt/jyx".
    while (d.size() > 1 && d.back() == '/')
        d.pop_back();
    programDir() = d;
    QDir::setSearchPaths("image", {QString::fromStdString(d + "/image")});
}

std::string ProgramPath(const std::string& relative) {
    if (!relative.empty() && relative.front() == '/')
        return programDir() + relative;
    return programDir() + "/" + relative;
}
