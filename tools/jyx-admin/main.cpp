// jyx-admin: writes the delivered system database, provisions its account
// row and reports what a database holds.
#include "app/Clock.h"
#include "app/SingleInstance.h"
#include "tools/jyx-admin/AdminDb.h"
#include "tools/jyx-admin/PersonImport.h"
#include "tools/jyx-admin/VerifyDb.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Printed to stdout for help, and to stderr after each usage error.
constexpr const char* kUsage =
    "Usage:\n"
    "  jyx-admin create-db PATH [--force] [--data DIR]\n"
    "      Write the delivered, encrypted system database to PATH: every table,\n"
    "      the settings row, the print formats, the transcript kinds with their\n"
    "      heading templates, the question templates and the division codes.\n"
    "      An existing file is replaced only with --force, and never while Jyx runs. The rows are "
    "read\n"
    "      from DIR (default: the data folder beside this program).\n"
    "  jyx-admin set-account --db PATH NAME PASSWORD FULLNAME IDNUMBER\n"
    "      Make this account the one login account of the database at PATH.\n"
    "  jyx-admin import-persons [--db PATH] [--replace] FILE.csv\n"
    "      Add the persons of FILE.csv to the person-information library\n"
    "      (person_info) of the database at PATH (default: SysReg.db in $JYX_HOME\n"
    "      or beside this program). The header row names the letter columns\n"
    "      (A, B, ..., BO); B is the ID number the keywords look up. UTF-8 or\n"
    "      GBK text. --replace empties the library first. All rows or none.\n"
    "  jyx-admin info PATH\n"
    "      List the tables of the database at PATH with their row counts.\n"
    "  jyx-admin verify DB\n"
    "      Check the version chain of every transcript of the database DB against\n"
    "      its stored row. Prints one line per transcript that was changed outside\n"
    "      the program (or whose chain was altered) or changed after it was sealed,\n"
    "      then a summary. Exit status 1 when any transcript fails.\n"
    "  jyx-admin --help\n"
    "      Show this text.\n"
    "Exit status: 0 on success, 1 when the operation failed, 2 on wrong usage.\n";

// Prints the problem, then the whole usage text, and returns 2, the wrong-usage exit status.
int Usage(const char* problem) {
    std::fprintf(stderr, "jyx-admin: %s\n%s", problem, kUsage);
    return 2;
}

// Returns 1, the exit status for an operation that failed.
int Failure(const std::string& error) {
    std::fprintf(stderr, "jyx-admin: %s\n", error.c_str());
    return 1;
}

int CreateDb(const std::vector<std::string>& args) {
    std::string path, dataDir;
    bool force = false;
    // Options may come in any order, and the first argument not starting with '-' is the PATH. A
    // second such argument, an unknown option, or a --data with no value after it ends in a usage
    // error. For example, "create-db a.db b.db" fails on b.db.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--force")
            force = true;
        else if (args[i] == "--data" && i + 1 < args.size())
            dataDir = args[++i];
        else if (!args[i].empty() && args[i][0] != '-' && path.empty())
            path = args[i];
        else
            return Usage(("create-db: unexpected argument " + args[i]).c_str());
    }
    if (path.empty())
        return Usage("create-db needs a PATH");
    std::string dir = FindDataDir(dataDir), error;
    DeliveredData data;
    // The delivered rows are loaded, with the current clock time, before anything is done to
    // `path`. A bad data folder therefore leaves an existing file untouched.
    if (!LoadDeliveredData(dir, CurrentClock().now(), data, error))
        return Failure(error);
    // A running program keeps the database open: replacing the file under it
    // would leave it writing into a deleted file. Holding the program's own
    // lock also keeps it from starting while the file is written.
    SingleInstance program;
    std::error_code ignored;
    // The lock is tried only when something already exists at `path`. An error from exists() is
    // ignored and treated as "does not exist". `program` lives until this function returns, which
    // covers the CreateDeliveredDb call.
    if (std::filesystem::exists(path, ignored) && !program.acquire())
        return Failure("Jyx is running (it holds " + program.lockPath().toStdString() +
                       "): close it before replacing its database " + path);
    int rows = 0;
    if (!CreateDeliveredDb(path, data, force, error, &rows))
        return Failure(error);
    // The table count comes from schema::all(), not from the written file.
    std::printf("Created %s: %zu tables, %d rows (data from %s)\n", path.c_str(),
                schema::all().size(), rows, dir.c_str());
    return 0;
}

