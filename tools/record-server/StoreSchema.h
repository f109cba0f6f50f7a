// The tables of the record store, one step per schema version, in the
// words of each database. The version reached is the one row of
// "schema_version"; a store made before that table existed is recognised by
// its tables (version 1: transcripts without pdf, 2: with it).
#pragma once

#include <cstddef>
#include <iterator>

struct SchemaStep {
    int version;
    const char* sqlite;   // empty: nothing to do there
    const char* postgres; // empty: nothing to do there
};

inline constexpr const char* kSchemaVersionTable =
    "create table if not exists schema_version(version integer not null)";

inline constexpr SchemaStep kSchemaSteps[] = {
    {1,
     "create table transcripts(account text not null, jyx_id text not null, "
     "fields text not null, uploaded_at integer not null, primary key(account, jyx_id))",
     "create table transcripts(account text not null, jyx_id text not null, "
     "fields text not null, uploaded_at bigint not null, primary key(account, jyx_id))"},
    {2, "alter table transcripts add column pdf text not null default ''",
     "alter table transcripts add column pdf text not null default ''"},
    // The uploaded files: a name points at the chunks of its current
    // content; a replacement writes new chunks and drops the old ones. The
    // embedded store keeps its files in the data folder instead.
    {3, "",
     "create sequence file_blobs; "
     "create table files(name text primary key, blob_id bigint not null, "
     "size bigint not null, stored_at bigint not null); "
     "create table file_chunks(blob_id bigint not null, seq integer not null, "
     "data bytea not null, primary key(blob_id, seq)); "
     // PDFs and PNGs are compressed already: not worth the attempt again.
     "alter table file_chunks alter column data set storage external"},
};

inline constexpr int kSchemaVersion = kSchemaSteps[std::size(kSchemaSteps) - 1].version;
