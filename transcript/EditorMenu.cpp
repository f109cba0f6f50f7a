/*
 * Stores menu entries and replays them into a new QMenu each time the menu opens, so availability
 * and submenus reflect that moment.
 */
#include "transcript/EditorMenu.h"

#include <QMenu>
#include <QWidget>

EditorMenu::EditorMenu(QWidget* owner) : QObject(owner), m_owner(owner) {}

void EditorMenu::addItem(const QString& caption, std::function<void()> action, bool available) {
    Entry e;
    e.caption = caption;
    e.action = std::move(action);
    e.available = available;
    m_entries.push_back(std::move(e));
}

void EditorMenu::addSubmenu(std::function<QMenu*(QMenu& parent)> create) {
    Entry e;
    e.submenu = std::move(create);
    m_entries.push_back(std::move(e));
}

void EditorMenu::addSeparator() {
    Entry e;
    e.separator = true;
    m_entries.push_back(std::move(e));
}

void EditorMenu::fill(QMenu& menu) const {
    for (const Entry& e : m_entries) {
        if (e.separator) {
            menu.addSeparator();
        } else if (e.submenu) {
            // The submenu was given the menu as its parent by create, so it is destroyed with that
            // menu.
            menu.addMenu(e.submenu(menu));
        } else {
            // With m_owner as context, the action does not run once the owner is gone.
            QAction* a = menu.addAction(e.caption, m_owner, e.action);
            a->setEnabled(e.available);
        }
    }
}

void EditorMenu::exec(const QPoint& pos) {
    // The menu lives on the stack and is destroyed, with its submenus, as soon as exec returns.
    QMenu menu(m_owner);
    fill(menu);
    menu.exec(pos);
}
