// The password of the system account in jyx_register, with which the login
// is made.
#pragma once

#include "app/Database.h"
#include "app/OfficerStore.h" // Outcome

#include <QString>

#include <string>

inline constexpr const char* kBuiltInAdminNote =
    "内置管理员账户（admin）没有保存的密码，不能修改。\n"
    "请由系统管理员在程序目录中创建登录账户：\n"
    "jyx-admin set-account --db SysReg.db 用户名 密码 姓名 身份证号\n"
    "然后以该账户登录，即可修改它的密码。";

class AccountStore {
public:
    explicit AccountStore(Database& db) : m_db(db) {}

    // The stored password of the account `loginName` (of the last matching
    // row); empty when there is none.
    std::string password(const std::string& loginName);

    // Checks the new password (6 to 64 characters, typed twice alike) and the
    // old one, then stores the new one. `changed` is set on success. The
    // built-in administrator (no account row) is told how an account is made.
    Outcome changePassword(const std::string& loginName, const QString& oldPassword,
                           const QString& newPassword, const QString& repeated);

    static constexpr int kMinLength = 6;
    static constexpr int kMaxLength = 64;

private:
    // Rows of the account; -1 when the table cannot be read.
    int accountRows(const std::string& loginName);

    Database& m_db;
};
