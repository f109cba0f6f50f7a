/*
 * Keeps a hash-linked history of each transcript in jyx_version. Saves, seals and deletions append
 * versions, and each version's SHA-256 covers its own fields and the previous version's hash. Its
 * content hash covers that id's jyx_content rows. SummariseChain re-checks the links, JudgeChain
 * compares the last version with the content now stored, and EvaluateChain joins the two. A writer
 * calls before() ahead of changing the row, writes the row, then passes that Before to recordSave,
 * recordSeal or recordDelete, so a change made outside the program between versions is noted in
 * the next one.
 */
#include "app/TranscriptVersions.h"

#include "app/Clock.h"
#include "app/Database.h"
#include "app/Schema.h"

#include <openssl/evp.h>

namespace {

// A step that stops with any other code has ended the rows early, so contentHash marks its partial
// hash as failed.
constexpr int kStepDone = 101; // SQLITE_DONE: the rows ended without an error

constexpr char kZeroHash[] = "0000000000000000000000000000000000000000000000000000000000000000";

constexpr const char* kCreateTable =
    "create table if not exists jyx_version (jyx_id text,jyx_version integer,jyx_time text,"
    "jyx_officer text,jyx_event text,jyx_contenthash text,jyx_prevhash text,jyx_note text,"
    "jyx_hash text)";
constexpr const char* kCreateIndex =
    "create index if not exists jyx_version_id on jyx_version(jyx_id,jyx_version)";
// Every save reads its row by id before and after writing; the records
// browser makes the same index when it opens. An index changes nothing of
// what the table's statements see.
constexpr const char* kCreateContentIndex =
    "create index if not exists jyx_content_id on jyx_content(jyx_id)";

// Every column of jyx_content but the upload state and the classic-case mark.
const std::vector<const char*>& Columns() {
    // Built once, in schema order. Leaving out jyx_isupload and jyx_4 means a change to the upload
    // state or the classic-case mark leaves the content hash as it was. Changing this list, or the
    // schema's column order, changes every content hash, and stored versions would then be judged
    // ContentChanged.
    static const std::vector<const char*> columns = [] {
        std::vector<const char*> c;
        for (const ColumnDef& column : schema::jyx_content.columns) {
            const std::string_view name = column.name;
            if (name != "jyx_isupload" && name != "jyx_4")
                c.push_back(column.name);
        }
        return c;
    }();
    return columns;
}

const std::string& ContentSelect() {
    // order by rowid hashes several rows of one id in insertion order, so the same rows always
    // give the same hash.
    static const std::string sql =
        "select " + CanonicalColumnList() + " from jyx_content where jyx_id=? order by rowid";
    return sql;
}

// The length prefix keeps field boundaries: "a","bc" adds "1:a\n2:bc\n", while "ab","c" adds
// "2:ab\n1:c\n", and the two hash differently.
void AddField(Sha256& h, std::string_view bytes) {
    h.add(std::to_string(bytes.size()));
    h.add(":");
    h.add(bytes);
    h.add("\n");
}

std::string u8(const QString& s) {
    return s.toStdString();
}

} // namespace

std::span<const char* const> CanonicalColumns() {
    return Columns();
}

std::string CanonicalColumnList() {
    std::string list;
    for (const char* c : Columns())
        list += std::string(list.empty() ? "" : ",") + c;
    return list;
}

void StartCanonicalContent(Sha256& h) {
    h.add("JYXC1\n");
}

// first is the position in the set of the first canonical column; contentHash passes 0 because its
// select lists those columns first. A NULL adds "-\n" while empty text adds "0:\n", so the two are
// told apart.
void AddCanonicalRow(Sha256& h, CDBRecordSet& set, int first) {
    const auto& columns = Columns();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const int at = first + int(i);
        h.add(columns[i]);
        h.add("=");
        if (set.FieldIsNull(at)) {
            h.add("-\n");
            continue;
        }
        int size = 0;
        const unsigned char* bytes = set.GetBlobValue(at, size);
        AddField(h, std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(size)));
    }
}

// ---------------------------------------------------------------- SHA-256

struct Sha256::Context {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
};

Sha256::Sha256() : m_ctx(new Context) {
    EVP_DigestInit_ex(m_ctx->ctx, EVP_sha256(), nullptr);
}

Sha256::~Sha256() {
    EVP_MD_CTX_free(m_ctx->ctx);
    delete m_ctx;
}

void Sha256::add(std::string_view bytes) {
    if (!bytes.empty())
        EVP_DigestUpdate(m_ctx->ctx, bytes.data(), bytes.size());
}

