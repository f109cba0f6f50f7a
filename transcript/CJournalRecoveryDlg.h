// The offer at the start of a session after a run that did not end its
// editors: every unsaved journal entry (transcript/CrashJournal.h) with its
// particulars and text, to restore into an editor, discard, or keep for the
// next start. The layout is resources/ui/JournalRecovery.ui.
#pragma once

#include "transcript/CrashJournal.h"
#include "ui/FramedDialog.h"

#include <memory>
#include <vector>

class Database;
namespace Ui {
class JournalRecovery;
}

inline constexpr const char* kDiscardQuestion =
    "确定丢弃这份未保存的笔录内容吗？丢弃后将无法恢复。";

class CJournalRecoveryDlg : public FramedDialog {
    Q_OBJECT
public:
    CJournalRecoveryDlg(std::vector<JournalEntry> entries, Database& db, QWidget* parent = nullptr);
    ~CJournalRecoveryDlg() override;

    int entryCount() const { return int(m_entries.size()); }
    // The entry to restore once the dialog was accepted; nullptr otherwise.
    const JournalEntry* chosen() const;

public slots:
    void restore();
    void discard();

private:
    void showEntry(int row);
    int current() const;

    std::unique_ptr<Ui::JournalRecovery> m_ui;
    std::vector<JournalEntry> m_entries;
    Database& m_db;
    int m_chosen = -1;
};
