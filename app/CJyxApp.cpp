#include "app/CJyxApp.h"

#include "app/AppContext.h"
#include "app/CLoginDlg.h"
#include "app/SingleInstance.h"
#include "ui/Prompt.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <system_error>

std::string CJyxApp::ResolveProgramDir(const char* argv0) {
    if (const char* home = std::getenv("JYX_HOME"); home && *home)
        return home;
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || exe.empty())
        exe = std::filesystem::absolute(argv0 ? argv0 : "", error);
    std::string dir = exe.parent_path().string();
    return dir.empty() ? std::string(".") : dir;
}

void CJyxApp::PrepareFonts(const std::string& programDir) {
    if (std::getenv("FONTCONFIG_FILE"))
        return;
    const std::string conf = programDir + "/fonts/fonts.conf";
    // A folder this user may not enter is a missing file here, not a crash:
    // InitInstance then says what is wrong with the program directory.
    std::error_code error;
    if (std::filesystem::exists(conf, error))
        setenv("FONTCONFIG_FILE", conf.c_str(), 0);
}

QString CJyxApp::ProgramDirProblem(const std::string& programDir) {
    const QString dir = QString::fromStdString(programDir);
    const QFileInfo info(dir);
    if (info.isDir() && info.isReadable() && info.isWritable() && info.isExecutable())
        return {};
    return QStringLiteral("无法读写程序目录 %1\n数据库和笔录的文件都保存在这里，"
                          "请系统管理员授予本用户读写该目录的权限。")
        .arg(QDir::toNativeSeparators(dir));
}

void CJyxApp::ApplyDialogFont() {
    QFont font(QStringLiteral("微软雅黑"));
    font.setPixelSize(13);
    QApplication::setFont(font);
}

bool CJyxApp::InstallQtTranslations(const std::string& programDir) {
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QString name = QStringLiteral("qtbase_zh_CN");
    for (const QString& dir : {QString::fromStdString(programDir) + QStringLiteral("/translations"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)})
        if (translator->load(name, dir))
            return QCoreApplication::installTranslator(translator);
    delete translator;
    return false;
}

bool CJyxApp::EndProgram() {
    QApplication::closeAllWindows();
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return false;
    // Ends the modal runs of the dialogs as well as the main loop, so a main
    // window hidden behind a dialog cannot keep the program alive.
    QCoreApplication::exit(0);
    return true;
}

int CJyxApp::InitInstance(const MainCommands& commands, const QString& lockDir) {
    SingleInstance instance(lockDir);
    if (!instance.acquire()) {
        Messages().show(nullptr, QStringLiteral("程序已经运行"), Prompt::Icon::Warning,
                        QStringLiteral("笔录系统"));
        return 1;
    }
    // Every transcript is saved in the program directory: a folder this user
    // cannot write would lose the officer's work at the first save.
    if (const QString problem = ProgramDirProblem(ProgramDir()); !problem.isEmpty()) {
        Messages().show(nullptr, problem, Prompt::Icon::Warning, QStringLiteral("笔录系统"));
        return 1;
    }
    CLoginDlg login(commands);
    if (login.initialise())
        login.exec();
    return 0;
}