std::string Sha256::hex() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // This finishes the digest, so each Sha256 object yields one hash: hex is called once, after
    // the last add.
    EVP_DigestFinal_ex(m_ctx->ctx, digest, &size);
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (unsigned int i = 0; i < size; ++i) {
        // Each byte gives its high nibble, then its low one: 0xA7 gives "a7", and 32 digest bytes
        // give 64 lowercase digits.
        out += kDigits[digest[i] >> 4];
        out += kDigits[digest[i] & 15];
    }
    return out;
}

// Covers every field but the hash itself, with the number as decimal text. Because prevHash is
// included, each version's hash depends on all the versions before it.
std::string VersionHash(const TranscriptVersion& v) {
    Sha256 h;
    h.add("JYXV1\n");
    AddField(h, v.id);
    AddField(h, std::to_string(v.number));
    AddField(h, v.time);
    AddField(h, v.officer);
    AddField(h, v.event);
    AddField(h, v.contentHash);
    AddField(h, v.prevHash);
    AddField(h, v.note);
    return h.hex();
}

QString CheckCodeOf(const std::string& versionHash) {
    return QString::fromLatin1(versionHash.substr(0, 8));
}

// ---------------------------------------------------------------- evaluation

QString IntegrityReport::text() const {
    const QString n = QString::number(atVersion);
    switch (problem) {
    case Problem::None:
        break;
    case Problem::ChainBroken:
        return QStringLiteral("版本记录在第%1版处被改动，无法证明笔录未被修改。").arg(n);
    case Problem::OutsideBefore:
        return QStringLiteral("第%1版保存之前，笔录已在本程序之外被修改。").arg(n);
    case Problem::ContentChanged:
        return QStringLiteral("笔录的存储内容与第%1版不符，已在本程序之外被修改。").arg(n);
    case Problem::DeletedOutside:
        return QStringLiteral("笔录在本程序之外被删除。");
    case Problem::RecreatedOutside:
        return QStringLiteral("笔录删除后又在本程序之外被重新写入。");
    case Problem::ChangedAfterSeal:
        return QStringLiteral("笔录在第%1版签名封存之后又被修改过。").arg(n);
    }
    return {};
}

std::string IntegrityReport::englishText() const {
    const std::string n = std::to_string(atVersion);
    switch (problem) {
    case Problem::None:
        break;
    case Problem::ChainBroken:
        return "version chain broken at version " + n;
    case Problem::OutsideBefore:
        return "changed outside the program before version " + n;
    case Problem::ContentChanged:
        return "stored content differs from version " + n + " (changed outside the program)";
    case Problem::DeletedOutside:
        return "row deleted outside the program";
    case Problem::RecreatedOutside:
        return "row written again outside the program after its deletion";
    case Problem::ChangedAfterSeal:
        return "changed after it was sealed at version " + n;
    }
    return {};
}

ChainSummary SummariseChain(const std::vector<TranscriptVersion>& chain) {
    using P = IntegrityReport::Problem;
    ChainSummary c;
    c.versions = int(chain.size());
    if (chain.empty())
        return c;
    const std::string* previous = nullptr;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const TranscriptVersion& v = chain[i];
        // Versions must be numbered 1, 2, 3 and so on in stored order. The second, for example,
        // must have number 2, a prevHash equal to the first version's hash, and a hash that
        // recomputes.
        const long long n = (long long)(i) + 1;
        if (v.number != n || v.prevHash != (previous ? *previous : std::string(kZeroHash)) ||
            v.hash != VersionHash(v)) {
            // The first broken link ends the walk and overrides any earlier OutsideBefore;
            // versions after it are not checked.
            c.problem = P::ChainBroken;
            c.atVersion = n;
            return c;
        }
        previous = &v.hash;
        // Only the first outside note is kept, but the walk goes on, so a later broken link still
        // wins.
        if (v.note == versions::kOutside && c.problem == P::None) {
            c.problem = P::OutsideBefore;
            c.atVersion = n;
        }
        // Records the last seal's number: a chain of save, seal, save leaves lastSeal at 2 and
        // lastEvent as save.
        if (v.event == versions::kSeal)
            c.lastSeal = n;
    }
    const TranscriptVersion& last = chain.back();
    c.lastNumber = last.number;
    c.lastEvent = last.event;
    c.lastContentHash = last.contentHash;
    c.lastHash = last.hash;
    return c;
}

