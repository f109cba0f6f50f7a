// The program's composition: which dialog each command of the main window
// opens. This file and main.cpp are the only ones of app/ that reach into the
// higher folders (net, print, transcript, records); everything else in app/
// sits below them.
#include "app/CJyxApp.h"

#include "app/AppContext.h"
#include "app/CJyxAddressManager.h"
#include "app/CUserManagerDlg.h"
#include "net/ServerCommandCheck.h"
#include "print/PrintTranscript.h"
#include "records/RecordsBrowser.h"
#include "transcript/CBlankDlg.h"
#include "transcript/CLawDlg.h"
#include "transcript/CModalDlg.h"
#include "transcript/EditorOpeners.h"
#include "transcript/JournalRecovery.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
// The opener of a dialog that needs nothing but its parent.
template <class Dialog> void RunModal(QWidget* parent) {
    Dialog dialog(parent);
    dialog.exec();
}
} // namespace

MainCommands CJyxApp::DefaultCommands() {
    MainCommands commands;
    commands.serverCheck = [](QWidget* main) {
        UpdateHooks hooks;
        hooks.endProgram = &CJyxApp::EndProgram;
        hooks.openUrl = [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); };
        StartServerCommandCheck(main, std::move(hooks));
    };
    commands.addressManager = RunModal<CJyxAddressManager>;
    commands.userManager = RunModal<CUserManagerDlg>;
    commands.newTranscript = RunNewTranscript;
    commands.sessionStart = StartCrashJournal;
    // The browser's menu runs the main window's commands, read when it opens.
    commands.myTranscripts = [](QWidget* parent) { RunRecordsBrowser(parent, DefaultCommands()); };
    commands.printSettings = RunPrintSettings;
    commands.blankTranscript = RunBlankTranscript;
    commands.templates = CModalDlg::RunManager;
    commands.lawLookup = [](QWidget* parent) {
        CLawDlg::RunModal(parent, QString::fromStdString(ProgramPath("法律")));
    };
    return commands;
}
