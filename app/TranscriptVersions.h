// Tamper evidence for transcripts. Every save that changes a transcript
// appends a version to a hash chain kept per transcript in the table
// jyx_version; storing new signature images seals a version. A transcript
// whose stored row no longer matches its last version was changed outside
// the program; one saved again after its last seal was changed after signing.
//
// Canonical content, format 1. A version's content hash is the SHA-256 of:
//   "JYXC1\n"
//   then, for each column of CanonicalColumns() in that order (every column
//   of jyx_content in table order except jyx_isupload, the upload state, and
//   jyx_4, the classic-case mark, which the program changes without editing
//   the transcript):
//     the column name, "=",
//     "-" when the value is NULL, otherwise the value's length in bytes as
//     decimal digits, ":" and the value's bytes exactly as stored,
//     "\n".
//   The bytes are those of each column's storage encoding (GBK or UTF-8 as
//   app/Schema.cpp fixes it; blobs byte for byte with their trailing zero),
//   so the hash can be recomputed from the database alone. A number written
//   by an outside tool counts by its text. When several rows share one id
//   (older databases), their contents follow one another in rowid order.
//
// Version hash, format 1: the SHA-256 of "JYXV1\n" followed by the fields
//   id, number (decimal), time, officer, event, content hash, previous hash,
//   note, each as its length in bytes (decimal), ":", its UTF-8 bytes and
//   "\n". Hashes are 64 lower-case hexadecimal digits; the previous hash of
//   version 1 is 64 zeros.
//
// The table (created when missing; nothing else of the database changes):
//   jyx_version(jyx_id, jyx_version, jyx_time, jyx_officer, jyx_event,
//               jyx_contenthash, jyx_prevhash, jyx_note, jyx_hash)
// with jyx_event "save", "seal" or "delete" and jyx_note "outside" when the
// stored content no longer matched the previous version as this one was
// written (the change outside the program stays on record).
//
// The chain detects a change made without rewriting the chain. Anyone who
// holds the database key can rewrite the chain as well; the check code
// printed on every page (print/CheckCode.h) ties a paper copy to its version,
// so such a rewrite no longer matches the signed paper.
#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CDBRecordSet;
class Database;

namespace versions {
inline constexpr const char* kSave = "save";
inline constexpr const char* kSeal = "seal";
inline constexpr const char* kDelete = "delete";
inline constexpr const char* kOutside = "outside";
} // namespace versions

// The columns of jyx_content the content hash covers, in order, and as a
// list for a select.
std::span<const char* const> CanonicalColumns();
std::string CanonicalColumnList();

// SHA-256 as 64 lower-case hexadecimal digits, over pieces fed in turn.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void add(std::string_view bytes);
    std::string hex(); // ends the hash
private:
    struct Context;
    Context* m_ctx;
};

struct TranscriptVersion {
    std::string id;
    long long number = 0;
    std::string time; // "%4d/%02d/%02d %02d:%02d:%02d"
    std::string officer;
    std::string event;       // versions::kSave, kSeal or kDelete
    std::string contentHash; // empty for a deletion
    std::string prevHash;
    std::string note; // "" or versions::kOutside
    std::string hash;
};
std::string VersionHash(const TranscriptVersion& v);

// The canonical content fed to a hash: its start, then each row (the
// canonical columns from position `first` of the set's current row).
void StartCanonicalContent(Sha256& h);
void AddCanonicalRow(Sha256& h, CDBRecordSet& set, int first);

// The columns of a version row in the order ReadVersionRow reads them.
inline constexpr const char* kVersionColumns =
    "jyx_id,jyx_version,jyx_time,jyx_officer,jyx_event,jyx_contenthash,jyx_prevhash,jyx_note,"
    "jyx_hash";
// The version at the current row of a query selecting kVersionColumns.
TranscriptVersion ReadVersionRow(CDBRecordSet& set);

