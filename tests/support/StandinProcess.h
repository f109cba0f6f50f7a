// A stand-in program of tools/ run as a process for a test: started with
// its arguments, its standard output read line by line, ended (by its own
// process id) when the test is over.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>

class StandinProcess {
public:
    StandinProcess(const QString& program, const QStringList& arguments,
                   const QString& workDir = QString()) {
        m_process.setProgram(program);
        m_process.setArguments(arguments);
        if (!workDir.isEmpty())
            m_process.setWorkingDirectory(workDir);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        m_started = m_process.waitForStarted(10000);
    }
    ~StandinProcess() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool started() const { return m_started; }

    // The first line beginning with `prefix` not taken yet; empty when none
    // came in time.
    QString waitForLine(const QString& prefix, int timeoutMs = 15000) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            take();
            for (qsizetype i = m_next; i < m_lines.size(); ++i)
                if (m_lines[i].startsWith(prefix)) {
                    m_next = i + 1;
                    return m_lines[i];
                }
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return {};
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        }
    }
    // Every line so far that begins with `prefix`, after waiting (up to
    // `timeoutMs`) until there are at least `atLeast` of them.
    QStringList linesStartingWith(const QString& prefix, int atLeast = 0, int timeoutMs = 15000) {
        QDeadlineTimer deadline(timeoutMs);
        take();
        while (count(prefix) < atLeast && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning) {
            m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            take();
        }
        QStringList out;
        for (const QString& line : m_lines)
            if (line.startsWith(prefix))
                out << line;
        return out;
    }
    bool waitForExit(int timeoutMs = 15000) {
        return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
    }
    int exitCode() const { return m_process.exitCode(); }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }

private:
    qsizetype count(const QString& prefix) const {
        return std::count_if(m_lines.begin(), m_lines.end(),
                             [&](const QString& line) { return line.startsWith(prefix); });
    }
    void take() {
        m_buffer += m_process.readAllStandardOutput();
        qsizetype nl;
        while ((nl = m_buffer.indexOf('\n')) >= 0) {
            m_lines << QString::fromUtf8(m_buffer.left(nl));
            m_buffer.remove(0, nl + 1);
        }
    }

    QProcess m_process;
    bool m_started = false;
    QByteArray m_buffer;
    QStringList m_lines;
    qsizetype m_next = 0;
};
