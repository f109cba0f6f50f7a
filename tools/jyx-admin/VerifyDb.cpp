/*
 * Verifies a whole database with one read of each table. `ReadChains` groups every jyx_version row
 * by transcript id and summarises each chain. `VerifyDb` then hashes each jyx_content row in rowid
 * order and judges each id's hash against its chain summary. Last, it judges the chains that no
 * row matched. An id found in more than one content row is rehashed over all its rows through
 * TranscriptVersions::contentHash. `Count` tallies every judgement by state and hands failures to
 * the callback.
 */
#include "tools/jyx-admin/VerifyDb.h"

#include "app/Database.h"
#include "app/Schema.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kStepDone = 101; // SQLITE_DONE: the rows ended without an error

// A read counts as failed unless the connection reports success and the last step result is 0 or
// kStepDone. On failure the message goes into `error` and true is returned.
bool ReadFailed(CDBConnection& db, CDBRecordSet& set, const std::string& what, std::string& error) {
    if (db.LastSucceeded() && (set.LastStepResult() == 0 || set.LastStepResult() == kStepDone))
        return false;
    error = "cannot read " + what + ": " + db.LastErrorMessage();
    return true;
}

// Every chain, summarised, by transcript id.
bool ReadChains(CDBConnection& connection, std::unordered_map<std::string, ChainSummary>& chains,
                std::string& error) {
    // A database without jyx_version gives an empty map, so every transcript is later judged
    // against an empty ChainSummary.
    if (!connection.TableExists("jyx_version"))
        return true;
    // Ordering by id, then version, then rowid makes each transcript's versions consecutive. A
    // chain can therefore be closed as soon as the id changes.
    CDBRecordSet set =
        connection.ExecuteQuery((std::string("select ") + kVersionColumns +
                                 " from jyx_version order by jyx_id,jyx_version,rowid")
                                    .c_str());
    if (!connection.LastSucceeded()) {
        error = "cannot read jyx_version: " + connection.LastErrorMessage();
        return false;
    }
    std::vector<TranscriptVersion> chain;
    auto flush = [&] {
        if (!chain.empty())
            chains.emplace(chain.front().id, SummariseChain(chain));
        chain.clear();
    };
    // When a row's id differs from the collected chain's id, that chain is summarised before the
    // row starts a new one. The last chain is flushed after the loop.
    for (; !set.IsEof(); set.MoveNext()) {
        TranscriptVersion v = ReadVersionRow(set);
        if (!chain.empty() && chain.front().id != v.id)
            flush();
        chain.push_back(std::move(v));
    }
    flush();
    return !ReadFailed(connection, set, "jyx_version", error);
}

void Count(VerifyCounts& counts, const std::string& id, const IntegrityReport& report,
           const std::function<void(const VerifyFailure&)>& onFailure) {
    ++counts.transcripts;
    switch (report.state) {
    case Integrity::Unsealed:
        ++counts.unsealed;
        break;
    case Integrity::Intact:
        ++counts.intact;
        break;
    case Integrity::Sealed:
        ++counts.sealed;
        break;
    case Integrity::Deleted:
        ++counts.deleted;
        break;
    case Integrity::ChangedAfterSeal:
        ++counts.changedAfterSeal;
        break;
    case Integrity::Tampered:
        ++counts.tampered;
        break;
    }
    // Only reports whose failed() is true reach the callback, and an empty callback is allowed.
    if (report.failed() && onFailure)
        onFailure({id, report});
}

} // namespace

bool VerifyDb(const std::string& path, VerifyCounts& counts,
              const std::function<void(const VerifyFailure&)>& onFailure, std::string& error) {
    // Counts are reset before anything is read. Every false return below happens before the first
    // Count call, so on failure the counts are all zero.
    counts = {};
    std::error_code ec;
    // The error_code overload does not throw. A missing path and a directory both end here.
    if (!std::filesystem::is_regular_file(path, ec)) {
        error = "no database file at " + path;
        return false;
    }
    CDBConnection connection;
    if (connection.Open(path.c_str()) != 0) {
        error = "cannot open " + path + ": " + connection.LastErrorMessage();
        return false;
    }
    std::unordered_map<std::string, ChainSummary> chains;
    if (!ReadChains(connection, chains, error))
        return false;

    // Rows in table order, hashed as they are read; an id met twice is
    // hashed again over all its rows at the end.
    std::vector<std::pair<std::string, std::string>> rows; // id, content hash
    std::unordered_map<std::string, std::size_t> seen;
    std::unordered_set<std::string> repeated;
    {
        CDBRecordSet set = connection.ExecuteQuery(
            ("select jyx_id," + CanonicalColumnList() + " from jyx_content order by rowid")
                .c_str());
        if (!connection.LastSucceeded()) {
            error = "cannot read jyx_content: " + connection.LastErrorMessage();
            return false;
        }
        for (; !set.IsEof(); set.MoveNext()) {
            std::string id = ReadText(set, 0, ColumnEncoding::Gbk);
            Sha256 h;
            StartCanonicalContent(h);
            AddCanonicalRow(h, set, 1);
            // For an id met again, the slot of its first row stays and the later row's hash is
            // dropped. The id's hash is recomputed over all its rows after the loop.
            if (!seen.emplace(id, rows.size()).second) {
                repeated.insert(id);
                continue;
            }
            rows.emplace_back(std::move(id), h.hex());
        }
        if (ReadFailed(connection, set, "jyx_content", error))
            return false;
    }
    Database db(connection);
    TranscriptVersions versions(db);
    for (const std::string& id : repeated) {
        bool failed = false;
        // The slot of the id's first row receives the hash over all of its rows, and `failed`
        // reports a read error.
        rows[seen[id]].second = *versions.contentHash(QString::fromStdString(id), &failed);
        if (failed) {
            error = "cannot read the rows of " + id + ": " + connection.LastErrorMessage();
            return false;
        }
    }
    // Each matched chain is erased, so what remains in `chains` afterwards are the chains that
    // have no content row.
    for (const auto& [id, hash] : rows) {
        const auto chain = chains.find(id);
        Count(counts, id, JudgeChain(chain == chains.end() ? ChainSummary{} : chain->second, hash),
              onFailure);
        if (chain != chains.end())
            chains.erase(chain);
    }
    std::vector<std::string> rowless;
    for (const auto& entry : chains)
        rowless.push_back(entry.first);
    // Iteration order of unordered_map is unspecified. Sorting gives rowless chains a stable id
    // order in the report.
    std::sort(rowless.begin(), rowless.end());
    for (const std::string& id : rowless)
        Count(counts, id, JudgeChain(chains[id], std::nullopt), onFailure);
    return true;
}

std::string FailureLine(const VerifyFailure& f) {
    // Every state other than ChangedAfterSeal is labelled TAMPERED.
    const char* state =
        f.report.state == Integrity::ChangedAfterSeal ? "CHANGED AFTER SEAL" : "TAMPERED";
    return std::string(state) + "\t" + f.report.englishText();
}