// What the chain says about one transcript.
enum class Integrity {
    Unsealed,         // no versions: written before the chain existed (or by another program)
    Intact,           // the stored row is the last version; never signed
    Sealed,           // the stored row is the last version, and that version is sealed
    ChangedAfterSeal, // saved by the program after its last seal
    Tampered,         // changed outside the program, or the chain is broken
    Deleted,          // deleted by the program: no row, the chain ends in a deletion
};

struct IntegrityReport {
    Integrity state = Integrity::Unsealed;
    enum class Problem {
        None,
        ChainBroken,      // a version's number, previous hash or own hash is wrong
        OutsideBefore,    // a version was written over content changed outside
        ContentChanged,   // the stored row differs from the last version
        DeletedOutside,   // no row, yet the chain does not end in a deletion
        RecreatedOutside, // a row although the chain ends in a deletion
        ChangedAfterSeal,
    };
    Problem problem = Problem::None;
    long long atVersion = 0; // the version the problem concerns
    int versions = 0;
    std::string lastHash; // hash of the last version
    bool sealed() const { return state == Integrity::Sealed; }
    bool failed() const {
        return state == Integrity::Tampered || state == Integrity::ChangedAfterSeal;
    }
    // The problem for officers (Chinese) and for the administration tool.
    QString text() const;
    std::string englishText() const;
};

// What a chain says without its row: whether it holds together, and its last
// version. Checking a whole database keeps only this per transcript.
struct ChainSummary {
    int versions = 0;
    IntegrityReport::Problem problem = IntegrityReport::Problem::None;
    long long atVersion = 0;
    long long lastNumber = 0;
    long long lastSeal = 0; // 0 when never sealed
    std::string lastEvent;
    std::string lastContentHash;
    std::string lastHash;
};
ChainSummary SummariseChain(const std::vector<TranscriptVersion>& chain);
// The state from a chain and the content hash of the stored row (nullopt
// when there is no row).
IntegrityReport JudgeChain(const ChainSummary& chain,
                           const std::optional<std::string>& contentHash);
IntegrityReport EvaluateChain(const std::vector<TranscriptVersion>& chain,
                              const std::optional<std::string>& contentHash);

class TranscriptVersions {
public:
    explicit TranscriptVersions(Database& db) : m_db(db) {}

    // "create table if not exists jyx_version ..." and the indexes by id of
    // it and of jyx_content.
    bool ensureTable();
    bool tableExists();

    // The content hash of the stored row `id`; nullopt when there is none.
    // `failed` is set when the row could not be read.
    std::optional<std::string> contentHash(const QString& id, bool* failed = nullptr);
    // The versions of `id` in order (none when the table is missing).
    std::vector<TranscriptVersion> chain(const QString& id, bool* failed = nullptr);
    IntegrityReport check(const QString& id);

    // A write to a transcript's row goes between before() and one of the
    // record calls, all inside the writer's transaction, so the version
    // lands with the content or not at all.
    struct Before {
        QString id;
        std::vector<TranscriptVersion> chain;
        bool matched = true; // the stored row was the last version (or had none)
        bool failed = false;
    };
    Before before(const QString& id);
    // A save: appends a version unless the content is that of the last one.
    bool recordSave(const Before& before, const QString& id, const QString& officer,
                    const QDateTime& now);
    // New signature images were stored: appends a sealed version (unless the
    // last one is sealed with the same content).
    bool recordSeal(const Before& before, const QString& id, const QString& officer,
                    const QDateTime& now);
    // The row was deleted by the program: ends its chain, when it has one.
    bool recordDelete(const Before& before, const QString& id, const QString& officer,
                      const QDateTime& now);

private:
    Before forRow(const Before& before, const QString& id);
    // Appends `event` for the stored row unless the last version has the
    // same content and an event `repeats` accepts.
    bool appendUnlessRepeated(const Before& written, const QString& id, const char* event,
                              bool (*repeats)(const std::string& lastEvent), const QString& officer,
                              const QDateTime& now);
    bool append(const Before& before, const QString& id, const char* event,
                const std::string& contentHash, const QString& officer, const QDateTime& now);

    Database& m_db;
};

// The check code of a version hash: its first 8 hexadecimal digits.
QString CheckCodeOf(const std::string& versionHash);
