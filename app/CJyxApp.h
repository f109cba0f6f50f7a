// The application object: one running copy, the program directory, the
// fonts, the prompt and clock of the process, then the login dialog, inside
// which the whole session runs.
#pragma once

#include "app/CMainDlg.h"

#include <QString>

#include <string>

class CJyxApp {
public:
    // The program directory: $JYX_HOME when set, otherwise the directory of
    // the executable (`argv0` is the fallback when the system cannot say).
    static std::string ResolveProgramDir(const char* argv0);
    // Points fontconfig at the program's font aliases unless FONTCONFIG_FILE
    // is set already. Must run before the application object is created.
    static void PrepareFonts(const std::string& programDir);
    // Empty when the program directory is a folder this user may read and
    // write; otherwise the message saying that the program cannot work there.
    static QString ProgramDirProblem(const std::string& programDir);
    // The font of every control that sets none of its own: "微软雅黑" (a
    // shipped alias), so Chinese text does not fall back to whatever CJK font
    // the system would pick. Needs the QApplication.
    static void ApplyDialogFont();

    // Qt's own texts in Chinese (the buttons and labels of its message boxes,
    // file and print dialogs): qtbase_zh_CN from the program directory's
    // translations folder or from Qt's. False when neither has it. Needs the
    // QApplication.
    static bool InstallQtTranslations(const std::string& programDir);

    // Ends the program for an update, whatever it shows: every shown window
    // is closed first (the transcript editor saves or asks then), then every
    // running dialog and event loop ends, hidden ones too. False, and nothing
    // ends, when a window stays open because its user kept it.
    static bool EndProgram();

    // The dialogs the main window opens; one line per dialog.
    static MainCommands DefaultCommands();

    // Needs the QApplication. Runs the login dialog and answers the process's
    // exit code: 0 after a session, 1 when another copy was already running
    // or the program directory cannot be read and written.
    int InitInstance(const MainCommands& commands, const QString& lockDir = QString());
};
