// A PostgreSQL schema of its own for one test, in the cluster named by
// JYX_TEST_POSTGRES (scripts/with-postgres.sh starts one and sets it; CI
// always runs the tests that way). Without it the database tests skip and
// say so; under CI, or with a cluster named but not reachable, they fail.
#pragma once

#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>

class TestDatabase {
public:
    TestDatabase() {
        const char* base = std::getenv("JYX_TEST_POSTGRES");
        if (!base || !*base) {
            m_missing = std::getenv("CI") ? ""
                                          : "PostgreSQL tests skipped: no cluster named in "
                                            "JYX_TEST_POSTGRES (run the tests through "
                                            "scripts/with-postgres.sh)";
            m_error = "JYX_TEST_POSTGRES is not set, and CI always runs with PostgreSQL";
            return;
        }
        static std::atomic<int> counter{0};
        m_schema = "jyx_test_" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        m_base = base;
        try {
            m_admin = std::make_unique<pqxx::connection>(m_base);
            pqxx::nontransaction(*m_admin).exec("create schema " + m_schema);
        } catch (const std::exception& e) {
            m_error =
                std::string("PostgreSQL named in JYX_TEST_POSTGRES is not usable: ") + e.what();
            m_admin.reset();
        }
    }
    ~TestDatabase() {
        if (!m_admin)
            return;
        try {
            pqxx::nontransaction(*m_admin).exec("drop schema " + m_schema + " cascade");
        } catch (const std::exception&) {
        }
    }

    bool ready() const { return bool(m_admin); }
    // Unique among the tests sharing the cluster.
    const std::string& schema() const { return m_schema; }
    // Why there is no database: a reason to skip, or else an error.
    const std::string& skipReason() const { return m_missing; }
    const std::string& error() const { return m_error; }

    // A connection string whose tables live in this test's schema.
    std::string conninfo() const { return m_base + " options='-csearch_path=" + m_schema + "'"; }
    // A connection of the test's own, in the test's schema.
    std::unique_ptr<pqxx::connection> connect() const {
        return std::make_unique<pqxx::connection>(conninfo());
    }

private:
    std::string m_base;
    std::string m_schema;
    std::string m_missing;
    std::string m_error;
    std::unique_ptr<pqxx::connection> m_admin;
};

// Skips the test when no cluster is named (outside CI), fails it when a
// named one cannot be used.
#define JYX_REQUIRE_POSTGRES(db)                                                                   \
    do {                                                                                           \
        if (!(db).ready()) {                                                                       \
            if (!(db).skipReason().empty())                                                        \
                GTEST_SKIP() << (db).skipReason();                                                 \
            FAIL() << (db).error();                                                                \
        }                                                                                          \
    } while (false)