IntegrityReport JudgeChain(const ChainSummary& c, const std::optional<std::string>& contentHash) {
    using P = IntegrityReport::Problem;
    // Tests run in this order: chain problems, then a chain ended by deletion, then a missing or
    // differing row, and only then the seal states.
    IntegrityReport r;
    r.versions = c.versions;
    if (c.versions == 0)
        return r; // Unsealed
    r.lastHash = c.lastHash;
    auto tampered = [&r](P problem, long long at) {
        r.state = Integrity::Tampered;
        r.problem = problem;
        r.atVersion = at;
        return r;
    };
    if (c.problem != P::None)
        return tampered(c.problem, c.atVersion);
    // After a recorded deletion the row must be absent. Absent gives Deleted; present gives
    // RecreatedOutside at the deletion's number.
    if (c.lastEvent == versions::kDelete) {
        if (contentHash)
            return tampered(P::RecreatedOutside, c.lastNumber);
        r.state = Integrity::Deleted;
        return r;
    }
    if (!contentHash)
        return tampered(P::DeletedOutside, c.lastNumber);
    if (*contentHash != c.lastContentHash)
        return tampered(P::ContentChanged, c.lastNumber);
    // For save, seal, save with matching content, the state is ChangedAfterSeal at version 2,
    // which is not Tampered.
    if (c.lastEvent == versions::kSeal) {
        r.state = Integrity::Sealed;
    } else if (c.lastSeal > 0) {
        r.state = Integrity::ChangedAfterSeal;
        r.problem = P::ChangedAfterSeal;
        r.atVersion = c.lastSeal;
    } else {
        r.state = Integrity::Intact;
    }
    return r;
}

IntegrityReport EvaluateChain(const std::vector<TranscriptVersion>& chain,
                              const std::optional<std::string>& contentHash) {
    return JudgeChain(SummariseChain(chain), contentHash);
}

// ---------------------------------------------------------------- the table

bool TranscriptVersions::ensureTable() {
    return m_db.exec(kCreateTable) && m_db.exec(kCreateIndex) && m_db.exec(kCreateContentIndex);
}

bool TranscriptVersions::tableExists() {
    return m_db.connection().TableExists("jyx_version");
}

// Absent content and a failed query both give nullopt, and failed tells them apart. It is only
// ever set, never cleared, so the caller starts it at false.
std::optional<std::string> TranscriptVersions::contentHash(const QString& id, bool* failed) {
    CDBRecordSet set =
        m_db.query(ContentSelect(), SqlArgs().col(schema::jyx_content, "jyx_id", u8(id)));
    if (!m_db.connection().LastSucceeded()) {
        if (failed)
            *failed = true;
        return std::nullopt;
    }
    if (set.IsEof())
        return std::nullopt;
    Sha256 h;
    StartCanonicalContent(h);
    for (; !set.IsEof(); set.MoveNext())
        AddCanonicalRow(h, set, 0);
    // When failed is given, a row read that stops with an error still returns the partial hash but
    // marks it failed.
    if (failed && set.LastStepResult() != kStepDone)
        *failed = true;
    return h.hex();
}

std::vector<TranscriptVersion> TranscriptVersions::chain(const QString& id, bool* failed) {
    std::vector<TranscriptVersion> out;
    if (!tableExists())
        return out;
    // Rows are ordered by number, then rowid, so duplicate numbers stay in insertion order and
    // SummariseChain reports them as a broken chain.
    CDBRecordSet set = m_db.query(std::string("select ") + kVersionColumns +
                                      " from jyx_version where jyx_id=? order by jyx_version,rowid",
                                  SqlArgs().text(u8(id)));
    if (!m_db.connection().LastSucceeded()) {
        if (failed)
            *failed = true;
        return out;
    }
    for (; !set.IsEof(); set.MoveNext())
        out.push_back(ReadVersionRow(set));
    return out;
}

// Columns are read by position, 0 to 8, so kVersionColumns must list id, version, time, officer,
// event, content hash, previous hash, note and hash in that order.
TranscriptVersion ReadVersionRow(CDBRecordSet& set) {
    TranscriptVersion v;
    v.id = set.GetStringValue(0);
    v.number = set.GetInt64Value(1);
    v.time = set.GetStringValue(2);
    v.officer = set.GetStringValue(3);
    v.event = set.GetStringValue(4);
    v.contentHash = set.GetStringValue(5);
    v.prevHash = set.GetStringValue(6);
    v.note = set.GetStringValue(7);
    v.hash = set.GetStringValue(8);
    return v;
}

IntegrityReport TranscriptVersions::check(const QString& id) {
    std::vector<TranscriptVersion> versions = chain(id);
    if (versions.empty())
        return {};
    return EvaluateChain(versions, contentHash(id));
}

