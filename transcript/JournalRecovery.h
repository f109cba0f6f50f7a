// Offering unsaved journal entries back (transcript/CrashJournal.h) and the
// crash journal's part of a session.
#pragma once

#include "app/AppContext.h"
#include "transcript/CrashJournal.h"

class CJyxMakeDlg;
class QWidget;

// An editor (not shown yet) holding the entry: the stored transcript it was
// made from, when that still exists, with the entry's particulars and text
// over it. The editor continues the entry, so it stays until saved or
// discarded.
CJyxMakeDlg* RestoreJournalEntry(QWidget* parent, const JournalEntry& entry,
                                 CDBConnection& connection = SystemDb());
// Offers every entry: restored ones run in a modal editor one after another;
// "以后再说" keeps the rest for the next start.
void OfferJournalRecovery(QWidget* parent, CDBConnection& connection = SystemDb());
// The main window's opening: the write-ahead log for as long as the window
// lives (app/WriteAheadLog.h), then the offer.
void StartCrashJournal(QWidget* mainWindow);
