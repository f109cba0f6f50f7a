/*
 * Holds the login dialog's rules as plain calls that return the messages and values the dialog
 * shows. open() runs once as the dialog appears: it checks the screen, opens the database path,
 * scans the file for damage and reads the form defaults from jyx_register. attempt() runs for each
 * login command: it looks up the trimmed name, fills the caller's session values and tries to
 * append a jyx_log row. Both use one connection held by reference, which must outlive the Login.
 */
#include "app/Login.h"

#include "app/Clock.h"
#include "app/Database.h"
#include "app/NetIdentity.h"

#include <QFileInfo>

namespace {
const QString kNoDatabaseFile = QStringLiteral("数据库文件不存在!");
const QString kOpenFailed = QStringLiteral("数据库打开失败！");
const QString kDamaged =
    QStringLiteral("数据库文件已损坏！部分笔录可能无法读取，新保存的笔录也可能无法读回。"
                   "请立即备份数据库文件 SysReg.db，并联系管理员修复。");
const QString kTooNarrow = QStringLiteral("分辨率过低，建议使用1024*768以上分辨率设置！");
const QString kEmptyName = QStringLiteral("用户名不能为空！");
const QString kWrongPassword = QStringLiteral("密码不正确!");
const QString kLogWriteFailed = QStringLiteral("登录记录写入失败：");

QString notFound(const QString& name) {
    return QStringLiteral("用户:") + name + QStringLiteral(" 不存在!");
}
} // namespace

MachineIdentity CurrentMachineIdentity() {
    return {MachineIPv4(), MachineMacText()};
}

Login::Login(CDBConnection& db, std::string databasePath, IdentitySource identity)
    : m_db(db), m_path(std::move(databasePath)), m_identity(std::move(identity)) {}

bool Login::databaseFileExists() const {
    return QFileInfo(QString::fromStdString(m_path)).isFile();
}

LoginOpening Login::open(int screenWidth, double logicalDpiX,
                         const std::function<void(qint64 bytes)>& beforeCheck) {
    LoginOpening result;
    // A screen narrower than kMinimumScreenWidth (800 < 1000) stops here: the database is not
    // opened and pixelsPerMm stays 0.
    if (screenWidth < kMinimumScreenWidth) {
        result.tooNarrow = true;
        result.messages << kTooNarrow;
        return result;
    }
    // There are 25.4 millimetres per inch, so 96 dpi gives 960 / 254, about 3.78 pixels per
    // millimetre.
    result.pixelsPerMm = logicalDpiX * 10 / 254;

    // A missing file is never opened, and Open returning anything but 0 counts as failure. Either
    // way open() goes on to the query, so the form is still filled.
    if (!databaseFileExists())
        result.messages << kNoDatabaseFile;
    else if (m_db.Open(m_path.c_str()) != 0)
        result.messages << kOpenFailed;

    Database db(m_db);
    if (m_db.Handle()) {
        if (beforeCheck)
            beforeCheck(QFileInfo(QString::fromStdString(m_path)).size());
        if (const std::string damage = db.damage(); !damage.empty())
            result.messages << kDamaged + "\n(" + QString::fromStdString(damage) + ")";
    }
    // Only the first row is read, and its name pre-fills the form. An empty table pre-fills the
    // built-in administrator's name and password instead.
    CDBRecordSet set = db.query("select * from jyx_register ");
    if (set.IsEof()) {
        result.userName = QString::fromUtf8(kAdminName);
        result.password = QString::fromUtf8(kAdminPassword);
    } else {
        result.userName =
            QString::fromStdString(ReadColumn(set, schema::jyx_register, "jyx_username"));
    }
    return result;
}

LoginAttempt Login::attempt(const QString& typedName, const QString& typedPassword,
                            SessionValues& session) {
    LoginAttempt result;
    // The missing file is reported, but the attempt goes on, so the built-in administrator can
    // still log in without a database.
    if (!databaseFileExists())
        result.messages << kNoDatabaseFile;

    // Surrounding spaces are dropped, so "  bob " is looked up and logged in as "bob". The
    // password is taken exactly as typed.
    const QString name = typedName.trimmed();
    if (name.isEmpty()) {
        result.messages << kEmptyName;
        return result;
    }
    const std::string password = typedPassword.toStdString();

    Database db(m_db);
    CDBRecordSet set =
        db.query("select * from jyx_register where jyx_username=?",
                 SqlArgs().col(schema::jyx_register, "jyx_username", name.toStdString()));
    std::string officerName, idNumber;
    if (set.IsEof()) {
        // When no row matches, only the exact built-in administrator name and password pass. For
        // that login the officer name and ID number stay empty.
        if (name != QString::fromUtf8(kAdminName) || password != kAdminPassword) {
            result.messages << notFound(name);
            return result;
        }
    } else {
        if (ReadColumn(set, schema::jyx_register, "jyx_password") != password) {
            result.messages << kWrongPassword;
            return result;
        }
        officerName = ReadColumn(set, schema::jyx_register, "jyx_userxm");
        idNumber = ReadColumn(set, schema::jyx_register, "jyx_sfz");
    }
    set.FreeRecordSet();

    // An empty identity source gives empty IP and MAC texts, instead of calling an empty
    // std::function, which would throw.
    const MachineIdentity identity = m_identity ? m_identity() : MachineIdentity{};
    session.ipAddress = identity.ipAddress;
    session.macText = identity.macText;
    session.loginName = name.toStdString();
    session.officerName = officerName;
    session.accountIdNumber = idNumber;
    if (session.unitName.empty())
        session.unitName = kDefaultUnitName;
    // Its result is not checked: the login succeeds even when the log row fails, and the failure
    // only adds a message.
    writeLoginRow(session, result.messages);
    result.succeeded = true;
    return result;
}

bool Login::writeLoginRow(const SessionValues& session, QStringList& messages) {
    // Without an open database (missing or unreadable file, already reported)
    // there is nowhere to write; the administrator still gets in.
    if (!m_db.Handle())
        return false;
    Database db(m_db);
    const QString time = FormatDateTime(CurrentClock().now());
    const bool ok = db.insert(schema::jyx_log, {{"login_id", session.loginName},
                                                {"login_name", session.officerName},
                                                {"login_time", time.toStdString()},
                                                {"login_ip", session.ipAddress},
                                                {"login_mac", session.macText}});
    if (!ok)
        messages << kLogWriteFailed + QString::fromStdString(db.lastError());
    return ok;
}
