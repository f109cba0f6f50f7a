// `jyx-admin verify`: the version chain of every transcript of a database,
// checked against the stored rows (app/TranscriptVersions.h).
#pragma once

#include "app/TranscriptVersions.h"

#include <functional>
#include <string>

struct VerifyCounts {
    long long transcripts = 0; // ids with a row, a chain or both
    long long sealed = 0, intact = 0, unsealed = 0, deleted = 0;
    long long tampered = 0, changedAfterSeal = 0;
    long long failed() const { return tampered + changedAfterSeal; }
};

struct VerifyFailure {
    std::string id;
    IntegrityReport report;
};

// Reads every row of jyx_content and every version once. `onFailure` hears
// of each transcript that was tampered with or changed after sealing, rows
// first in table order, then chains without a row. False, with `error`,
// when the database cannot be opened or read.
bool VerifyDb(const std::string& path, VerifyCounts& counts,
              const std::function<void(const VerifyFailure&)>& onFailure, std::string& error);

// "TAMPERED\t<reason>" or "CHANGED AFTER SEAL\t<reason>".
std::string FailureLine(const VerifyFailure& f);
