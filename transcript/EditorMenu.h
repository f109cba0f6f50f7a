// The editor's "菜单>": a list of entries that the editor and its feature
// controllers add to, built into a fresh QMenu each time it opens (so an
// entry's availability and a submenu's state are those of that moment).
//
//   menu.addItem(QStringLiteral("打印设置"), [this] { ... }, available);
//   menu.addSubmenu([this](QMenu& parent) { return CreateMenu(&parent, ...); });
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QMenu;
class QPoint;
class QWidget;

class EditorMenu : public QObject {
    Q_OBJECT
public:
    explicit EditorMenu(QWidget* owner);

    // An entry at the end; a command this installation does not offer is
    // shown disabled.
    void addItem(const QString& caption, std::function<void()> action, bool available = true);
    // A submenu at the end, made for each opening by `create`, which gives
    // it `parent` as its parent.
    void addSubmenu(std::function<QMenu*(QMenu& parent)> create);
    void addSeparator();

    // The entries, in the order they were added, into `menu`.
    void fill(QMenu& menu) const;
    // Opens the menu at `pos` and runs the chosen entry.
    void exec(const QPoint& pos);

private:
    struct Entry {
        QString caption;
        std::function<void()> action;
        bool available = true;
        std::function<QMenu*(QMenu& parent)> submenu;
        bool separator = false;
    };
    QWidget* m_owner;
    std::vector<Entry> m_entries;
};