int SetAccountCommand(const std::vector<std::string>& args) {
    // Exactly six arguments in a fixed order: --db, the path, name, password, full name and ID
    // number.
    if (args.size() != 6 || args[0] != "--db")
        return Usage("set-account needs --db PATH NAME PASSWORD FULLNAME IDNUMBER");
    std::string error;
    Account account{args[2], args[3], args[4], args[5]};
    if (!SetAccount(args[1], account, error))
        return Failure(error);
    std::printf("Account %s set in %s\n", account.name.c_str(), args[1].c_str());
    return 0;
}

std::string DefaultDbPath() {
    // JYX_HOME wins when it is set and non-empty. Otherwise the folder of the running executable
    // is read from /proc/self/exe, for example /opt/jyx/bin/jyx-admin gives
    // /opt/jyx/bin/SysReg.db. If that link cannot be read, the current directory is used.
    if (const char* home = std::getenv("JYX_HOME"); home && *home)
        return std::string(home) + "/SysReg.db";
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (ec ? std::filesystem::path(".") : exe.parent_path()).string() + "/SysReg.db";
}

int ImportPersonsCommand(const std::vector<std::string>& args) {
    std::string db, csv;
    bool replace = false;
    // Same argument rules as create-db, with the CSV file as the one positional argument and --db
    // taking a value.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--replace")
            replace = true;
        else if (args[i] == "--db" && i + 1 < args.size())
            db = args[++i];
        else if (!args[i].empty() && args[i][0] != '-' && csv.empty())
            csv = args[i];
        else
            return Usage(("import-persons: unexpected argument " + args[i]).c_str());
    }
    if (csv.empty())
        return Usage("import-persons needs a FILE.csv");
    if (db.empty())
        db = DefaultDbPath();
    std::string error;
    int rows = 0;
    if (!ImportPersons(db, csv, replace, error, &rows))
        return Failure(error);
    std::printf("Imported %d persons into %s\n", rows, db.c_str());
    return 0;
}

int Info(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return Usage("info needs exactly one PATH");
    std::string report, error;
    if (!DescribeDb(args[0], report, error))
        return Failure(error);
    std::fputs(report.c_str(), stdout);
    return 0;
}

int Verify(const std::vector<std::string>& args) {
    if (args.size() != 1)
        return Usage("verify needs exactly one DB");
    VerifyCounts counts;
    std::string error;
    // Timing covers only VerifyDb, not the printing of the summary.
    const auto start = std::chrono::steady_clock::now();
    const bool ok = VerifyDb(
        args[0], counts,
        [](const VerifyFailure& f) {
            // Each failure line is the id, a tab, then FailureLine's state and reason.
            std::printf("%s\t%s\n", f.id.c_str(), FailureLine(f).c_str());
        },
        error);
    if (!ok)
        return Failure(error);
    // The rate is guarded, so a run measured at 0 seconds prints 0 per second instead of dividing
    // by zero.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld transcripts checked in %.2f s (%.0f per second): %lld sealed, %lld intact, "
                "%lld unsealed (no versions), %lld deleted; %lld failed (%lld tampered, %lld "
                "changed after sealing)\n",
                counts.transcripts, seconds,
                seconds > 0 ? double(counts.transcripts) / seconds : 0.0, counts.sealed,
                counts.intact, counts.unsealed, counts.deleted, counts.failed(), counts.tampered,
                counts.changedAfterSeal);
    // Even when the database was read completely, the exit status is 1 if any transcript failed.
    return counts.failed() > 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage("no command given");
    std::string command = argv[1];
    // Everything after the command word is handed to the command's own parser.
    std::vector<std::string> args(argv + 2, argv + argc);
    // Help is checked before the commands, so it needs no database.
    if (command == "--help" || command == "-h" || command == "help") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == "create-db")
        return CreateDb(args);
    if (command == "set-account")
        return SetAccountCommand(args);
    if (command == "import-persons")
        return ImportPersonsCommand(args);
    if (command == "info")
        return Info(args);
    if (command == "verify")
        return Verify(args);
    return Usage(("unknown command " + command).c_str());
}