TranscriptVersions::Before TranscriptVersions::before(const QString& id) {
    Before b;
    b.id = id;
    if (id.isEmpty())
        return b;
    // This must run before the row is written, because matched records whether the stored row
    // still matched the last version at that moment.
    b.chain = chain(id, &b.failed);
    if (b.chain.empty())
        return b;
    const std::optional<std::string> stored = contentHash(id, &b.failed);
    const TranscriptVersion& last = b.chain.back();
    // After a recorded deletion, matching means there is no row; otherwise the stored hash must
    // equal the last version's content hash.
    b.matched = last.event == versions::kDelete ? !stored : stored && *stored == last.contentHash;
    return b;
}

TranscriptVersions::Before TranscriptVersions::forRow(const Before& before, const QString& id) {
    if (before.id == id)
        return before;
    // A row created under a new id: it did not exist before the write, and
    // a chain of that id can only have ended in a deletion.
    Before b;
    b.id = id;
    b.chain = chain(id, &b.failed);
    b.matched = b.chain.empty() || b.chain.back().event == versions::kDelete;
    b.failed = b.failed || before.failed;
    return b;
}

bool TranscriptVersions::append(const Before& before, const QString& id, const char* event,
                                const std::string& contentHash, const QString& officer,
                                const QDateTime& now) {
    // Nothing is appended when reading the chain failed, so a version is never linked to a guessed
    // predecessor.
    if (before.failed || !ensureTable())
        return false;
    TranscriptVersion v;
    v.id = u8(id);
    // A chain of 3 versions gives number 4, with prevHash equal to version 3's hash; an empty
    // chain gives 1 and kZeroHash.
    v.number = (long long)(before.chain.size()) + 1;
    v.time = u8(FormatDateTime(now));
    v.officer = u8(officer);
    v.event = event;
    v.contentHash = contentHash;
    v.prevHash = before.chain.empty() ? std::string(kZeroHash) : before.chain.back().hash;
    // A row that no longer matched its last version when it was read gets the outside note, which
    // SummariseChain later reports as OutsideBefore.
    v.note = before.matched ? "" : versions::kOutside;
    v.hash = VersionHash(v);
    return m_db.exec("insert into jyx_version(jyx_id,jyx_version,jyx_time,jyx_officer,jyx_event,"
                     "jyx_contenthash,jyx_prevhash,jyx_note,jyx_hash)values(?,?,?,?,?,?,?,?,?)",
                     SqlArgs()
                         .text(v.id)
                         .text(std::to_string(v.number))
                         .text(v.time)
                         .text(v.officer)
                         .text(v.event)
                         .text(v.contentHash)
                         .text(v.prevHash)
                         .text(v.note)
                         .text(v.hash));
}

// A save after a seal with unchanged content also adds nothing, so the transcript stays Sealed.
bool TranscriptVersions::recordSave(const Before& written, const QString& id,
                                    const QString& officer, const QDateTime& now) {
    // Saved again without a change: nothing to add (unless the chain ended).
    return appendUnlessRepeated(
        written, id, versions::kSave,
        [](const std::string& lastEvent) { return lastEvent != versions::kDelete; }, officer, now);
}

bool TranscriptVersions::recordSeal(const Before& written, const QString& id,
                                    const QString& officer, const QDateTime& now) {
    // A seal is skipped only when the last version is already a seal of the same content; a seal
    // after an unchanged save is appended.
    return appendUnlessRepeated(
        written, id, versions::kSeal,
        [](const std::string& lastEvent) { return lastEvent == versions::kSeal; }, officer, now);
}

bool TranscriptVersions::appendUnlessRepeated(const Before& written, const QString& id,
                                              const char* event,
                                              bool (*repeats)(const std::string& lastEvent),
                                              const QString& officer, const QDateTime& now) {
    // The hash is read after the write, so the version records the content as written. A missing
    // row or a failed read appends nothing and returns false.
    const Before before = forRow(written, id);
    bool failed = before.failed;
    const std::optional<std::string> stored = contentHash(id, &failed);
    if (failed || !stored)
        return false;
    // The repeat test needs matched: if the row was changed outside since the last version, even
    // the same content gets a new version carrying the outside note.
    if (before.matched && !before.chain.empty()) {
        const TranscriptVersion& last = before.chain.back();
        if (repeats(last.event) && last.contentHash == *stored)
            return true;
    }
    return append(before, id, event, *stored, officer, now);
}

bool TranscriptVersions::recordDelete(const Before& before, const QString& id,
                                      const QString& officer, const QDateTime& now) {
    // A failed read with an empty chain is not treated as never versioned; append then returns
    // false.
    if (before.chain.empty() && !before.failed)
        return true; // never versioned: nothing to end
    // A deletion version carries an empty content hash.
    return append(before, id, versions::kDelete, std::string(), officer, now);
}
