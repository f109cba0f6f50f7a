/*
 * Reads and changes an account's password in jyx_register through the shared Database.
 * changePassword tries its checks in a fixed order and stops at the first that fails, so each call
 * yields one message; password and accountRows are the queries it relies on.
 */
#include "app/AccountStore.h"

#include "app/Login.h"

#include <cstdlib>

namespace {
const TableDef& T = schema::jyx_register;

// Characters as the user typed them (a surrogate pair counts once).
int CharacterCount(const QString& s) {
    // toUcs4 joins surrogate pairs, so three characters outside the basic plane count 3 although
    // the QString holds 6 units.
    return int(s.toUcs4().size());
}
} // namespace

std::string AccountStore::password(const std::string& loginName) {
    CDBRecordSet set = m_db.query("select jyx_password from jyx_register where jyx_username=?",
                                  SqlArgs().col(T, "jyx_username", loginName));
    std::string stored;
    // Each row overwrites the one before, so duplicate rows give the last row's password and no
    // row leaves it empty.
    for (; !set.IsEof(); set.MoveNext())
        stored = ReadText(set, 0, T.column("jyx_password").encoding);
    return stored;
}

int AccountStore::accountRows(const std::string& loginName) {
    CDBRecordSet set = m_db.query("select count(*) from jyx_register where jyx_username=?",
                                  SqlArgs().col(T, "jyx_username", loginName));
    // count(*) yields one row; getting none is read as an unreadable table.
    return set.IsEof() ? -1 : std::atoi(ReadText(set, 0, ColumnEncoding::Utf8).c_str());
}

Outcome AccountStore::changePassword(const std::string& loginName, const QString& oldPassword,
                                     const QString& newPassword, const QString& repeated) {
    Outcome out;
    int length = CharacterCount(newPassword);
    // Only a count of exactly 0 means built-in; -1 sends the name on to the ordinary checks.
    if (loginName == kAdminName && accountRows(loginName) == 0) {
        // The built-in administrator signs in with a fixed password that is
        // stored nowhere, so there is nothing to change.
        out.fail(QString::fromUtf8(kBuiltInAdminNote));
    } else if (newPassword.isEmpty()) {
        // Tested before the length, so an empty password gets this message rather than the length
        // one.
        out.say(QString::fromUtf8("密码不能为空！"));
    } else if (length < kMinLength || length > kMaxLength) {
        out.say(QString::fromUtf8("密码长度非法，请重新输入！"));
    } else if (repeated != newPassword) {
        out.say(QString::fromUtf8("两次密码输入不一致！"));
    } else if (password(loginName) != oldPassword.toStdString()) {
        out.say(QString::fromUtf8("旧密码设置错误！"));
    } else if (!m_db.exec("update jyx_register set jyx_password=? where jyx_username=?",
                          SqlArgs()
                              .col(T, "jyx_password", newPassword.toStdString())
                              .col(T, "jyx_username", loginName))) {
        out.fail(FailureText("密码设置失败！", m_db.lastError()));
    } else if (m_db.changes() <= 0) {
        // The built-in administrator has no account row to keep a password in.
        out.fail(FailureText("密码设置失败！", "账户“" + loginName + "”不存在。"));
    } else {
        out.changed = true;
        out.say(QString::fromUtf8("密码设置成功！"));
    }
    return out;
}
